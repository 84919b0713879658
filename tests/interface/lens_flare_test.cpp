// The lens flare: built from its file as windows of an interface, placed on
// the line from the sun through the screen centre, snapping on and off with
// the sun's visibility as the level decides it.
#include "Render/CPMaterial.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRenderObject.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "interface/CPLensFlare.h"
#include "platform/PClock.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "race/CPLevel.h"
#include "script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The comment line yields no element, so the file gives two. Of the second line's fields, the test
// below reads 0.5 and 2 as width and height scales, 200 and 40 as the size before scaling and the
// texture span, and 256 and 128 as the texture origin. It reads the negative number as the colour,
// whose 32 bits read unsigned as 0xFF0080FF.
const char *const kFlareFile = "// two elements\n"
                               "flare.png\t0\t1\t1\t-1\t100\t100\t0\t0\n"
                               "ring.png\t100\t0.5\t2\t-16744193\t200\t40\t256\t128\n";

class LensFlareTest : public ScriptFixture {
protected:
  // The screen size is set first because Load scales element sizes by it. A clock reading of
  // 1000000 ms makes the fade step big enough to reach full opacity in one update. The flare file
  // is written before any Load reads it.
  LensFlareTest() {
    g_screenWidth = 640;
    g_screenHeight = 480;
    render->SetDevice(device.get());
    materials = std::make_unique<CPMaterialManager>();
    auto c = std::make_unique<PFixedClock>();
    clock = c.get();
    clock->milliseconds = 1000000;
    SetClock(std::move(c));
    TempDir::Write(dir.Path() / "Data" / "Interface" / "lensflare2.int", kFlareFile);
    RegisterLensFlareFunctions();
  }
  // Undoes the set-up in reverse. The clock is handed back, which leaves `clock` dangling. Then
  // the materials and the renderer go, both before the device member the renderer was given is
  // destroyed.
  ~LensFlareTest() override {
    SetClock(nullptr);
    materials.reset();
    render.reset();
  }

  // A camera at the origin looking along +x, its view drawn last frame.
  void LookAlongX(CPCamera &camera) {
    CPPerspectiveCamera *view = camera.GetMainCamera();
    view->SetEye(CPVector3(0, 0, 0));
    view->SetTarget(CPVector3(1, 0, 0));
    view->SetFov(1.0f);
    view->Update();
    // WorldToScreen reads this view projection, so it is set only after Update has recomputed the
    // camera.
    render->SetViewProjection(view->GetViewProjection());
  }

  // The level, its camera looking along +x, and a new flare of the file with
  // its sun at that point.
  CPLensFlare *GiveFlare(const CPVector3 &sun) {
    // The level and its camera are set up once; later calls hand a fresh flare and sun point to
    // the same level.
    if (!level) {
      level = std::make_unique<CPLevel>();
      level->camera = &camera;
      LookAlongX(camera);
    }
    auto owned = std::make_unique<CPLensFlare>();
    CPLensFlare *flare = owned.get();
    flare->Load("lensflare2", 198);
    level->SetLensFlare(std::move(owned), sun);
    return flare;
  }
  // Only the camera turns; the renderer keeps the view projection set in LookAlongX.
  void TurnAround() {
    camera.GetMainCamera()->SetTarget(CPVector3(-1, 0, 0));
    camera.GetMainCamera()->Update();
  }

  std::unique_ptr<PGfxNullDevice> device = std::make_unique<PGfxNullDevice>(640, 480);
  std::unique_ptr<PRender> render = std::make_unique<PRender>();
  std::unique_ptr<CPMaterialManager> materials;
  PFixedClock *clock = nullptr;
  CPCamera camera;
  std::unique_ptr<CPLevel> level;
};

