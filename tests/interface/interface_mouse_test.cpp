/*
 * Works the test screen through the host with scripted mouse and key input, checking what the
 * "watcher" script and the screen's own "testmenu" script are told, plus hover state and button
 * looks in the batch. SetUp starts both scripts and runs two frames so the driver builds the
 * single screen, kept as menu. Got reads and clears each recorder's "got" text, so each check sees
 * only posts since the previous call. The last test loads its own screen and checks that
 * incremental button updates leave the batch equal to a full rebuild.
 */
#include "InterfaceFixture.h"

#include "Render/CPRenderObject.h"

#include <cstring>

namespace {

// The test screen made by the driver script, worked with a scripted mouse
// through the host; the watcher and the screen's own script record what
// they are told.
class InterfaceMouse : public InterfaceFixture {
protected:
  void SetUp() override {
    Open();
    ASSERT_TRUE(StartScript("watcher"));
    ASSERT_TRUE(StartScript("driver"));
    Frames(2);
    // The driver counts step up to 2 once the screen exists; its last error is printed if it
    // stopped early.
    ASSERT_EQ(Number("driver", "step"), 2) << Script("driver")->GetLastError();
    ASSERT_EQ(CPInterface::All().size(), 1u);
    menu = CPInterface::All().front();
  }

  // What each recorder got since the last call.
  std::pair<std::string, std::string> Got() {
    // first is the watcher's text, second the screen script's.
    std::pair<std::string, std::string> got{Text("watcher", "got"), Text("testmenu", "got")};
    for (const char *s : {"watcher", "testmenu"}) {
      lua_State *L = Script(s)->GetState();
      // Reset to empty so the next call returns only new posts.
      lua_pushstring(L, "");
      lua_setglobal(L, "got");
    }
    return got;
  }

  // Vertex 4 is the first corner of the play button's quad, after the panel's four; its v0 shows
  // which look is drawn.
  float BatchV(std::size_t vertex) const { return menu->GetBatch()->GetLocalVertices().at(vertex).v0; }

  CPInterface *menu = nullptr;
};

TEST_F(InterfaceMouse, TheScreenScriptRunsAsATaskOfTheInterfacePriority) {
  CPLuaScript *script = menu->GetInterfaceScript();
  ASSERT_EQ(script, Script("testmenu"));
  EXPECT_TRUE(script->IsRunning());
  EXPECT_EQ(script->GetPriority(), CPInterface::kTaskPriority);
  EXPECT_TRUE(kernel->Contains(script));
}

TEST_F(InterfaceMouse, MovingOverAndClickingAButtonPostsItsCommands) {
  Got();
  Input("mouse 150 120\n");
  Frames(1);
  // Positions are posted as fractions of 1024 by 768 with two decimals: 150/1024 ≈ 0.15 and
  // 120/768 ≈ 0.16. Both scripts receive the move and the hover.
  EXPECT_EQ(Got(), std::make_pair(std::string("mouse_move(0.15|0.16)mouse_button_over(play)"),
                                  std::string("mouse_move(0.15|0.16)mouse_button_over(play)")));
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("play"));
  // On the 256-pixel texture the over look starts 40 pixels down and the pressed look 80.
  EXPECT_FLOAT_EQ(BatchV(4), 40.0f / 256.0f) << "the over look is drawn";

  Input("press 0\n");
  Frames(1);
  EXPECT_FLOAT_EQ(BatchV(4), 80.0f / 256.0f) << "the pressed look is drawn";
  Input("release 0\n");
  Frames(1);
  // Only the screen script gets button(play), and the look returns to over because the mouse is
  // still on it.
  EXPECT_EQ(Got(), std::make_pair(std::string(""), std::string("button(play)")));
  EXPECT_FLOAT_EQ(BatchV(4), 40.0f / 256.0f);

  // Every move inside the button says so again.
  Input("mouse 160 125\n");
  Frames(1);
  EXPECT_EQ(Got().first, "mouse_move(0.16|0.16)mouse_button_over(play)");

  Input("mouse 600 600\n");
  Frames(1);
  // 600/1024 ≈ 0.59 and 600/768 ≈ 0.78.
  EXPECT_EQ(Got().second, "mouse_move(0.59|0.78)mouse_button_out(play)");
  EXPECT_FALSE(menu->GetHovered());
  EXPECT_FLOAT_EQ(BatchV(4), 0.0f);
}

