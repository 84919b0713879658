/*
 * Simulates a car on a physics body from a tuning description. ReadDescription fills the tuning
 * fields from XML, and Setup then builds one wheel per count with a downward ray sensor on the
 * body and installs Step as the body's controller. The body calls Step on each physics step; it
 * sums suspension, tyre grip, drive, brake, drag, nitro and turn-damping forces from the wheel
 * sensors and the controls last given by SetControls, SetBrake and Nitro. UpdateFrame runs once
 * per frame for nitro fuel, flames, wheel visuals and sounds. ReadDescription has to come before
 * Setup, since Setup reads the wheel count and sensor geometry.
 */
#include "race/CPCar.h"

#include "Render/CPSprite.h"
#include "core/CPLog.h"
#include "platform/physics/PPhysics.h"
#include "race/CPLevel.h"
#include "race/CPPhysicData.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "script/CPScriptManager.h"
#include "world/CPGameObject.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr int kMaxWheels = 64;

// Walks nested child elements by name, e.g. {"geometry", "wheels"} from <physics> finds
// <physics><geometry><wheels>; null as soon as one step is missing.
const tinyxml2::XMLElement *Path(const tinyxml2::XMLNode *node, std::initializer_list<const char *> names) {
  const tinyxml2::XMLElement *e = nullptr;
  for (const char *n : names) {
    if (!node)
      return nullptr;
    e = node->FirstChildElement(n);
    node = e;
  }
  return e;
}

// A number attribute; a missing one keeps the value, a malformed one is logged.
bool ReadNumber(const tinyxml2::XMLElement *e, const char *name, float &value) {
  if (!e || !e->Attribute(name))
    return false;
  float v;
  // Values that parse but are infinite or NaN are logged and refused like malformed text.
  if (e->QueryFloatAttribute(name, &v) != tinyxml2::XML_SUCCESS || !std::isfinite(v)) {
    GetLog().Print(0, "Car description: %s=\"%s\" of <%s> is not a number\n", name, e->Attribute(name), e->Name());
    return false;
  }
  value = v;
  return true;
}

CPVector3 Level(CPVector3 v) {
  v.z = 0.0f;
  const float len = glm::length(v);
  // Flattens to the horizontal and normalises; a vertical or zero vector becomes zero instead of
  // dividing by nearly zero.
  return len < 1e-6f ? CPVector3(0.0f) : v / len;
}

CPVector3 Unit(const CPVector3 &v) {
  const float len = glm::length(v);
  return len < 1e-6f ? CPVector3(0.0f) : v / len;
}

} // namespace

CPCar::CPCar(CPGameObject *model, bool isPlayer) : model_(model), isPlayer_(isPlayer) {}

CPCar::~CPCar() {
  Detach();
  ReleaseSounds();
}

