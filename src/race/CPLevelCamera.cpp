/*
 * Turns the cars' camera descriptions into three mode presets and drives the game camera from
 * them. ReadCameraPresets fills cameraPresets from the XML; SetCameraMode copies one mode into
 * activeCamera and sets the camera, the renderer's blur centre and the player's engine volume. In
 * the rolling mode DirectCamera switches between roaming views and chase modes, and FollowCamera
 * reads activeCamera and the roaming state each frame to place the camera behind the followed
 * racer.
 */
#include "race/CPLevel.h"

#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "race/CPCar.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "world/CPPhysicDataBase.h"

#include <tinyxml2.h>

#include <cstdlib>

namespace {

// The element is sought first at the document's top level, then under its root element; null when
// it is in neither.
const tinyxml2::XMLElement *Element(const tinyxml2::XMLDocument &doc, const char *name) {
  if (const tinyxml2::XMLElement *e = doc.FirstChildElement(name))
    return e;
  const tinyxml2::XMLElement *root = doc.RootElement();
  return root ? root->FirstChildElement(name) : nullptr;
}

// A missing element or attribute leaves the value as it was, so presets keep their defaults or
// earlier values.
void Read(const tinyxml2::XMLElement *e, const char *attribute, float &value) {
  if (e)
    e->QueryFloatAttribute(attribute, &value);
}

} // namespace

void CPLevel::ReadCameraPresets(const tinyxml2::XMLDocument &description, bool enemy) {
  // An enemy's description only touches mode 1's distance, height and angle, from its "camera"
  // element.
  if (enemy) {
    const tinyxml2::XMLElement *e = Element(description, "camera");
    Read(e, "distance", cameraPresets[1].distance);
    Read(e, "height", cameraPresets[1].height);
    Read(e, "angle", cameraPresets[1].angle);
    return;
  }
  const char *names[3] = {"camera", "camera2", "camera3"};
  for (int mode = 0; mode < 3; ++mode) {
    const tinyxml2::XMLElement *e = Element(description, names[mode]);
    CameraPreset &p = cameraPresets[mode];
    Read(e, "distance", p.distance);
    Read(e, "height", p.height);
    Read(e, "blur", p.blur);
    // Mode 2 reads only distance, height and blur; SetCameraMode takes its divisors and field of
    // view from mode 1.
    if (mode == 2)
      continue;
    // The camera's pitch changes only when the attribute is actually present, scaled by
    // CPCamera::kDegrees.
    if (e && e->Attribute("angle")) {
      Read(e, "angle", p.angle);
      if (camera)
        camera->pitch = p.angle * CPCamera::kDegrees;
    }
    Read(e, "angle_div", p.angleDivisor);
    Read(e, "distance_div", p.distanceDivisor);
    Read(e, "fov", p.fov);
  }
}

void CPLevel::SetCameraMode(int mode) {
  // Any mode outside 0 to 2 falls back to 0, so 5 gives mode 0.
  cameraMode = mode < 0 || mode > 2 ? 0 : mode;
  // Each mode change returns the camera to the player.
  followedRacer = GetPlayer();
  const CameraPreset &own = cameraPresets[cameraMode];
  // The free mode shares the chase shape of mode 1.
  const CameraPreset &shape = cameraPresets[cameraMode == 2 ? 1 : cameraMode];
  // Distance, height and blur come from the mode itself, the divisors and field of view from the
  // shape; activeCamera.angle is not written here.
  activeCamera.distance = own.distance;
  activeCamera.height = own.height;
  activeCamera.angleDivisor = shape.angleDivisor;
  activeCamera.distanceDivisor = shape.distanceDivisor;
  activeCamera.fov = shape.fov;
  activeCamera.blur = own.blur;
  if (camera) {
    camera->freeMode = cameraMode == 2;
    camera->SetFOV(activeCamera.fov);
    camera->changed = true;
  }
  if (PRender *render = PRender::Instance())
    render->SetBlurCentre(own.blur);
  CPRacer *player = GetPlayer();
  if (cameraMode != 2 && camera && player)
    camera->heading = CPCamera::CarHeading(player->GetRotation());
  // The engine's volume follows the mode: with g_soundVolume at 1.0, mode 2 gives 0.4.
  static constexpr float kVolumeFactor[3] = {0.3f, 0.35f, 0.4f};
  if (CPCar *car = race_script::CarOf(player))
    car->SetSoundVolume(g_soundVolume * kVolumeFactor[cameraMode]);
}

void CPLevel::DirectCamera(float dt) {
  directorTimer += dt;
  // The timer is reset on every tick past 1.5 s, even when nothing changes.
  if (directorTimer <= 1.5f)
    return;
  directorTimer = 0.0f;
  if (std::rand() % 2 == 1) {
    const int k = std::rand() % 3;
    // Drawing the view already shown changes nothing until the next tick, roaming included.
    if (k == directorView)
      return;
    directorView = k;
    viewSign = std::rand() % 2 == 1 ? 1.0f : -1.0f;
    // The angle belongs to the roaming view: given to the chase it would put
    // the eye under the road.
    roamPitch = std::rand() % 4 != 0 ? -1.5707964f : -0.2617994f;
    roaming = true;
    if (!camera)
      return;
    // View 0 goes back to the stored heading, view 2 faces -pi and view 1 keeps the current
    // heading.
    if (k == 0)
      camera->heading = storedHeading;
    else if (k == 2)
      camera->heading = -3.14159265f;
    camera->changed = true;
  } else {
    roaming = false;
    // Only modes 0 and 1 are chosen, never the free mode.
    SetCameraMode(std::rand() % 2);
  }
}

void CPLevel::FollowCamera(float dt) {
  if (!camera)
    return;
  // Falls back to the player once the followed racer has been destroyed.
  CPRacer *racer = CPManagedObject::IsLive(followedRacer) ? followedRacer : GetPlayer();
  if (!racer)
    return;
  CPCamera &c = *camera;
  // In free mode position and chase direction are left alone, but the chase values below are still
  // applied.
  if (!c.freeMode) {
    c.position = racer->GetPosition();
    c.chaseDirection = race_script::Forward(*racer);
    c.changed = true;
    // Roaming takes effect only while g_rolling is nonzero, and then the orbit replaces the chase
    // update for this frame.
    if (roaming && g_rolling != 0) {
      c.Orbit(dt, viewSign, roamPitch);
      return;
    }
  }
  c.targetDistance = activeCamera.distance;
  // Without an angle divisor the height over the distance lifts the chase:
  // the camera looks down on the car from about that height.
  c.heightTerm = activeCamera.height;
  // With distance 7 and no angle divisor the pitch divisor is 7.
  c.pitchDivisor = activeCamera.angleDivisor != 0.0f ? activeCamera.angleDivisor : activeCamera.distance;
  c.distanceDivisor = activeCamera.distanceDivisor;
  c.targetOffset = CPVector3(0.0f, 0.0f, 0.5f);
  // A camera no preset has set up yet would see nothing at all.
  if (c.targetFov != activeCamera.fov)
    c.SetFOV(activeCamera.fov);
  const CPCar *car = race_script::CarOf(racer);
  const CPPhysicDataBase *physics = racer->GetPhysicData();
  // The racer's speed along the chase direction, 0 without physics data; steering is 0 without a
  // car.
  const float forward = physics ? glm::dot(physics->GetVelocity(), c.chaseDirection) : 0.0f;
  c.Update(dt, car ? car->GetSteering() : 0.0f, forward);
}