TEST_F(InterfaceMouse, AReleaseOutsideTheButtonPostsNothingAndOtherButtonsOnlyPress) {
  // Mouse button 1 does not press the element; only button 0 leaves play pressed.
  Input("mouse 150 120\npress 1\nrelease 1\npress 0\n");
  Frames(1);
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("play"));
  EXPECT_EQ(dynamic_cast<CPButton *>(menu->GetHovered())->GetState(), CPButton::kPressed);
  Got();
  // The button is still the hovered one when the release comes outside it.
  menu->FindElement("play")->SetPosition(0, 0);
  dynamic_cast<CPButton *>(menu->FindElement("play"))->GetAppearance(0)->SetPosition(0, 0);
  Input("release 0\n");
  Frames(1);
  EXPECT_EQ(Got().second, "");
  EXPECT_EQ(dynamic_cast<CPButton *>(menu->GetHovered())->GetState(), CPButton::kNormal);
}

TEST_F(InterfaceMouse, AClickOnAWindowPostsItsNameAndThePoint) {
  Got();
  Input("mouse 510 60\n");
  Frames(1);
  EXPECT_EQ(Got().first, "mouse_move(0.50|0.08)mouse_window_over(logo)");
  Input("click 0\n");
  Frames(2);
  // A click posts the window name and the point in pixels, only to the screen script; the move
  // before it was 510/1024 ≈ 0.50 and 60/768 ≈ 0.08.
  EXPECT_EQ(Got(), std::make_pair(std::string(""), std::string("window(logo|510.00|60.00)")));
}

TEST_F(InterfaceMouse, HiddenLockedAndOverlappedElements) {
  // The panel is locked: drawn, never hovered, so the play button on it is.
  EXPECT_FALSE(menu->FindElement("panel")->IsEnabled());
  // The panel's quad comes first in the batch, at 50 less half a pixel.
  EXPECT_FLOAT_EQ(menu->GetBatch()->GetLocalVertices()[0].x, 49.5f);
  menu->FindElement("play")->SetVisible(false);
  Input("mouse 150 120\n");
  Frames(1);
  EXPECT_FALSE(menu->GetHovered());
  // Four quads stay in the batch until RebuildBuffers drops the hidden button.
  EXPECT_EQ(menu->GetBatch()->GetLocalVertices().size(), 16u) << "not rebuilt until asked";
  menu->RebuildBuffers();
  EXPECT_EQ(menu->GetBatch()->GetLocalVertices().size(), 12u);
  // Unlocked, the panel comes first in the file and wins over the quit button.
  menu->FindElement("panel")->SetEnabled(true);
  Got();
  Input("mouse 150 180\n");
  Frames(1);
  // 180/768 ≈ 0.23.
  EXPECT_EQ(Got().first, "mouse_move(0.15|0.23)mouse_window_over(panel)");
}

TEST_F(InterfaceMouse, WithoutACursorOnlyTheMoveIsPosted) {
  menu->SetCursor("none");
  EXPECT_FALSE(menu->GetCurrentCursor());
  Got();
  Input("mouse 150 120\n");
  Frames(1);
  EXPECT_EQ(Got().first, "mouse_move(0.15|0.16)");
  menu->SetCursor("cursor");
  ASSERT_TRUE(menu->GetCurrentCursor());
  EXPECT_TRUE(menu->GetCurrentCursor()->IsVisible());
  // The restored cursor is placed where the last move left it.
  EXPECT_FLOAT_EQ(menu->GetCurrentCursor()->GetPosition().x, 150.0f);
  Input("mouse 151 120\n");
  Frames(1);
  EXPECT_EQ(Got().first, "mouse_move(0.15|0.16)mouse_button_over(play)");
}

TEST_F(InterfaceMouse, InactiveScreensIgnoreTheMouse) {
  menu->Deactivate();
  Got();
  Input("mouse 150 120\nclick 0\n");
  Frames(2);
  // The watcher still hears the move, but the inactive screen neither hovers nor posts.
  EXPECT_EQ(Got().first, "mouse_move(0.15|0.16)");
  EXPECT_FALSE(menu->GetHovered());
}

