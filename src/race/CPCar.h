#pragma once

#include "core/CPManagedObject.h"
#include "world/CPCarBase.h"
#include "world/CPMath.h"

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class CNSound;
class CPGameObject;
class CPPhysicData;
class PRigidBody;
class PSensor;

// The car a racer drives: its parameters from the model's description, one
// line sensor per wheel on the rigid body, and the suspension, grip, drive,
// brake and nitro forces it hands the body on every physics step.
class CPCar : public CPManagedObject, public CPCarBase {
public:
  enum class Fixed { None, Min, Max };

  struct Wheel {
    CPGameObject *visual = nullptr;
    PSensor *sensor = nullptr;
    CPVector3 start{0.0f};
    float offset = 0.0f; // wheel centre below the sensor start, radius - length at rest
    bool contact = false;
    CPVector3 contactPoint{0.0f};
  };

  CPCar(CPGameObject *model, bool isPlayer);
  ~CPCar() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPCar); }
  std::string GetTypeName() const override { return "CPCar"; }
  std::string GetShadowModelName() const override { return shadowModel; }

  // Reads the parameters; anything missing keeps its default. With the flag,
  // a speed element carrying "angle" sends the camera values to "jeep".
  void ReadDescription(const tinyxml2::XMLDocument &doc, bool sendToScript);
  // Sensors on the body, wheel visuals and lights from the model. The car
  // then drives the body on every step.
  void Setup(PRigidBody *body);
  void Detach();
  // Drops the body without touching it: its simulator is going.
  void ForgetBody();

  void SetControls(float drive, float steer);
  void SetBrake(bool on);
  bool GetBrake() const { return brake_; }
  // A burn of that amount (0 stops it); nothing burns with an empty reserve.
  void Nitro(float amount);
  float GetNitro() const { return nitro; }
  float GetBurn() const { return burn_; }
  bool IsNitro() const { return nitro > 0.0f && burn_ > 0.0f; }

  // One physics step of dt seconds.
  void Step(PRigidBody &body, float dt);
  // Accumulates one wheel's force and torque about the body's centre.
  void WheelForces(int i, PRigidBody &body, CPVector3 &force, CPVector3 &torque, float dt);
  // Once per game update: nitro use while the race runs.
  void UpdateFrame(float frameTime, bool levelStarted);
  // The nitro flames: the sprites under the model's "glass" node.
  void UpdateFlames();

  // The player's car sounds: engine and tyre squeal looped, nitro once, all
  // following the car's model. Without a sound device the car is silent.
  void LoadSounds();
  void ReleaseSounds();
  // The engine's own volume (the camera scales the sound volume by mode).
  void SetSoundVolume(float volume);
  CNSound *GetEngineSound() const { return engineSound_; }
  CNSound *GetSquealSound() const { return squealSound_; }
  CNSound *GetNitroSound() const { return nitroSound_; }
  // The engine's frequency scale: follows the speed, 1 at creation.
  float GetEnginePitch() const { return enginePitch_; }

  // Respawn: a falling or overturned car is put back on the road at the
  // nearest node of the path, facing along it, clear of the other cars.
  bool NeedsRespawn() const;
  bool Respawn(const class CPSpline *path, bool reversed, const std::vector<CPGameObject *> &others);
  float GetRespawnTimer() const { return respawnTimer_; }

  CPGameObject *GetModel() const { return model_; }
  PRigidBody *GetBody() const { return body_; }
  const std::vector<Wheel> &GetWheels() const { return wheels_; }
  float GetDrive() const { return drive_; }
  float GetSteering() const { return steering_; }
  float GetSlideState() const { return slideState_; }
  float GetSpeed() const { return speed_; }
  bool IsPlayer() const { return isPlayer_; }

  // The model a script's car id names ("zil_130" drives "zil_130_"); an
  // unknown id names itself.
  static std::string ModelNameForCarId(const std::string &id);

  // The nineteen live-tuned fields in tuning order; null outside 0..18.
  float *TuningField(int index);
  static float TuningStep(int index);
  static constexpr int kTuningFields = 19;

  // Parameters, public as the description names them.
  int wheelCount = 4;
  float sensorX = 0.0f;
  float sensorY = 0.0f;
  float length = 1.5f;
  float radius = 0.5f;
  float frontMinRadius = 0.0f;
  float backMinRadius = 0.0f;
  float width = 0.0f;
  Fixed fixed = Fixed::None;
  bool debug = false;
  float frontSpring = 140.0f;
  float rearSpring = 150.0f;
  float damping = 150.0f;
  float maxFrontSpeed = 30.0f;
  float maxRearSpeed = 15.0f;
  float forwardDrive = 100.0f;
  float reverseDrive = 100.0f;
  float brake = 100.0f;
  float frontGrip = 100.0f;
  float rearGrip = 240.0f;
  float slide = 0.9f;
  float yawInertia = 0.0f;
  float pitchInertia = 0.1f;
  std::string shadowModel;
  float nitro = 100.0f;

private:
  void UpdateSounds(float frameTime);
  void PlayNitroSound();
  void StopNitroSound();
  void ShowPair(const char *shown, const char *hidden);
  void SetChildVisible(const char *name, bool visible);

  CPGameObject *model_;
  bool isPlayer_;
  PRigidBody *body_ = nullptr;
  std::vector<Wheel> wheels_;
  float drive_ = 0.0f;
  float steering_ = 0.0f;
  bool brake_ = false;
  float burn_ = 0.0f;
  float slideState_ = 0.0f;
  float speed_ = 0.0f;
  bool controlsChanged_ = false;
  float respawnTimer_ = 0.0f;
  // This step's steered direction and the body's forward axis, both level.
  CPVector3 steered_{0.0f}, forward_{0.0f};
  CNSound *engineSound_ = nullptr;
  CNSound *squealSound_ = nullptr;
  CNSound *nitroSound_ = nullptr;
  float enginePitch_ = 1.0f;
};