TEST_F(LensFlareTest, LoadBuildsOneColouredWindowPerLineWithTheFirstTexture) {
  CPLensFlare flare;
  flare.Load("lensflare2", 198);
  ASSERT_EQ(flare.Elements().size(), 2u);
  // Each element is found by its position among the file's element lines, written as a decimal
  // string.
  EXPECT_EQ(flare.FindElement("0"), flare.Elements()[0]);
  EXPECT_EQ(flare.FindElement("1"), flare.Elements()[1]);
  // A freshly loaded flare starts hidden and fully transparent until the level updates it.
  EXPECT_FALSE(flare.IsSourceVisible());
  EXPECT_EQ(flare.GetAlpha(), 0.0f);

  // 640 × 200 × 0.00234375 = 300 wide, scaled by 0.5; 480 × 40 × 0.003125 = 60 high, by 2.
  const CPWindow *ring = flare.Elements()[1];
  const CPMeshVertex *v = ring->GetVertices();
  EXPECT_FLOAT_EQ(v[2].x, 150.0f);
  EXPECT_FLOAT_EQ(v[2].y, 120.0f);
  // Half sizes are whole numbers: 150 / 2 = 75 and 120 / 2 = 60.
  EXPECT_EQ(flare.Records()[1].halfWidth, 75);
  EXPECT_EQ(flare.Records()[1].halfHeight, 60);
  // Texture places come out as the file's numbers over 512.
  EXPECT_NEAR(v[0].u0, 256.0f / 512, 1e-3);
  EXPECT_NEAR(v[0].v0, 128.0f / 512, 1e-3);
  EXPECT_NEAR(v[2].u0 - v[0].u0, 200.0f / 512, 1e-3);
  // The file's colour goes to the window and to every vertex's diffuse, alpha byte included.
  EXPECT_EQ(ring->GetColour(), 0xFF0080FFu);
  EXPECT_EQ(v[3].diffuse, 0xFF0080FFu);
  EXPECT_EQ(ring->GetX(), 0.0f);

  CPMaterial *material = dynamic_cast<CPMaterial *>(flare.GetBatch()->GetMaterial());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetType(), 398);
  // The batch holds the very material the manager returns for that key, so the flare shares it
  // rather than making its own.
  EXPECT_EQ(material, materials->GetMaterial(398, "lensflare.fx", {"flare.png"})) << "the first line's texture";
}

TEST_F(LensFlareTest, AMissingOrEmptyFileGivesAFlareThatDrawsNothing) {
  CPLensFlare missing;
  missing.Load("nosuchflare", 198);
  EXPECT_TRUE(missing.Elements().empty());
  EXPECT_EQ(missing.GetBatch()->GetIndexCount(), 0u);
  // A missing file is reported in the log by its name with the .int ending.
  EXPECT_NE(log.find("nosuchflare.int"), std::string::npos) << log;
  TempDir::Write(dir.Path() / "Data" / "Interface" / "empty.int", "// nothing here\n");
  CPLensFlare empty;
  empty.Load("empty", 198);
  // Updating a flare that has no elements, with its source visible, runs without drawing anything.
  missing.SetSourceVisible(true);
  missing.Update();
  EXPECT_TRUE(empty.Elements().empty());
  // A file with only a comment gives neither elements nor a material, since the first line's
  // texture decides the material.
  EXPECT_EQ(empty.GetBatch()->GetMaterial(), nullptr);
}

TEST(LensFlarePlace, ElementsLieOnTheLineFromTheSourceThroughTheCentre) {
  struct Case {
    std::int32_t factor, sourceX, sourceY, half;
    std::int32_t x, y;
  } cases[] = {
      {50, 100, 100, 10, 310, 230},   // the screen centre, wherever the source is
      {50, 600, 20, 0, 320, 240},     //
      {0, 100, 100, 10, 90, 90},      // the source
      {100, 100, 100, 0, 540, 380},   // mirrored through the centre
      {25, 100, 100, 5, 205, 165},    // 25 × 220 / 50 + 100 − 5 = 205
      {-7, 1, 1, 0, -43, -32},        // the divisions truncate toward zero
      {2147483647, 0, 0, 0, 2147483647, 2147483647},
  };
  for (const Case &c : cases) {
    CPFlareRecord r;
    r.factor = c.factor;
    r.halfWidth = r.halfHeight = c.half;
    // Worked case: factor 25, source 100, centre 320 gives 25 × 220 / 50 + 100 − 5 = 205. The last
    // case expects the result held at the int maximum instead of wrapping.
    const CPFlarePlace at = PlaceFlareElement(r, c.sourceX, c.sourceY, 640, 480);
    EXPECT_EQ(at.x, c.x) << c.factor;
    EXPECT_EQ(at.y, c.y) << c.factor;
  }
}

TEST(LensFlareFade, TheStepIsClampedToTheOpacityRange) {
  // A step far above 255 clamps at either end. A step of 5 from 3 while hidden gives 0, not −2.
  EXPECT_EQ(FadeFlareAlpha(0.0f, true, 50000.0f), 255.0f);
  EXPECT_EQ(FadeFlareAlpha(255.0f, false, 50000.0f), 0.0f);
  EXPECT_EQ(FadeFlareAlpha(100.0f, true, 5.0f), 105.0f);
  EXPECT_EQ(FadeFlareAlpha(100.0f, false, 5.0f), 95.0f);
  EXPECT_EQ(FadeFlareAlpha(3.0f, false, 5.0f), 0.0f);
}