void CPCar::ReadDescription(const tinyxml2::XMLDocument &doc, bool sendToScript) {
  const tinyxml2::XMLElement *root = doc.RootElement();
  const tinyxml2::XMLElement *physics = doc.FirstChildElement("physics");
  // <physics> may be a top-level element or a child of the root; its parent is then where <camera>
  // and <render> are looked up.
  if (!physics && root)
    physics = root->FirstChildElement("physics");
  const tinyxml2::XMLNode *top = physics ? physics->Parent() : root;
  if (!physics) {
    GetLog().Print(0, "Car description of %s: no <physics>, the car keeps its defaults\n",
                   model_ ? model_->GetName().c_str() : "?");
  } else {
    const tinyxml2::XMLElement *geometry = Path(physics, {"geometry", "wheels"});
    float count = static_cast<float>(wheelCount);
    if (ReadNumber(geometry, "count", count)) {
      // Counts outside 0 to 64 are refused; fractions are truncated, so 4.7 gives 4 wheels.
      if (count < 0.0f || count > kMaxWheels) {
        GetLog().Print(0, "Car description: %g wheels refused, %d kept\n", count, wheelCount);
      } else {
        wheelCount = static_cast<int>(count);
      }
    }
    ReadNumber(geometry, "x", sensorX);
    ReadNumber(geometry, "y", sensorY);
    ReadNumber(geometry, "length", length);
    ReadNumber(geometry, "radius", radius);
    ReadNumber(geometry, "front_min_radius", frontMinRadius);
    ReadNumber(geometry, "back_min_radius", backMinRadius);
    ReadNumber(geometry, "width", width);
    if (const char *f = geometry ? geometry->Attribute("fixed") : nullptr) {
      // Case-insensitive; any other value leaves `fixed` as it was.
      if (strcasecmp(f, "min") == 0)
        fixed = Fixed::Min;
      else if (strcasecmp(f, "max") == 0)
        fixed = Fixed::Max;
    }
    if (const char *d = physics->Attribute("debug"))
      debug = std::string(d) == "true";

    const tinyxml2::XMLElement *params = physics->FirstChildElement("params");
    const tinyxml2::XMLElement *wheels = Path(params, {"wheels"});
    ReadNumber(wheels, "spring1", frontSpring);
    ReadNumber(wheels, "spring2", rearSpring);
    ReadNumber(wheels, "damping", damping);
    const tinyxml2::XMLElement *speed = Path(params, {"speed"});
    ReadNumber(speed, "max_front_speed", maxFrontSpeed);
    ReadNumber(speed, "max_rear_speed", maxRearSpeed);
    const tinyxml2::XMLElement *accel = Path(params, {"acceleration"});
    ReadNumber(accel, "front", forwardDrive);
    ReadNumber(accel, "back", reverseDrive);
    ReadNumber(accel, "brake", brake);
    const tinyxml2::XMLElement *friction = Path(params, {"friction"});
    ReadNumber(friction, "front", frontGrip);
    ReadNumber(friction, "back", rearGrip);
    ReadNumber(friction, "slide", slide);
    const tinyxml2::XMLElement *inertion = Path(params, {"inertion"});
    ReadNumber(inertion, "yaw", yawInertia);
    ReadNumber(inertion, "pitch", pitchInertia);

    float angle = 0.0f;
    // The script messages go only when asked for and the speed element has an angle; missing
    // values among the rest are sent as 0.00.
    if (sendToScript && ReadNumber(speed, "angle", angle)) {
      float fovDiv = 0, accelFront = 0, accelBack = 0, speedFront = 0, speedBack = 0;
      ReadNumber(Path(top, {"camera"}), "fov_div", fovDiv);
      ReadNumber(accel, "accel_front", accelFront);
      ReadNumber(accel, "accel_back", accelBack);
      ReadNumber(speed, "speed_front", speedFront);
      ReadNumber(speed, "speed_back", speedBack);
      if (CPScriptManager *scripts = CPScriptManager::Instance()) {
        char text[256];
        std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f", angle, fovDiv, accelFront, accelBack);
        scripts->PostToScript("jeep", "set_car_params", text);
        std::snprintf(text, sizeof text, "%.2f,%.2f", speedFront, speedBack);
        scripts->PostToScript("jeep", "set_car_params2", text);
      }
    }
  }
  // The shadow model is read even when there is no <physics>.
  if (const tinyxml2::XMLElement *shadow = Path(top, {"render", "shadow"}))
    if (const char *name = shadow->Attribute("name"))
      shadowModel = name;
}

void CPCar::Setup(PRigidBody *body) {
  Detach();
  body_ = body;
  // Every wheel is rebuilt from scratch; the clamp keeps a count set directly on the field within
  // 0 to 64.
  wheels_.assign(static_cast<std::size_t>(std::clamp(wheelCount, 0, kMaxWheels)), Wheel{});
  for (std::size_t i = 0; i < wheels_.size(); ++i) {
    Wheel &w = wheels_[i];
    // Wheel i takes the model's child named "w" plus its index, so "w0", "w1" and so on.
    w.visual = model_ ? model_->FindChild("w" + std::to_string(i)) : nullptr;
    const CPVector3 at = w.visual ? w.visual->GetPosition() : CPVector3(0.0f);
    // Even wheels move inward by sensorX and odd ones by the mirrored amount: visual x 1.2 and
    // -1.2 with sensorX 0.2 give starts of 1.0 and -1.0.
    const float s = i % 2 ? -1.0f : 1.0f;
    w.start = CPVector3(at.x - sensorX * s, at.y, sensorY);
    w.offset = radius - length;
    if (body_)
      w.sensor = body_->AddSensor(w.start, CPVector3(0.0f, 0.0f, -length));
  }
  // The controller captures this car, which is why Detach clears it before the car goes away.
  if (body_ && !body_->SetController([this](PRigidBody &b, float dt) { Step(b, dt); }))
    GetLog().Print(0, "Car %s drives no body: the physics kit has no controller left\n",
                   model_ ? model_->GetName().c_str() : "?");
  ShowPair("stoplights", "stoplights2");
  ShowPair("backlights", "backlights2");
  // Set directly rather than through SetBrake, which would skip when the value matches; the stop
  // lights were already reset above.
  brake_ = false;
}

