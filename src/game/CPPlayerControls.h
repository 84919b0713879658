#pragma once

#include "core/CPTaskBase.h"

#include <string>

class CPCar;
class CPInputManager;
class CPRacer;
struct PInputState;

// What the player asks of the car this frame.
struct CPDriveControls {
  float drive = 0.0f; // -1 reverse ... 1 full throttle
  float steer = 0.0f; // -1 left ... 1 right
  bool brake = false;
  bool nitro = false;
};

// The action names of the driving controls in Actions.cfg; each has a second
// action for the other hand ("accelerate" and "accelerate2", ...).
namespace drive_action {
inline constexpr const char *kAccelerate = "accelerate";
inline constexpr const char *kReverse = "reverse";
inline constexpr const char *kLeft = "left";
inline constexpr const char *kRight = "right";
inline constexpr const char *kBrake = "handbrake";
inline constexpr const char *kNitro = "nitro";
inline constexpr const char *kFire = "fire";
inline constexpr const char *kMine = "mine";
inline constexpr const char *kNextWeapon = "next_weapon";
inline constexpr const char *kPrevWeapon = "prev_weapon";
} // namespace drive_action

// What the player asks of the car's weapons this frame (held actions).
struct CPWeaponControls {
  bool fire = false;
  bool mine = false;
  bool next = false;
  bool prev = false;
};

// The bindings the game writes when the game folder has no Actions.cfg, in
// the file's own syntax.
const char *DefaultActionsText();

// The held actions and, when given, a game controller's left stick and
// triggers (the stronger of the two wins, so either can drive).
CPDriveControls ReadDriveControls(const CPInputManager *actions, const PInputState *pad);

CPWeaponControls ReadWeaponControls(const CPInputManager *actions);

// Hands the changes since `before` to the racer: the triggers as the script
// functions set them, and one weapon step for each press of next or previous
// (the HUD is told). `before` becomes `now`.
void ApplyWeaponControls(CPRacer &racer, const CPWeaponControls &now, CPWeaponControls &before);

// Hands the controls to the car: throttle and steering, the brake only when
// the player changes it and `mayBrake` (it switches the brake lights), a
// nitro burn while held.
void ApplyDriveControls(CPCar &car, const CPDriveControls &controls, bool &brakeHeld, bool mayBrake = true);

// Drives the live level's player car from the keyboard and the controller
// once a frame, before the physics steps. Locked racers (the start, a
// destroyed car) are left alone.
class CPPlayerControls : public CPTaskBase {
public:
  static constexpr int kPriority = 90;
  CPPlayerControls() { priority = kPriority; }

  std::uint32_t GetMemorySize() const override { return sizeof(CPPlayerControls); }
  std::string GetTypeName() const override { return "CPPlayerControls"; }
  int GetType() const override { return kPriority; }
  void Update() override;

  const CPDriveControls &Last() const { return last_; }

private:
  CPDriveControls last_;
  bool brakeHeld_ = false;
  CPWeaponControls weapons_;
};
