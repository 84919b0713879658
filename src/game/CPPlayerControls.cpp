/*
 * Turns the player's input into car and weapon commands. Keys and a controller are merged into one
 * drive request. The Apply functions compare each frame with state kept by the caller, so the
 * brake and the weapons act only on changes, and weapon switching acts only on new presses. Update
 * runs them once a frame for the race's player car.
 */
#include "game/CPPlayerControls.h"

#include "core/CPSettings.h"
#include "gamedata/CPInputManager.h"
#include "platform/input/PInput.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPWeapons.h"

#include <algorithm>
#include <cmath>

namespace {

// The controller's left stick x and its two triggers, as the input stand-in
// numbers the axes.
constexpr int kStickX = 0, kLeftTrigger = 4, kRightTrigger = 5;
// Stick and trigger travel that counts as nothing: pads rarely rest at 0.
constexpr float kDeadZone = 0.15f;

// An action counts as held when it or its "2" twin is down, such as accelerate or accelerate2;
// with no input manager nothing is held.
bool Held(const CPInputManager *actions, const char *action) {
  if (!actions)
    return false;
  return actions->IsActionDown(action) || actions->IsActionDown(std::string(action) + "2");
}

// Non-finite readings and travel under kDeadZone become 0, and the rest is clamped: 0.1 gives 0,
// -0.5 stays -0.5, and 1.3 gives 1.
float Analog(float value) {
  if (!std::isfinite(value) || std::abs(value) < kDeadZone)
    return 0.0f;
  return std::clamp(value, -1.0f, 1.0f);
}

// The stronger of the keys' and the controller's request.
float Stronger(float keys, float pad) { return std::abs(pad) > std::abs(keys) ? pad : keys; }

} // namespace

const char *DefaultActionsText() {
  return "// The game's controls: action; caption; key; key given by its code\r\n"
         "accelerate;Accelerate;Up;false\r\n"
         "reverse;Brake / reverse;Down;false\r\n"
         "left;Steer left;Left;false\r\n"
         "right;Steer right;Right;false\r\n"
         "accelerate2;Accelerate (second key);W;false\r\n"
         "reverse2;Brake / reverse (second key);S;false\r\n"
         "left2;Steer left (second key);A;false\r\n"
         "right2;Steer right (second key);D;false\r\n"
         "handbrake;Handbrake;Space;false\r\n"
         "nitro;Nitro;LShift;false\r\n"
         "nitro2;Nitro (second key);N;false\r\n"
         "fire;Fire;LCtrl;false\r\n"
         "fire2;Fire (second key);F;false\r\n"
         "mine;Drop a mine;M;false\r\n"
         "next_weapon;Next weapon;E;false\r\n"
         "prev_weapon;Previous weapon;Q;false\r\n";
}

CPDriveControls ReadDriveControls(const CPInputManager *actions, const PInputState *pad) {
  using namespace drive_action;
  CPDriveControls c;
  // Opposite keys cancel: accelerate and reverse held together give 0, and so do left and right.
  c.drive = (Held(actions, kAccelerate) ? 1.0f : 0.0f) - (Held(actions, kReverse) ? 1.0f : 0.0f);
  c.steer = (Held(actions, kRight) ? 1.0f : 0.0f) - (Held(actions, kLeft) ? 1.0f : 0.0f);
  c.brake = Held(actions, kBrake);
  c.nitro = Held(actions, kNitro);
  if (pad) {
    // Right trigger 0.8 and left trigger 0.1 give 0.8 - 0 = 0.8. The pad replaces the keys only
    // when it is strictly stronger, so a held key (1) against a full opposite stick (-1) keeps 1.
    const float triggers = Analog(pad->padAxes[kRightTrigger]) - Analog(pad->padAxes[kLeftTrigger]);
    c.drive = Stronger(c.drive, triggers);
    c.steer = Stronger(c.steer, Analog(pad->padAxes[kStickX]));
  }
  return c;
}

CPWeaponControls ReadWeaponControls(const CPInputManager *actions) {
  using namespace drive_action;
  return {Held(actions, kFire), Held(actions, kMine), Held(actions, kNextWeapon), Held(actions, kPrevWeapon)};
}

void ApplyWeaponControls(CPRacer &racer, const CPWeaponControls &now, CPWeaponControls &before) {
  if (now.fire != before.fire)
    SetShot(racer, now.fire);
  if (now.mine != before.mine)
    SetMineShot(racer, now.mine);
  // Holding next steps once. Pressing next and prev in the same frame steps both ways, and the HUD
  // is told once.
  const bool next = now.next && !before.next, prev = now.prev && !before.prev;
  if (next)
    NextWeapon(racer);
  if (prev)
    PrevWeapon(racer);
  if (next || prev)
    PostToGameMenu();
  before = now;
}

void ApplyDriveControls(CPCar &car, const CPDriveControls &controls, bool &brakeHeld, bool mayBrake) {
  car.SetControls(controls.drive, controls.steer);
  // Only the player's own changes: the race brakes cars too (the slow-down).
  if (mayBrake && controls.brake != brakeHeld)
    car.SetBrake(controls.brake);
  // Recorded even when braking is not allowed, so a brake held through the slow-down is not sent
  // when the slow-down ends; only a release and a new press send it.
  brakeHeld = controls.brake;
  const float burn = controls.nitro ? 1.0f : 0.0f;
  // A held key sends one Nitro call, not one per frame.
  if (car.GetBurn() != burn)
    car.Nitro(burn);
}

void CPPlayerControls::Update() {
  CPRacer *player = race_script::Player();
  CPCar *car = race_script::CarOf(player);
  if (!car)
    return;
  const PInput *input = PInput::Instance();
  // Read before the checks below, so Last() shows the input even while the car is locked or in
  // rolling mode.
  last_ = ReadDriveControls(CPInputManager::Instance(), input ? &input->State() : nullptr);
  // In rolling mode an AI driver has the player's car.
  if (player->locked || race_script::Level()->finished || g_rolling)
    return;
  ApplyDriveControls(*car, last_, brakeHeld_, !player->slowed);
  ApplyWeaponControls(*player, ReadWeaponControls(CPInputManager::Instance()), weapons_);
}