void CPCar::Detach() {
  if (body_)
    body_->SetController(nullptr);
  // Also drops the sensor pointers, which belonged to the old body.
  ForgetBody();
}

void CPCar::ForgetBody() {
  body_ = nullptr;
  for (Wheel &w : wheels_)
    w.sensor = nullptr;
}

void CPCar::SetChildVisible(const char *name, bool visible) {
  if (model_)
    if (CPGameObject *child = model_->FindChild(name))
      child->SetVisible(visible);
}

void CPCar::ShowPair(const char *shown, const char *hidden) {
  SetChildVisible(shown, true);
  SetChildVisible(hidden, false);
}

void CPCar::SetControls(float drive, float steer) {
  // Non-finite input is logged and the previous controls stay.
  if (!std::isfinite(drive) || !std::isfinite(steer)) {
    GetLog().Print(0, "Car controls refused: drive %g, steer %g\n", drive, steer);
    return;
  }
  if (drive >= 0.0f) {
    ShowPair("backlights", "backlights2");
  } else if (body_) {
    // Reversing lights come on only while the car already rolls backward, along the body's local
    // +y.
    const CPVector3 back = body_->GetRotation() * CPVector3(0, 1, 0);
    if (glm::dot(body_->GetVelocity(), back) > 0.0f)
      ShowPair("backlights2", "backlights");
  }
  drive_ = drive;
  // Steering is limited to ±0.7 keeping its sign: -1.2 becomes -0.7.
  steering_ = steer == 0.0f ? 0.0f : std::copysign(std::min(std::abs(steer), 0.7f), steer);
  controlsChanged_ = true;
}

void CPCar::SetBrake(bool on) {
  // Repeated calls with the same value leave the lights alone.
  if (on == brake_)
    return;
  brake_ = on;
  if (on)
    ShowPair("stoplights2", "stoplights");
  else
    ShowPair("stoplights", "stoplights2");
}

void CPCar::Nitro(float amount) {
  if (!std::isfinite(amount)) {
    GetLog().Print(0, "Nitro refused: %g\n", amount);
    return;
  }
  // With an empty tank the burn is 0 whatever amount is asked for.
  burn_ = nitro <= 0.0f ? 0.0f : amount;
  if (burn_ == 0.0f)
    StopNitroSound();
}

