// The player's controls: held actions and a controller's stick and triggers
// become the car's throttle, steering, brake and nitro.
#include "RaceFixture.h"
#include "TempDir.h"

#include "game/CPGame.h"
#include "game/CPPlayerControls.h"
#include "gamedata/CPInputManager.h"
#include "platform/input/PInput.h"
#include "race/CPRacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Before each test, the default action bindings are written to Actions.cfg in a temporary
// directory and loaded. An ASSERT that fails in SetUp ends the test before its body runs.
class Controls : public ::testing::Test {
protected:
  void SetUp() override {
    TempDir::Write(dir.Path() / "Actions.cfg", DefaultActionsText());
    ASSERT_TRUE(actions.LoadActions("Actions.cfg"));
  }
  // Keys are only ever pressed here, never released, so each call adds to the keys that earlier
  // calls left held.
  void Hold(std::initializer_list<const char *> keys) {
    for (const char *key : keys)
      actions.SetKeyDown(KeyCode(key), true);
  }

  // Declared before actions, so the directory outlives the manager.
  TempDir dir;
  CPInputManager actions;
};

TEST_F(Controls, HeldKeysDriveWithEitherHand) {
  struct Case {
    std::initializer_list<const char *> keys;
    float drive, steer;
    bool brake, nitro;
  };
  // Each row gives the keys held and the expected drive, steer, brake and nitro. Opposing keys
  // give 0, both on one hand (Up with Down) and across the two hands (Left with D).
  const Case cases[] = {
      {{}, 0, 0, false, false},
      {{"Up"}, 1, 0, false, false},
      {{"W"}, 1, 0, false, false},
      {{"Down", "Left"}, -1, -1, false, false},
      {{"S", "D"}, -1, 1, false, false},
      {{"Up", "Down"}, 0, 0, false, false},       // both cancel
      {{"Left", "D"}, 0, 0, false, false},        // across the hands too
      {{"Up", "Space", "LShift"}, 1, 0, true, true},
      {{"N"}, 0, 0, false, true},
  };
  for (const Case &c : cases) {
    // A new manager for each case, so keys held in one row never carry into the next.
    CPInputManager fresh;
    ASSERT_TRUE(fresh.LoadActions("Actions.cfg"));
    std::string named;
    for (const char *key : c.keys) {
      fresh.SetKeyDown(KeyCode(key), true);
      named += std::string(key) + " ";
    }
    // With no pad, the result comes from the keys alone.
    const CPDriveControls got = ReadDriveControls(&fresh, nullptr);
    EXPECT_EQ(got.drive, c.drive) << named;
    EXPECT_EQ(got.steer, c.steer) << named;
    EXPECT_EQ(got.brake, c.brake) << named;
    EXPECT_EQ(got.nitro, c.nitro) << named;
  }
}

// After accelerate is bound to Q, Up no longer drives and Q does. With actions switched off, drive
// reads 0 even though Up and Q are still held.
TEST_F(Controls, RebindingMovesTheControlToTheNewKey) {
  actions.SetAction("accelerate", "Q", false);
  Hold({"Up"});
  EXPECT_EQ(ReadDriveControls(&actions, nullptr).drive, 0.0f);
  Hold({"Q"});
  EXPECT_EQ(ReadDriveControls(&actions, nullptr).drive, 1.0f);
  actions.actionsEnabled = false;
  EXPECT_EQ(ReadDriveControls(&actions, nullptr).drive, 0.0f) << "actions switched off";
}

// A resting stick at 0.1 steers nothing. Drive is the right trigger minus the left: 0.6 alone
// gives 0.6, and with the left trigger at 1.0 it gives 0.6 − 1.0 = −0.4. A stick at −0.4 is
// outside the dead zone and steers −0.4 as it is.
TEST_F(Controls, ControllerStickAndTriggersAreAnalogueWithADeadZone) {
  PInputState pad;
  pad.padAxes[0] = 0.1f; // resting stick
  pad.padAxes[5] = 0.6f; // right trigger
  CPDriveControls got = ReadDriveControls(&actions, &pad);
  EXPECT_FLOAT_EQ(got.drive, 0.6f);
  EXPECT_EQ(got.steer, 0.0f);

  pad.padAxes[0] = -0.4f;
  pad.padAxes[4] = 1.0f; // left trigger brakes harder than the right drives
  got = ReadDriveControls(&actions, &pad);
  EXPECT_FLOAT_EQ(got.drive, -0.4f);
  EXPECT_FLOAT_EQ(got.steer, -0.4f);

  // Keys win over a weaker stick; nonsense from a driver counts as nothing.
  Hold({"Right"});
  // The held Right key still steers 1 while the stick reads NaN, and drive stays finite.
  pad.padAxes[0] = std::numeric_limits<float>::quiet_NaN();
  got = ReadDriveControls(&actions, &pad);
  EXPECT_EQ(got.steer, 1.0f);
  EXPECT_TRUE(std::isfinite(got.drive));
}

