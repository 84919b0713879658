#pragma once

#include "Render/CPBaseCamera.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "world/CPMath.h"

// The game camera of a level: places a main camera (far plane `distance`)
// and a second one (far plane 2000) every frame, from free eye, target and
// up values or as a chase camera behind the followed point.
class CPCamera : public CPManagedObject {
public:
  static constexpr float kDegrees = 0.017453292f;

  CPCamera();
  ~CPCamera() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPCamera); }
  std::string GetTypeName() const override { return "CPCamera"; }

  // One frame: dt is capped at 0.1. `steering` is the followed car's, and
  // leads the heading only while `forward` is positive.
  void Update(float dt, float steering = 0.0f, float forward = 0.0f);
  void SetFOV(float degrees);
  // A roaming view: circles the followed point at twice the chase distance,
  // the heading turning with `sign`, raised by minus `pitch` (at most a
  // little short of straight overhead).
  void Orbit(float dt, float sign, float pitch);

  CPPerspectiveCamera *GetMainCamera() const { return main_.Get(); }
  CPPerspectiveCamera *GetSecondCamera() const { return second_.Get(); }

  float headingLead = -1.5707964f;
  float distance = 0.0f, targetDistance = 0.0f;
  float heading = 0.0f, previousHeading = 0.0f;
  float pitch = 0.0f;
  bool changed = true;
  float fov = 0.0f, targetFov = 0.0f;
  CPVector3 position{0.0f};
  bool freeMode = false;
  CPVector3 targetOffset{0.0f};
  float pitchDivisor = 0.0f, offsetTerm = 0.0f, heightTerm = 0.0f, distanceDivisor = 0.0f;
  CPVector3 freeTarget{0.0f}, freeEye{0.0f}, freeUp{0.0f};
  float targetTilt = 0.0f, tilt = 0.0f;
  float smoothedHeading = 0.0f;
  // The direction the chase looks along, kept by the race update.
  CPVector3 chaseDirection{1.0f, 0.0f, 0.0f};
  float shakeAngle = 0.0f;

  // The heading a car's rotation gives the chase: its local (0, -1, 0) axis
  // in the world, flattened.
  static float CarHeading(const CPQuaternion &rotation);

private:
  void Place(const CPVector3 &eye, const CPVector3 &target, const CPVector3 &up);

  CPSmartPointer<CPPerspectiveCamera> main_;
  CPSmartPointer<CPPerspectiveCamera> second_;
};

// A terms ratio whose divisor is 0 counts as 0 rather than infinity.
float CameraRatio(float value, float divisor);
