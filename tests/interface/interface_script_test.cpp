/*
 * Runs Lua scripts through the host and checks the interface functions they call: the driver's
 * results, calls with nil handles or unknown names, behaviour while shutting down, a missing
 * argument, registration of the function family, and the screen ray cast. Most tests write their
 * own script and script list, open the host, start the script, run frames and read its globals
 * with Number and Text. The last test builds a level and camera on the stack before Open and
 * clears the current camera at the end.
 */
#include "InterfaceFixture.h"

#include "Render/CPRenderObject.h"
#include "core/CPShutdown.h"
#include "race/CPCamera.h"
#include "race/CPLevel.h"

#include <set>

namespace {

using InterfaceScript = InterfaceFixture;

TEST_F(InterfaceScript, TheDriverWorksItsScreenThroughTheFunctions) {
  Open();
  ASSERT_TRUE(StartScript("driver"));
  Frames(2);
  ASSERT_FALSE(Script("driver")->HasFailed()) << Script("driver")->GetLastError();
  // Positions set through the functions come back as given, the screen position carries the half
  // pixel, 10 − 0.5 = 9.5, and unknown names give −1.
  EXPECT_EQ(Number("driver", "px"), 10);
  EXPECT_EQ(Number("driver", "py"), 20);
  EXPECT_EQ(Number("driver", "sx"), 9.5);
  EXPECT_EQ(Number("driver", "sy"), 19.5);
  EXPECT_EQ(Number("driver", "nx"), -1);
  EXPECT_EQ(Number("driver", "ny"), -1);
  EXPECT_EQ(Number("driver", "tx"), 110.5);
  EXPECT_EQ(Number("driver", "ty"), 60.5);
  EXPECT_EQ(Text("driver", "cut"), "abcdefgh") << "cut at the box's limit of 8";
  EXPECT_EQ(Number("driver", "cutLength"), 8);
  EXPECT_EQ(Text("driver", "typed"), "A");
  // The driver read the cursor name while none was set; the screen's cursor is "cursor" by the
  // checks below.
  EXPECT_EQ(Text("driver", "cursorName"), "none");

  CPInterface *menu = CPInterface::All().front();
  EXPECT_EQ(menu->GetTypeName(), "CPInterface - test");
  EXPECT_TRUE(menu->IsInterfaceActive());
  EXPECT_EQ(menu->GetCursorName(), "cursor");
  EXPECT_EQ(menu->FindText("title")->text, "Hello");
  auto *name = dynamic_cast<CPRenderObject *>(menu->FindText("name")->object->GetVisual());
  // Two glyphs at four vertices each.
  EXPECT_EQ(name->GetLocalVertices().size(), 8u) << "\"A_\" is drawn";
  // Drawn each frame it is updated: the screen's batch, its texts and cursor.
  Frames(1);
  // Two frames from the start plus this one give at least three host frames.
  EXPECT_GE(host->FrameCount(), 3u);
}

// Each function in a one-shot script; the body checks itself with assert.
TEST_F(InterfaceScript, FunctionsWithoutAHandleOrWithUnknownNames) {
  // A nil handle gives −1 positions, nil edit box results and an empty cursor name; an unknown
  // name on a real handle gives 0 or an empty text; setters on unknown names, nil or a made-up
  // handle must let the script finish.
  WriteScript("t", R"LUA(
    local x, y = GetWindowPosition(nil, "ok")
    assert(x == -1 and y == -1)
    x, y = GetTextPosition(nil, "t")
    assert(x == -1 and y == -1)
    assert(EditBoxTextLength(nil, "e") == nil)
    assert(GetEditBoxText(nil, "e") == nil)
    assert(GetCursor(nil) == "")
    local h = CreateInterface("test", 0)
    assert(EditBoxTextLength(h, "nothing") == 0)
    assert(GetEditBoxText(h, "nothing") == "")
    SetText(h, "nothing", "x")
    SetWindowVisible(h, "nothing", false)
    LockButton(h, "nothing")
    UnlockButton(nil, "play")
    DeactivateInterface(nil)
    ActivateInterface(StringToPointer("12345"))
    SetFont(h, "title", "small", "Other")
    SetTextPosition(h, "title", 5, 6)
    done = 1
  )LUA");
  // t runs as a system script and testmenu is listed as the interface script
  // CreateInterface("test") starts.
  WriteList("t t_system\ntestmenu t_interface interface\n");
  Open();
  ASSERT_TRUE(StartScript("t"));
  Frames(1);
  ASSERT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  EXPECT_EQ(Number("t", "done"), 1);
  CPInterface *menu = CPInterface::All().front();
  // SetFont drew "Other"; SetTextPosition drew the stored text again.
  EXPECT_EQ(menu->FindText("title")->text, "Start Race");
  auto *title = dynamic_cast<CPRenderObject *>(menu->FindText("title")->object->GetVisual());
  // Ten quads, one per character of "Start Race" with the space, starting at the new x of 5.
  EXPECT_EQ(title->GetLocalVertices().size(), 4u * 10u);
  EXPECT_FLOAT_EQ(title->GetLocalVertices()[0].x, 5.0f);
}

TEST_F(InterfaceScript, TextsStayWhileTheApplicationShutsDown) {
  WriteScript("t", "h = CreateInterface('test', 0)\nSetText(h, 'title', 'Gone')\nSetTextString(h, 'title', 'menu_options')\n");
  WriteList("t t_system\n");
  Open();
  ASSERT_TRUE(StartScript("t"));
  // The flag is set only for the frame the script runs in and cleared for later tests; the title
  // keeps its text, so both setters had no effect.
  ShuttingDown = true;
  Frames(1);
  ShuttingDown = false;
  ASSERT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  EXPECT_EQ(CPInterface::All().front()->FindText("title")->text, "Start Race");
}

TEST_F(InterfaceScript, SetCursorNeedsAName) {
  WriteScript("t", "local h = CreateInterface('test', 0)\nSetCursor(h)\nreached = 1\n");
  WriteList("t t_system\n");
  Open();
  ASSERT_TRUE(StartScript("t"));
  Frames(1);
  // The missing name fails the script before reached is set, so the global reads 0.
  EXPECT_TRUE(Script("t")->HasFailed());
  EXPECT_EQ(Number("t", "reached"), 0);
}

TEST_F(InterfaceScript, TheFamilyStandsInTheMainTableAndTwoNamesInTheExtra) {
  const CPScriptTables &tables = ScriptTables();
  ASSERT_TRUE(tables.HasFamily("interfaces and windows"));
  std::set<std::string> main, extra;
  // Only presence is checked; either table may hold more names.
  for (const ScriptFunction &f : tables.Entries(ScriptTable::Main))
    main.insert(f.name);
  for (const ScriptFunction &f : tables.Entries(ScriptTable::Extra))
    extra.insert(f.name);
  for (const char *name : {"DeactivateObject", "LockButton", "UnlockButton", "UpdateInterface", "CreateInterface",
                           "ActivateInterface", "DeactivateInterface", "CrossInterfaceRay", "SetWindowVisible",
                           "SetWindowPosition", "GetWindowPosition", "SetText", "SetTextString",
                           "UpdateInterfaceBuffers", "SetWindowPositionShop", "SetCursor", "IMenuRight", "IMenuLeft",
                           "SetEditBoxText", "EditBoxTextLength", "EditBoxProcessKey", "GetEditBoxText", "SetFont",
                           "SetFontString", "DeselectCurrentButton", "SilentActivateInterface", "SetWindowSize",
                           "GetTextPosition", "SetTextPosition", "GetCursor"})
    EXPECT_TRUE(main.count(name)) << name;
  EXPECT_TRUE(extra.count("GetWindowPosition"));
  EXPECT_TRUE(extra.count("SetCursor"));
}

TEST_F(InterfaceScript, CrossInterfaceRayWithoutALevelMissesEverything) {
  // Without a level nothing is hit: hit is false and the point is zero.
  WriteScript("t", "hit, object, x, y, z = CrossInterfaceRay(0.5, 0.5)\nhit = tostring(hit)\n");
  WriteList("t t_system\n");
  Open();
  ASSERT_TRUE(StartScript("t"));
  Frames(1);
  ASSERT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  EXPECT_EQ(Text("t", "hit"), "false");
  EXPECT_EQ(Number("t", "x"), 0);
}

TEST_F(InterfaceScript, CrossInterfaceRayCastsAlongTheViewAxisAtTheCentre) {
  // Eye at (3, −10, 10) looking at (3, 0, 0) sends the centre ray along (0, 1, −1); it reaches y =
  // 0 where z = 0, the near edge of the unit box placed at x 3 to 4, giving the point (3, 0, 0).
  CPLevel level;
  CPCamera camera;
  level.camera = &camera;
  CPPerspectiveCamera *view = camera.GetMainCamera();
  view->SetFov(1.0f);
  view->SetEye(CPVector3(3, -10, 10));
  view->SetTarget(CPVector3(3, 0, 0));
  auto *box = new CPGameObject("box");
  box->AddCollisionBox(CPBoundingBox(CPVector3(0, 0, 0), CPVector3(1, 1, 1)));
  box->SetPosition(3, 0, 0);
  box->UpdateTransform();
  level.AddObject(box);
  WriteScript("t", R"LUA(
    local hit, object, x, y, z = CrossInterfaceRay(0.5, 0.5)
    hitText, objectText, px, py, pz = tostring(hit), PointerToString(object), x, y, z
    hit, object = CrossInterfaceRay(0.0, 0.0)
    cornerText = tostring(hit)
  )LUA");
  WriteList("t t_system\n");
  Open();
  ASSERT_TRUE(StartScript("t"));
  Frames(1);
  ASSERT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  EXPECT_EQ(Text("t", "hitText"), "true");
  // The hit object comes back as a pointer turned into its address as a string.
  EXPECT_EQ(Text("t", "objectText"), std::to_string(reinterpret_cast<std::intptr_t>(box)));
  EXPECT_NEAR(Number("t", "px"), 3.0, 1e-3);
  EXPECT_NEAR(Number("t", "py"), 0.0, 1e-3);
  EXPECT_EQ(Number("t", "pz"), 0.0);
  // The ray through corner (0, 0) passes outside the box.
  EXPECT_EQ(Text("t", "cornerText"), "false");
  // level and camera live on this stack frame, so neither may stay current after the test.
  level.camera = nullptr;
  CPPerspectiveCamera::SetCurrent(nullptr);
}

} // namespace