// The triggers follow the keys; a weapon step is taken once per press.
TEST_F(Controls, WeaponKeysPullTriggersAndStepOncePerPress) {
  // Slot 1 is empty, so steps go straight between slots 0 and 2.
  CPRacer racer;
  racer.weapons.slots = {"mgun", "", "rockets"};
  racer.weapons.current = 0;
  racer.weapons.mineName = "spikes";
  racer.weapons.mineCount = 3.0f;
  CPWeaponControls before;
  // Each frame gets a new manager, so only the keys listed for that frame are down. before is
  // shared across frames, and it is what limits a step to a new press.
  const auto frame = [&](std::initializer_list<const char *> keys) {
    CPInputManager fresh;
    EXPECT_TRUE(fresh.LoadActions("Actions.cfg"));
    for (const char *key : keys)
      fresh.SetKeyDown(KeyCode(key), true);
    ApplyWeaponControls(racer, ReadWeaponControls(&fresh), before);
  };
  frame({"LCtrl", "M"});
  EXPECT_TRUE(racer.weapons.firePressed);
  EXPECT_TRUE(racer.weapons.mineFirePressed);
  frame({"F"});
  EXPECT_TRUE(racer.weapons.firePressed) << "the second fire key";
  EXPECT_FALSE(racer.weapons.mineFirePressed);
  frame({"E"});
  EXPECT_FALSE(racer.weapons.firePressed);
  EXPECT_EQ(racer.weapons.current, 2) << "the empty slot is skipped";
  frame({"E"});
  EXPECT_EQ(racer.weapons.current, 2) << "held, not pressed again";
  // An empty frame releases E, so the next E counts as a new press.
  frame({});
  frame({"E"});
  EXPECT_EQ(racer.weapons.current, 0) << "round to the first slot";
  frame({"Q"});
  EXPECT_EQ(racer.weapons.current, 2);
}

class DrivenCar : public RaceFixture {};

// Run(1.0) lets the car settle before the throttle goes on. It must then move more than 5 along
// its starting heading.
TEST_F(DrivenCar, ControlsDriveTheCarForwardAndTurnItRight) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  Run(1.0f);
  bool brake = false;
  const CPVector3 start = car->GetModel()->GetPosition();
  const CPVector3 ahead = Forward(car);
  ApplyDriveControls(*car, {1.0f, 0.0f, false, false}, brake);
  Run(2.0f);
  EXPECT_GT(glm::dot(car->GetModel()->GetPosition() - start, ahead), 5.0f);

  ApplyDriveControls(*car, {1.0f, 1.0f, false, false}, brake);
  Run(1.5f);
  const CPVector3 f = Forward(car);
  // remainder with 2π wraps the heading difference into [−π, π], so a turn that crosses ±π is not
  // read as nearly a full circle.
  const float turned = std::remainder(std::atan2(f.y, f.x) - std::atan2(ahead.y, ahead.x), 6.2831853f);
  EXPECT_LT(turned, -0.2f) << "right is clockwise seen from above";
}

// brake is passed by reference across the calls and tracks what the keys last set.
TEST_F(DrivenCar, BrakeFollowsTheKeyButNeverUndoesTheRacesBrake) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  bool brake = false;
  ApplyDriveControls(*car, {0, 0, true, false}, brake);
  EXPECT_TRUE(car->GetBrake());
  ApplyDriveControls(*car, {0, 0, false, false}, brake);
  EXPECT_FALSE(car->GetBrake());

  // The race brakes the car (a slow-down); the player's keys leave it on.
  car->SetBrake(true);
  ApplyDriveControls(*car, {1, 0, false, false}, brake);
  EXPECT_TRUE(car->GetBrake());
  ApplyDriveControls(*car, {1, 0, true, false}, brake, false);
  ApplyDriveControls(*car, {1, 0, false, false}, brake, false);
  EXPECT_TRUE(car->GetBrake()) << "a slowed car keeps its brake";
}

// Nitro burns only while it is held and there is reserve left. Setting nitro to 0 empties the
// reserve.
TEST_F(DrivenCar, NitroBurnsWhileHeldAndStops) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  bool brake = false;
  ApplyDriveControls(*car, {1, 0, false, true}, brake);
  EXPECT_GT(car->GetBurn(), 0.0f);
  ApplyDriveControls(*car, {1, 0, false, false}, brake);
  EXPECT_EQ(car->GetBurn(), 0.0f);
  car->nitro = 0.0f;
  ApplyDriveControls(*car, {1, 0, false, true}, brake);
  EXPECT_EQ(car->GetBurn(), 0.0f) << "an empty reserve does not burn";
}

// With no Actions.cfg, LoadGameControls writes exactly the default text and loads it, so
// accelerate is bound to Up and left2 to A.
TEST(GameControls, MissingActionsFileGetsTheDefaultsWrittenAndLoaded) {
  TempDir dir;
  CPInputManager actions;
  ASSERT_TRUE(LoadGameControls());
  EXPECT_EQ(TempDir::Read(dir.Path() / "Actions.cfg"), DefaultActionsText());
  ASSERT_NE(actions.Binding("accelerate"), nullptr);
  EXPECT_EQ(actions.Binding("accelerate")->code, KeyCode("Up"));
  EXPECT_EQ(actions.Binding("left2")->code, KeyCode("A"));
}

// An existing file is left as it was. Its single line binds accelerate to Q, and no default
// binding such as left is added.
TEST(GameControls, ThePlayersOwnBindingsAreKept) {
  TempDir dir;
  const std::string mine = "accelerate;Go;Q;false\r\n";
  TempDir::Write(dir.Path() / "Actions.cfg", mine);
  CPInputManager actions;
  ASSERT_TRUE(LoadGameControls());
  EXPECT_EQ(TempDir::Read(dir.Path() / "Actions.cfg"), mine);
  EXPECT_EQ(actions.Binding("accelerate")->code, KeyCode("Q"));
  EXPECT_EQ(actions.Binding("left"), nullptr);
}

} // namespace