void CPCar::Step(PRigidBody &body, float dt) {
  // Braking sets the slide to its full tuned value; without it the slide fades by 3 per second.
  slideState_ = brake_ ? slide : std::max(0.0f, slideState_ - 3.0f * dt);

  const CPQuaternion q = body.GetRotation();
  const CPVector3 v = body.GetVelocity();
  speed_ = glm::dot(v, v) < 1e-6f ? 0.0f : glm::length(v);

  // Steering shrinks with speed while not sliding: at 20 it is halved, and from 36 up only a tenth
  // remains.
  const float f = slideState_ == 0.0f ? 1.0f - std::min(0.025f * speed_, 0.9f) : 1.0f;
  const float theta = steering_ * f;
  // Steered wheel direction in the body's frame, where local +y points backward, hence the
  // negations where it is used as a drive direction.
  steered_ = Level(q * CPVector3(std::sin(theta), std::cos(theta), 0.0f));
  forward_ = Unit(q * CPVector3(0, -1, 0));

  CPVector3 force(0.0f), torque(0.0f);
  // Cleared first so wheels without ground contact this step report none.
  for (Wheel &w : wheels_)
    w.contact = false;
  for (std::size_t i = 0; i < wheels_.size(); ++i)
    WheelForces(static_cast<int>(i), body, force, torque, dt);

  const CPVector3 a = q * CPVector3(0, 1, 0);
  // Local +y is the backward axis, so this damps speed along the car's length by half of it.
  force += -0.5f * glm::dot(v, a) * a;
  // Nitro pushes along the car's forward in proportion to forwardDrive and the burn rate.
  force += forward_ * (80.0f * forwardDrive * burn_ * dt);
  if (burn_ > 0.0f)
    PlayNitroSound();

  // The inertia values damp the turning: pitch and roll, and yaw.
  const CPVector3 up = q * CPVector3(0, 0, 1);
  const CPVector3 w = body.GetAngularVelocity();
  const CPVector3 yaw = glm::dot(w, up) * up;
  // Angular velocity is split into the part about the car's up axis, damped by yawInertia, and the
  // rest, damped by pitchInertia.
  torque -= body.GetMass() * (pitchInertia * (w - yaw) + yawInertia * yaw);

  body.SetForce(force);
  body.SetTorque(torque);
}

void CPCar::WheelForces(int i, PRigidBody &body, CPVector3 &force, CPVector3 &torque, float dt) {
  Wheel &w = wheels_[static_cast<std::size_t>(i)];
  // The first two wheels are the front, steered ones.
  const bool front = i < 2;
  const float d = w.sensor ? w.sensor->GetDetectDepth() : 0.0f;

  // Visual wheel offset: radius 0.4, length 0.6 and depth 0.1 give -0.1; the min radius then caps
  // it from above.
  float offset = radius - (length - d);
  if (fixed == Fixed::Max)
    offset = radius - length;
  const float minRadius = front ? frontMinRadius : backMinRadius;
  if (fixed == Fixed::Min || offset > minRadius)
    offset = minRadius;
  w.offset = offset;
  // A missing sensor reads as depth 0, so this return also keeps the sensor calls below from
  // running without one.
  if (d <= 0.0f)
    return;
  w.contact = true;
  w.contactPoint = w.sensor->GetDetectContactPoint();

  CPVector3 n = w.sensor->GetDetectNormal();
  // The ground normal is always taken pointing up.
  if (n.z < 0.0f)
    n = -n;
  const CPVector3 centre = body.GetPosition();
  const CPVector3 r = w.contactPoint - centre;
  const CPVector3 vp = body.GetVelocityAtPoint(w.contactPoint);

  const float spring = front ? frontSpring : rearSpring;
  // Spring force grows with sensor depth; damping opposes the contact point's speed along the
  // normal.
  const CPVector3 suspension = (d * spring - damping * glm::dot(vp, n)) * n;
  force += suspension;
  torque += glm::cross(r, suspension);

  // Tyre forces act level with the centre of mass: at the ground they would
  // roll the car over in every bend.
  const CPVector3 up = body.GetRotation() * CPVector3(0, 0, 1);
  const CPVector3 rt = r - glm::dot(r, up) * up;

  const CPVector3 roll = front ? steered_ : forward_;
  CPVector3 lateral = vp - glm::dot(vp, n) * n;
  // Slip is the contact point's sideways speed: its parts along the ground normal and along the
  // wheel's rolling direction are removed.
  lateral -= glm::dot(lateral, roll) * roll;
  const float slip = glm::length(lateral);
  if (slip >= 1e-6f) {
    // Sliding takes rear grip away: slide 1 leaves the rear wheels none.
    const float grip = front ? frontGrip : rearGrip * (1.0f - slideState_);
    // No more than stops this wheel's share of the slip within the step.
    const float most = body.GetMass() / static_cast<float>(std::max<std::size_t>(wheels_.size(), 1)) * slip / dt;
    // Example: mass 1000, 4 wheels, slip 2, dt 0.01 allow at most 50000, so a grip of 3000 applies
    // in full.
    const CPVector3 g = -std::min(grip, most) * (lateral / slip);
    force += g;
    torque += glm::cross(rt, g);
  }

  const CPVector3 drive = front ? -steered_ : forward_;
  const float along = glm::dot(body.GetVelocity(), forward_);
  if (drive_ != 0.0f) {
    const float D = drive_ > 0.0f ? forwardDrive : -reverseDrive;
    // The max speeds cap what the engine can do, fading over the last 2 m/s.
    const float room = drive_ > 0.0f ? maxFrontSpeed - along : maxRearSpeed + along;
    // Room of 1 m/s below the max speed gives half drive; at the limit or past it, none.
    const float fade = std::clamp(room * 0.5f, 0.0f, 1.0f);
    // Drive strengthens on slopes: a drive direction 0.2 rad off level multiplies it by 2.
    const float alpha = std::asin(std::clamp(std::abs(drive.z), 0.0f, 1.0f));
    const CPVector3 fd = ((1.0f + 5.0f * alpha) * D * fade) * drive;
    force += fd;
    torque += glm::cross(rt, fd);
  }
  if (brake_) {
    const float rolling = glm::dot(vp, drive);
    // Braking opposes rolling speed along the drive direction, at full strength from 1 m/s and
    // proportionally below it.
    const CPVector3 fb = (-brake * std::clamp(rolling, -1.0f, 1.0f)) * drive;
    force += fb;
    torque += glm::cross(rt, fb);
  }
}

