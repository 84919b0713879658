/*
 * Drives the level's game camera: each frame it eases field of view, distance and tilt toward
 * their targets, derives a smoothed heading from the chase direction and the car's steering, and
 * places both perspective cameras from it. Free mode instead places the cameras at fixed eye,
 * target and up values, and Orbit circles the followed point. Every placement also moves the 3-D
 * sound listener. Update does nothing unless `changed` is set or the heading moved, so callers
 * that alter fields must set `changed`.
 */
#include "race/CPCamera.h"

#include "Sound/CNSoundManager.h"
#include "core/CPSettings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// The angle of a direction in the xy plane, from its x component.
float HeadingOf(CPVector3 d) {
  d.z = 0.0f;
  const float length = glm::length(d);
  if (length < 1e-6f)
    return 0.0f;
  d /= length;
  // Equivalent to atan2 of the flattened direction: acos of x gives 0 to π and the sign of y picks
  // the half, so the result lies in -π to π; a vertical or zero direction gives 0.
  const float a = std::acos(std::clamp(d.x, -1.0f, 1.0f));
  return d.y < 0.0f ? -a : a;
}

} // namespace

float CameraRatio(float value, float divisor) { return divisor == 0.0f ? 0.0f : value / divisor; }

float CPCamera::CarHeading(const CPQuaternion &rotation) {
  return HeadingOf(cpm::TransformNormal(CPVector3(0, -1, 0), cpm::RotationQuaternion(rotation)));
}

CPCamera::CPCamera()
    : main_(new CPPerspectiveCamera(0.0f, 1.0f, static_cast<float>(g_distance))), second_(new CPPerspectiveCamera(0.0f, 1.0f, 2000.0f)) {
  // The second camera starts with a zero up vector until the first Place sets it.
  second_->SetUp(CPVector3(0.0f));
  CPPerspectiveCamera::SetCurrent(main_.Get());
}

CPCamera::~CPCamera() = default;

void CPCamera::Place(const CPVector3 &eye, const CPVector3 &target, const CPVector3 &up) {
  for (CPPerspectiveCamera *camera : {main_.Get(), second_.Get()}) {
    camera->SetEye(eye);
    camera->SetTarget(target);
    camera->SetUp(up);
    camera->Update();
  }
  // 3-D sounds are heard from the eye of the game camera.
  if (CNSoundManager *sounds = CNSoundManager::Instance()) {
    const CPVector3 front = target - eye;
    // The listener is left where it was when eye and target coincide, since there is no facing to
    // give it.
    if (glm::dot(front, front) > 1e-12f)
      sounds->SetListener({eye.x, eye.y, eye.z}, {}, {front.x, front.y, front.z}, {up.x, up.y, up.z});
  }
}

void CPCamera::SetFOV(float degrees) {
  targetFov = degrees;
  changed = true;
  // The first call jumps straight to the angle; later calls only set the target, which Update
  // eases toward.
  if (fov == 0.0f) {
    fov = degrees;
    main_->SetFov(fov * kDegrees);
    second_->SetFov(fov * kDegrees);
  }
}

void CPCamera::Orbit(float dt, float sign, float pitch) {
  dt = std::min(dt, 0.1f);
  heading += sign * 0.4f * dt;
  // A pitch of -1.5707964 gives -pitch = 1.57, clamped to 1.45.
  const float lift = std::clamp(-pitch, 0.1f, 1.45f);
  // The orbit radius is at least 2 even when the distance is 0.
  const float reach = 2.0f * std::max(distance, 1.0f);
  const CPVector3 target = position + targetOffset;
  const CPVector3 eye =
      target + reach * CPVector3(std::cos(lift) * std::cos(heading), std::cos(lift) * std::sin(heading), std::sin(lift));
  Place(eye, target, CPVector3(0.0f, 0.0f, 1.0f));
  previousHeading = heading;
  changed = false;
}

void CPCamera::Update(float dt, float steering, float forward) {
  dt = std::min(dt, 0.1f);
  if (freeMode) {
    if (changed)
      Place(freeEye, freeTarget, freeUp);
    changed = false;
    return;
  }
  // With nothing changed the easing below also pauses, so fov, distance and tilt only move on
  // frames where something set `changed` or the heading.
  if (!changed && heading == previousHeading)
    return;

  // Each value closes a share of its gap per second: fov 60 toward 90 with dt 0.05 gains 30 * 0.1
  // = 3, reaching 63.
  fov += (targetFov - fov) * 2.0f * dt;
  main_->SetFov(fov * kDegrees);
  second_->SetFov(fov * kDegrees);
  distance += (targetDistance - distance) * 2.0f * dt;
  tilt += (targetTilt - tilt) * 5.0f * dt;

  const float base = HeadingOf(chaseDirection);
  // Steering swings the heading only while moving forward; otherwise the lead eases back to 0.
  const float k = forward > 0.0f ? -2.0f : 0.0f;
  headingLead += (k * steering - headingLead) * 6.0f * dt;
  heading = headingLead + base;
  if (heading < 0.0f)
    heading += 2.0f * kPi;
  float want = heading;
  // Unwraps the target to within π of the smoothed value so it turns the short way: smoothed 0.1
  // and heading 6.2 give a want of about -0.08, not a near full turn.
  while (want - smoothedHeading > kPi)
    want -= 2.0f * kPi;
  while (want - smoothedHeading < -kPi)
    want += 2.0f * kPi;
  smoothedHeading += std::min(4.0f * dt, 1.0f) * (want - smoothedHeading);

  const CPMatrix r = cpm::Multiply(cpm::RotationY(CameraRatio(heightTerm, pitchDivisor) + (pitch - kPi / 2) + tilt),
                                   cpm::RotationZ(shakeAngle + smoothedHeading));
  CPVector3 o = cpm::TransformNormal(CPVector3(0, 0, 1), r);
  // Boom length from distance with the ratio terms; CameraRatio keeps zero divisors from producing
  // infinities.
  const float a = distance - CameraRatio(offsetTerm, distanceDivisor) + CameraRatio(heightTerm, distanceDivisor);
  // The boom never shortens below half the distance; any further shortening lowers the eye
  // instead: distance 10 and a = 3 give j = 5 and take 2 off o.z.
  const float j = std::max(distance / 2.0f, a);
  o *= j;
  if (a != j)
    o.z = a - j + o.z;

  // The target is raised by the eye's height above the followed point.
  const CPVector3 target = position + targetOffset + CPVector3(0.0f, 0.0f, o.z);
  const CPVector3 eye = position + o;
  CPVector3 up = cpm::TransformNormal(CPVector3(1, 0, 0), r);
  CPVector3 d = target - eye;
  // With tilt, the view direction and up are turned about the side axis by -tilt and the cameras
  // look one unit along the turned direction rather than at the target.
  if (glm::length(d) > 1e-6f && glm::length(up) > 1e-6f && tilt != 0.0f) {
    d = glm::normalize(d);
    up = glm::normalize(up);
    const CPVector3 side = glm::cross(d, up);
    if (glm::length(side) > 1e-6f) {
      const CPMatrix turn = glm::rotate(CPMatrix(1.0f), -tilt, glm::normalize(side));
      d = CPVector3(turn * CPVector4(d, 0.0f));
      up = CPVector3(turn * CPVector4(up, 0.0f));
    }
    Place(eye, eye + d, up);
  } else {
    Place(eye, target, up);
  }
  previousHeading = heading;
  changed = false;
}