TEST_F(LensFlareTest, TheLevelMovesTheFlareWithTheSunAndSnapsItOffWhenTheSunIsHidden) {
  CPLensFlare *flare = GiveFlare(CPVector3(100, 0, 20));
  level->UpdateLensFlare();
  ASSERT_TRUE(flare->IsSourceVisible());
  // The expected source is the projected sun truncated to int, the same way the flare stores it.
  const CPVector3 sun = render->WorldToScreen(CPVector3(100, 0, 20));
  EXPECT_EQ(flare->GetSourceX(), static_cast<int>(sun.x));
  EXPECT_EQ(flare->GetSourceY(), static_cast<int>(sun.y));
  EXPECT_EQ(flare->GetAlpha(), 255.0f) << "the multimedia timer's reading is large";
  EXPECT_EQ(flare->Elements()[0]->GetColour() >> 24, 255u);
  const float firstX = flare->Elements()[0]->GetX(), mirroredX = flare->Elements()[1]->GetX();

  // The sun elsewhere on the screen: the sun element follows it, the mirrored one goes the other way.
  flare = GiveFlare(CPVector3(100, -30, 20));
  level->UpdateLensFlare();
  ASSERT_TRUE(flare->IsSourceVisible());
  const float sunMoved = flare->Elements()[0]->GetX() - firstX;
  const float mirrorMoved = flare->Elements()[1]->GetX() - mirroredX;
  EXPECT_NE(sunMoved, 0.0f);
  // Shifts of opposite sign show the two elements lie on opposite sides of the screen centre.
  EXPECT_LT(sunMoved * mirrorMoved, 0.0f) << "the mirrored element moves the other way";

  // Turned away from the sun: hidden at once; the source stays where the sun was seen.
  const int sourceX = flare->GetSourceX();
  // Turning puts the sun behind the camera. The large clock step clamps alpha straight to 0, so
  // the flare hides at once.
  TurnAround();
  level->UpdateLensFlare();
  EXPECT_FALSE(flare->IsSourceVisible());
  EXPECT_EQ(flare->GetAlpha(), 0.0f);
  EXPECT_EQ(flare->Elements()[0]->GetColour() >> 24, 0u);
  // The source keeps its last visible position rather than being recomputed from a sun off the
  // view.
  EXPECT_EQ(flare->GetSourceX(), sourceX);
}

TEST_F(LensFlareTest, WithASmallTimerReadingTheFlareFades) {
  clock->milliseconds = 1000; // a step of 50 a frame
  CPLensFlare *flare = GiveFlare(CPVector3(100, 0, 20));
  // With a step of 50, five updates reach 250 and the sixth clamps at 255.
  for (float expected : {50.0f, 100.0f, 150.0f, 200.0f, 250.0f, 255.0f}) {
    level->UpdateLensFlare();
    EXPECT_EQ(flare->GetAlpha(), expected);
  }
  TurnAround();
  // Fading out from 255 by 50 passes 5 and then clamps at 0.
  for (float expected : {205.0f, 155.0f, 105.0f, 55.0f, 5.0f, 0.0f}) {
    level->UpdateLensFlare();
    EXPECT_EQ(flare->GetAlpha(), expected);
  }
}

TEST_F(LensFlareTest, SetLensFlareGivesTheLevelAFlareTenTimesOut) {
  ASSERT_TRUE(LoadScripts({{"t", "SetLensFlare(1, 2, 3)\n"}}));
  // A local level, shadowing the fixture's member, created before the script starts.
  CPLevel level;
  ASSERT_TRUE(StartScript("t"));
  Pass();
  ASSERT_NE(level.GetLensFlare(), nullptr);
  // The script's arguments arrive ten times larger as the flare point: (1, 2, 3) becomes (10, 20,
  // 30).
  EXPECT_EQ(level.GetFlarePoint(), CPVector3(10, 20, 30));
  auto *flare = dynamic_cast<CPLensFlare *>(level.GetLensFlare());
  ASSERT_NE(flare, nullptr);
  EXPECT_EQ(flare->GetInterfaceName(), "lensflare2");
  EXPECT_EQ(flare->Elements().size(), 2u);
}

} // namespace