TEST_F(InterfaceMouse, MenuNavigationWalksTheUsableButtons) {
  menu->MenuNext();
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("play"));
  menu->MenuNext();
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("quit"));
  menu->MenuNext();
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("play")) << "wraps to the first";
  menu->MenuPrevious();
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("quit"));
  // Play is not the hovered button here, so locking it leaves quit hovered.
  menu->LockButton("play");
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("quit"));
  menu->MenuNext();
  EXPECT_EQ(menu->GetHovered(), menu->FindElement("quit")) << "the locked one is passed";
  menu->LockButton("quit");
  // Locking the hovered button clears the hover.
  EXPECT_FALSE(menu->GetHovered());
  menu->MenuNext();
  EXPECT_FALSE(menu->GetHovered()) << "nothing usable, nothing happens";
}

TEST_F(InterfaceMouse, TypedKeysReachTheScreenScripts) {
  Got();
  Input("text a\nkey Backspace\n");
  Frames(1);
  // 97 and 8 are the ASCII codes of 'a' and backspace; a key press posts key_down before its char.
  EXPECT_EQ(Got().first, "char(97)key_down(14|Backspace)char(8)");
}

// A hover, press or release rewrites only the quads of the buttons it
// changes; the batch must stay what a whole rebuild makes of the screen.
using InterfaceBatch = InterfaceFixture;

// Compares bytes, so any differing field fails the match.
bool SameVertices(const std::vector<CPMeshVertex> &a, const std::vector<CPMeshVertex> &b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(CPMeshVertex)) == 0;
}

TEST_F(InterfaceBatch, ButtonLooksChangeTheBatchAsARebuildWould) {
  g_screenWidth = 1024, g_screenHeight = 768;
  // A panel window, then two buttons of three lines each whose looks sit 0, 20 and 40 pixels down
  // the 256 texture; the cursor window stays out of the batch, so it holds three quads of four
  // vertices.
  std::string file = "nobody\nmenu.png,256,256\nlight,off\nwindow\npanel 10,10,100,100,0,0,64,64\n";
  for (const char *b : {"play 200,10", "quit 200,50"})
    file += std::string("button\n") + b + ",50,20,0,0,50,20\n" + b + ",50,20,0,20,50,20\n" + b +
            ",50,20,0,40,50,20\n";
  CPInterface *i = Screen(file + "window\ncursor 0,0,16,16,100,100,16,16\n");
  i->SilentActivate(CPInterface::kTaskPriority);
  const CPRenderObject &batch = *i->GetBatch();
  ASSERT_EQ(batch.GetLocalVertices().size(), 12u);
  // Each step checks play's quad at vertex 4 and quit's at vertex 8, that world vertices equal
  // local ones, and that RebuildBuffers makes the same vertices, so each later step starts from a
  // rebuilt batch.
  auto check = [&](const char *step, float playV, float quitV) {
    SCOPED_TRACE(step);
    const std::vector<CPMeshVertex> drawn = batch.GetLocalVertices();
    EXPECT_FLOAT_EQ(drawn.at(4).v0, playV);
    EXPECT_FLOAT_EQ(drawn.at(8).v0, quitV);
    EXPECT_TRUE(SameVertices(batch.GetWorldVertices(), drawn));
    i->RebuildBuffers();
    EXPECT_TRUE(SameVertices(batch.GetLocalVertices(), drawn));
  };
  const float normal = 0.0f, over = 20.0f / 256.0f, pressed = 40.0f / 256.0f;
  i->OnMouseMove(205.0f, 15.0f);
  check("over play", over, normal);
  i->OnMouseMove(205.0f, 55.0f);
  // One move that leaves play and enters quit must rewrite both quads.
  check("out of play and over quit in one move", normal, over);
  i->OnMouseDown(0, 205.0f, 55.0f);
  check("quit pressed", normal, pressed);
  i->OnMouseUp(0, 205.0f, 55.0f);
  check("quit released", normal, over);

  // A change the batch does not show yet goes in with the next look change.
  i->FindElement("panel")->SetPosition(300.0f, 300.0f);
  // 9.5 is the panel's old position, 10 less half a pixel.
  EXPECT_FLOAT_EQ(batch.GetLocalVertices()[0].x, 9.5f);
  i->OnMouseMove(205.0f, 15.0f);
  EXPECT_FLOAT_EQ(batch.GetLocalVertices()[0].x, 300.0f);
  check("over play again", over, normal);
}

} // namespace