void CPCar::UpdateFrame(float frameTime, bool levelStarted) {
  respawnTimer_ = std::max(0.0f, respawnTimer_ - frameTime);
  if (levelStarted && burn_ > 0.0f) {
    // Fuel drains 25 per second of burning, only once the level has started; empty stops the burn.
    nitro = std::max(0.0f, nitro - 25.0f * frameTime);
    if (nitro == 0.0f)
      burn_ = 0.0f;
  }
  UpdateFlames();
  const float theta = steering_;
  for (std::size_t i = 0; i < wheels_.size(); ++i) {
    CPGameObject *visual = wheels_[i].visual;
    if (!visual || !CPManagedObject::IsLive(visual))
      continue;
    const CPVector3 at = visual->GetPosition();
    // Wheel visuals follow the suspension by height only; x and y stay where the model put them.
    visual->SetPosition(at.x, at.y, sensorY + wheels_[i].offset);
    if (i < 2)
      visual->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), -theta));
  }
  UpdateSounds(frameTime);
}

void CPCar::UpdateFlames() {
  CPGameObject *glass = model_ && CPManagedObject::IsLive(model_) ? model_->FindChild("glass") : nullptr;
  if (!glass)
    return;
  // A sprite's negative fade angle is its alpha: hidden above -0.1, so the
  // flames show only while nitro burns, flickering.
  const float r = static_cast<float>(std::rand() % 32768) / 32767.0f;
  // Example: nitro 50, burn 1 and r 0.5 give m = 1.25 * 0.455 ≈ 0.57 and an angle of about -0.66;
  // with no burn the angle is -0.09 and the flames stay hidden.
  float m = 0.364f + 0.364f * r;
  if (nitro > 0.0f && burn_ > 0.0f)
    m = (1.0f + r * nitro * 0.01f) * 0.455f;
  else if (nitro > 0.0f)
    m = nitro * 0.01f * 0.728f;
  const float angle = -(m * burn_) - 0.09f;
  for (std::size_t i = 0; i < glass->GetChildCount(); ++i)
    if (auto *sprite = dynamic_cast<CPSprite *>(glass->GetChild(i)->GetVisual()))
      sprite->SetFacing(0.0f, 0.0f, 0.0f, angle);
}

float *CPCar::TuningField(int index) {
  // Index order of the tunable fields; TuningStep's table gives each field's step at the same
  // index.
  float *fields[kTuningFields] = {&sensorX,       &sensorY,       &length,        &radius,      &frontMinRadius,
                                  &backMinRadius, &frontSpring,   &rearSpring,    &damping,     &maxFrontSpeed,
                                  &maxRearSpeed,  &frontGrip,     &rearGrip,      &slide,       &forwardDrive,
                                  &reverseDrive,  &brake,         &yawInertia,    &pitchInertia};
  // Out-of-range indexes give null.
  return index >= 0 && index < kTuningFields ? fields[index] : nullptr;
}

