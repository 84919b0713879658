// The level's lens flare: whether the sun is in sight, and where, each frame.
#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "race/CPLevel.h"
#include "race/CPLevelFlare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(LevelFlareSight, TheSunMustBeOnTheScreenAboveTheGroundAndAhead) {
  struct Case {
    CPVector3 point, screen, view;
    bool onScreen, visible;
  } cases[] = {
      {{10, 0, 5}, {320, 100, 0}, {1, 0, 0}, true, true},
      {{10, 0, 5}, {320, 100, 0}, {-1, 0, 0}, true, false}, // the camera looks away
      {{10, 0, 0}, {320, 100, 0}, {1, 0, 0}, false, false}, // not above the ground
      {{10, 0, 5}, {640, 100, 0}, {1, 0, 0}, false, false}, // x = screen width is off the screen
      {{10, 0, 5}, {639.9f, 479.9f, 0}, {1, 0, 0}, true, true},
      {{10, 0, 5}, {-0.1f, 100, 0}, {1, 0, 0}, false, false},
      {{10, 0, 5}, {100, 480, 0}, {1, 0, 0}, false, false},
      {{10, 0, 5}, {NAN, 100, 0}, {1, 0, 0}, false, false},  // projected from the camera's plane
      {{10, 0, 5}, {INFINITY, 1, 0}, {1, 0, 0}, false, false},
  };
  for (const Case &c : cases) {
    // onScreen needs a finite point in [0, width) x [0, height) and a point above the ground.
    // visible also needs the camera looking towards the point.
    const CPFlareSight s = SightFlare(c.point, c.screen, c.view, 640, 480);
    EXPECT_EQ(s.onScreen, c.onScreen) << c.screen.x << "," << c.screen.y;
    EXPECT_EQ(s.visible, c.visible) << c.screen.x << "," << c.screen.y;
  }
  // Screen coordinates are truncated: 12.9 becomes 12 and 7.5 becomes 7.
  const CPFlareSight s = SightFlare({1, 0, 1}, {12.9f, 7.5f, 0}, {1, 0, 0}, 640, 480);
  EXPECT_EQ(s.x, 12);
  EXPECT_EQ(s.y, 7);
}

// A flare that records what the level tells it.
class RecordingFlare : public CPLevelFlare {
public:
  explicit RecordingFlare(int *destroyed) : destroyed_(destroyed) {}
  ~RecordingFlare() override { ++*destroyed_; }
  void SetSourceVisible(bool v) override { visible = v; }
  void SetSource(int x, int y) override { sourceX = x, sourceY = y; }
  void Update() override { ++updates; }
  bool visible = false;
  int sourceX = -1, sourceY = -1, updates = 0;

private:
  int *destroyed_;
};

class LevelFlareTest : public ::testing::Test {
protected:
  // Camera at the origin looking along +x with settings at their defaults. The render is given the
  // same view-projection so WorldToScreen can predict the flare source.
  LevelFlareTest() {
    CPSettings::RestoreDefaults();
    level.camera = &camera;
    CPPerspectiveCamera *view = camera.GetMainCamera();
    view->SetEye(CPVector3(0, 0, 0));
    view->SetTarget(CPVector3(1, 0, 0));
    view->SetFov(1.0f);
    view->Update();
    render.SetViewProjection(view->GetViewProjection());
  }
  ~LevelFlareTest() override { CPSettings::RestoreDefaults(); }

  // The level owns the flare; the raw pointer is valid only until the next Give replaces it.
  RecordingFlare *Give(const CPVector3 &point) {
    auto flare = std::make_unique<RecordingFlare>(&destroyed);
    RecordingFlare *out = flare.get();
    level.SetLensFlare(std::move(flare), point);
    return out;
  }

  PRender render;
  CPCamera camera;
  CPLevel level;
  int destroyed = 0;
};

TEST_F(LevelFlareTest, TheSourceFollowsTheSunOnTheScreen) {
  RecordingFlare *flare = Give(CPVector3(100, 0, 20));
  level.UpdateLensFlare();
  const CPVector3 sun = render.WorldToScreen(CPVector3(100, 0, 20));
  EXPECT_TRUE(flare->visible);
  EXPECT_EQ(flare->sourceX, static_cast<int>(sun.x));
  EXPECT_EQ(flare->sourceY, static_cast<int>(sun.y));
  EXPECT_EQ(flare->updates, 1);
  // The sun lies along the view axis, so it projects to the middle column, and its positive z puts
  // it above the middle row.
  EXPECT_NEAR(sun.x, g_screenWidth / 2.0f, 1.0f) << "straight ahead";
  EXPECT_LT(sun.y, g_screenHeight / 2.0f) << "above the horizon";

  // Looking away: hidden, and the source stays where the sun was last seen.
  camera.GetMainCamera()->SetTarget(CPVector3(-1, 0, 0));
  // The camera must be updated for the new target to take effect before the next flare update.
  camera.GetMainCamera()->Update();
  level.UpdateLensFlare();
  EXPECT_FALSE(flare->visible);
  EXPECT_EQ(flare->updates, 2);
}

TEST_F(LevelFlareTest, ASunBelowTheGroundOrOffTheScreenIsHiddenAndKeepsTheSource) {
  RecordingFlare *flare = Give(CPVector3(100, 0, -1));
  // Set beforehand, so the test shows the update clears it.
  flare->visible = true;
  level.UpdateLensFlare();
  EXPECT_FALSE(flare->visible);
  EXPECT_EQ(flare->sourceX, -1) << "untouched";
  // Far off to the side of a camera looking along +x, so the sun is off the screen. The first
  // flare is destroyed here, so only the new pointer is used after this line.
  flare = Give(CPVector3(1, 80, 20));
  EXPECT_EQ(destroyed, 1) << "the level's previous flare is destroyed";
  level.UpdateLensFlare();
  EXPECT_FALSE(flare->visible);
  EXPECT_EQ(flare->sourceX, -1);
  EXPECT_EQ(flare->updates, 1) << "still updated, to fade out";
}

TEST_F(LevelFlareTest, TheSettingOffLeavesTheFlareAlone) {
  // With the setting off the flare gets neither an update nor a source, and visible keeps its
  // default.
  g_lensflare = 0;
  RecordingFlare *flare = Give(CPVector3(100, 0, 20));
  level.UpdateLensFlare();
  EXPECT_EQ(flare->updates, 0);
  EXPECT_FALSE(flare->visible);
}

} // namespace