float CPCar::TuningStep(int index) {
  static const float steps[kTuningFields] = {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 1.0f,  1.0f, 10.0f, 1.0f,
                                             1.0f,  1.0f,  1.0f,  0.05f, 1.0f,  1.0f,  0.1f, 0.05f, 0.05f};
  return index >= 0 && index < kTuningFields ? steps[index] : 0.0f;
}

bool CPCar::NeedsRespawn() const {
  if (!body_)
    return false;
  const CPVector3 v = body_->GetVelocity();
  // Falling means over 5 downward with a vertical speed squared more than 1.5 times the horizontal
  // one.
  const bool falling = v.z < -5.0f && v.z * v.z > 1.5f * (v.x * v.x + v.y * v.y);
  const CPVector3 up = body_->GetRotation() * CPVector3(0, 0, 1);
  // Tilted means the car's up axis is more than 1.2217305 rad (70 degrees) from vertical.
  const bool tilted = std::acos(std::clamp(up.z, -1.0f, 1.0f)) > 1.2217305f;
  return falling || tilted;
}

bool CPCar::Respawn(const CPSpline *path, bool reversed, const std::vector<CPGameObject *> &others) {
  if (respawnTimer_ > 0.0f || !model_)
    return false;
  // At most one respawn per second; UpdateFrame counts the timer down.
  respawnTimer_ = 1.0f;
  const CPPathNode *node = path ? path->Nearest(model_->GetPosition(), 20.0f) : nullptr;
  // Without a path the car is set upright where it is, keeping its heading.
  const CPVector3 f = model_->GetRotation() * CPVector3(0, -1, 0);
  float heading = std::atan2(f.y, f.x);
  if (node)
    heading = CPSpline::Angle(*node) + (reversed ? 3.14159265f : 0.0f);
  // Local -y is the car's front; turning by heading plus π/2 points it along the heading, from (0,
  // -1) to (cos h, sin h).
  model_->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), heading + 1.5707963f));
  if (CPLevel *level = CPLevel::Instance(); level && level->camera && static_cast<CPGameObject *>(level->GetPlayer()) == model_) {
    level->camera->heading = heading;
    level->camera->changed = true;
  }
  if (body_) {
    body_->SetVelocity(CPVector3(0.0f));
    body_->SetAngularVelocity(CPVector3(0.0f));
  }
  if (node) {
    const CPAxisAlignedBox &own = model_->GetBoundingBox();
    const CPVector3 half = own.half;
    const CPVector3 candidates[3] = {node->centre, node->left, node->right};
    CPVector3 chosen = candidates[2];
    for (const CPVector3 &c : candidates) {
      bool clear = true;
      for (CPGameObject *other : others) {
        if (other == model_ || !other || !CPManagedObject::IsLive(other))
          continue;
        const CPAxisAlignedBox &box = other->GetBoundingBox();
        // The gap between the boxes along the axis where they are furthest apart.
        const CPVector3 gap = glm::max(box.min - (c + half), (c - half) - box.max);
        // A candidate is blocked when the other box is within 5 on every axis; the first clear of
        // centre, left and right wins, and the right side is used when all are blocked.
        if (std::max({gap.x, gap.y, gap.z}) < 5.0f) {
          clear = false;
          break;
        }
      }
      if (clear) {
        chosen = c;
        break;
      }
    }
    // Placed 2 above the chosen point.
    model_->SetPosition(chosen.x, chosen.y, chosen.z + 2.0f);
  } else {
    model_->SetPosition(model_->GetPosition() + CPVector3(0, 0, 2.0f));
  }
  model_->UpdateTransform();
  return true;
}

std::string CPCar::ModelNameForCarId(const std::string &id) {
  static const std::pair<const char *, const char *> models[] = {
      {"zil_130", "zil_130_"}, {"uaz_469", "uaz"},  {"gaz_z110", "gaz_3110_main"},
      {"audi_tt", "audi_tt"},  {"bmw_i745", "bmw"}, {"volk_t", "volswagen_toureg"},
  };
  for (const auto &[car, model] : models)
    if (id == car)
      return model;
  // Ids not in the table are returned unchanged as the model name.
  return id;
}
