/*
 * Steers computer cars along lane splines. Drive binds each AI_Vehicle to a racer, and SetPath
 * gives it up to three lane paths. Each frame it picks a lane around the cars ahead, aims at a
 * node further along the lane, limits its speed by the bends to come, and respawns or backs off
 * when flipped, lost or stuck. CPAIRoster owns the drivers and makes itself the instance. On each
 * Update it gathers every live car it knows of and runs Think on the fixed slots, and on the
 * transport slots only while extraActive_ is set. Create clears and rebuilds the drivers.
 */
#include "race/CPAIRoster.h"

#include "core/CPKernel.h"
#include "platform/physics/PPhysics.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "race/CPCar.h"
#include "race/CPSpline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// What the drivers ask of the tyres in bends and of the brakes before them.
constexpr float kCornerGrip = 9.0f;
constexpr float kBraking = 7.0f;

// Projects onto the ground plane and normalises. A vertical or zero vector gives zero.
CPVector3 Level(CPVector3 v) {
  v.z = 0.0f;
  const float len = glm::length(v);
  return len < 1e-6f ? CPVector3(0.0f) : v / len;
}

// remainder brings an angle into [−pi, pi]: 3 pi/2 becomes −pi/2.
float Wrap(float a) { return std::remainder(a, 2.0f * kPi); }

} // namespace

// --- the driver -------------------------------------------------------------

void AI_Vehicle::SetPath(int lane, const CPSpline *path, const CPPathNode *first) {
  // Only lanes 0 to 2 exist, and any other value is ignored. Clearing the cursor for the lane in
  // use makes Think search again from the new first node.
  if (lane < 0 || lane > 2)
    return;
  lanes_[lane] = path;
  firstNodes_[lane] = first;
  if (lane == lane_)
    cursor_ = nullptr;
}

void AI_Vehicle::Drive(CPGameObject *racer, const CPVector3 &dir, float steerValue, CPGameObject *target, float p1,
                       float p2) {
  racer_ = racer;
  direction = dir;
  // Only the size of the steer value is kept.
  steer = std::abs(steerValue);
  target_ = target;
  param1 = p1;
  param2 = p2;
}

void AI_Vehicle::Clear() {
  target_.Reset();
  racer_.Reset();
  cursor_ = nullptr;
}

// When reversed is set, prev links are followed, which drives the path backwards.
const CPPathNode *AI_Vehicle::Step(const CPPathNode *n) const { return reversed ? n->prev : n->next; }

float AI_Vehicle::SpeedFor(const CPPathNode *from, float speedNow) const {
  float best = 1e9f;
  float ahead = 0.0f;
  // reach is the braking distance from the current speed plus two node spacings: at 20 m/s that is
  // 400 / 14 ≈ 28.6 plus two spacings.
  const float reach = speedNow * speedNow / (2.0f * kBraking) + 2.0f * CPSpline::kNodeSpacing;
  const CPPathNode *n = from;
  for (int k = 0; n && ahead < reach && k < 64; ++k) {
    const CPPathNode *m = Step(n);
    if (!m)
      break;
    const CPPathNode *o = Step(m);
    if (!o)
      break;
    // bend is the turn between the segments n→m and m→o. Wrapping keeps a turn across ±pi small.
    const float bend = std::abs(Wrap(std::atan2(o->centre.y - m->centre.y, o->centre.x - m->centre.x) -
                                     std::atan2(m->centre.y - n->centre.y, m->centre.x - n->centre.x)));
    // A turn of bend radians over one spacing means a radius of spacing / bend. The 1e-3 floor
    // keeps a straight finite.
    const float radius = CPSpline::kNodeSpacing / std::max(bend, 1e-3f);
    // The corner speed follows from v² / r = kCornerGrip.
    const float corner = std::sqrt(kCornerGrip * radius);
    // A bend further ahead allows more speed now, because the car can still brake at kBraking over
    // the distance: corner 10 and ahead 14 give sqrt(100 + 196) ≈ 17.2.
    best = std::min(best, std::sqrt(corner * corner + 2.0f * kBraking * ahead));
    ahead += glm::length(m->centre - n->centre);
    n = m;
  }
  // Returns 1e9 when fewer than three nodes lie ahead. Think caps the result with maxFrontSpeed.
  return best;
}

void AI_Vehicle::ChooseLane(const std::vector<CPGameObject *> &others, const CPVector3 &pos, const CPVector3 &fwd,
                            float dt, float &throttleCap) {
  // laneHold_ counts down to exactly 0, which the equality tests below rely on.
  laneHold_ = std::max(0.0f, laneHold_ - dt);
  const CPVector3 right(fwd.y, -fwd.x, 0.0f);
  const float mySpeed = speed;
  for (CPGameObject *o : others) {
    if (!o || o == racer_.Get() || !CPManagedObject::IsLive(o))
      continue;
    const CPVector3 rel = o->GetPosition() - pos;
    const float along = glm::dot(rel, fwd), side = glm::dot(rel, right);
    // Only cars from just ahead to 22 ahead, and within 3.2 to either side, matter.
    if (along <= 0.0f || along > 22.0f || std::abs(side) > 3.2f)
      continue;
    if (laneHold_ == 0.0f) {
      // A car on the right (positive side) sends the driver to kLeft, and one on the left to
      // kRight, if that lane has a path. The change then holds for 3 s.
      const int lane = side > 0.0f ? kLeft : kRight;
      if (lanes_[lane]) {
        lane_ = lane;
        cursor_ = nullptr;
        laneHold_ = 3.0f;
      }
    }
    float theirs = 0.0f;
    if (auto *car = dynamic_cast<CPCar *>(o->GetCar()); car && car->GetBody())
      theirs = glm::dot(car->GetBody()->GetVelocity(), fwd);
    // A slower car within 12 caps the throttle at 0, and within 6 at −1, which brakes.
    if (along < 12.0f && theirs < mySpeed)
      throttleCap = std::min(throttleCap, along < 6.0f ? -1.0f : 0.0f);
  }
  // When no hold is running, the driver returns to the centre lane.
  if (laneHold_ == 0.0f && lane_ != kCentre) {
    lane_ = kCentre;
    cursor_ = nullptr;
  }
}

void AI_Vehicle::Think(float dt, const std::vector<CPGameObject *> &others) {
  CPGameObject *racer = racer_.Get();
  if (!racer || !CPManagedObject::IsLive(racer))
    return;
  // A locked racer gets no controls.
  if (auto *r = dynamic_cast<CPRacer *>(racer); r && r->locked)
    return;
  auto *car = dynamic_cast<CPCar *>(racer->GetCar());
  PRigidBody *body = car ? car->GetBody() : nullptr;
  if (!body)
    return;
  const CPVector3 pos = body->GetPosition();
  const CPQuaternion q = body->GetRotation();
  // Forward is the body's −y axis, flattened onto the ground.
  const CPVector3 fwd = Level(q * CPVector3(0, -1, 0));
  const float along = glm::dot(body->GetVelocity(), fwd);
  position = pos;
  speed = along;

  float throttleCap = 1.0f;
  ChooseLane(others, pos, fwd, dt, throttleCap);
  // A lane without a path falls back to the centre path.
  const CPSpline *path = lanes_[lane_] ? lanes_[lane_] : lanes_[kCentre];
  if (!path || path->GetNodes().empty())
    return;
  // The nearest node is searched from the last cursor, or from the lane's first node after a
  // reset.
  cursor_ = path->Nearest(pos, 6.0f, cursor_ ? cursor_ : firstNodes_[lane_]);

  // Back on the road when turned over or lost.
  const float upZ = (q * CPVector3(0, 0, 1)).z;
  // upZ under 0.3 counts as turned over. More than 1 s of that, or more than 3 s over 25 from the
  // nearest node, triggers Respawn.
  overTime_ = upZ < 0.3f ? overTime_ + dt : 0.0f;
  const CPVector3 off = cursor_->centre - pos;
  offRoadTime_ = off.x * off.x + off.y * off.y > 25.0f * 25.0f ? offRoadTime_ + dt : 0.0f;
  if (overTime_ > 1.0f || offRoadTime_ > 3.0f) {
    const CPSpline *centre = lanes_[kCentre] ? lanes_[kCentre] : path;
    // After a failed respawn the timers are kept, so the next frame tries again.
    if (car->Respawn(centre, reversed, others)) {
      overTime_ = offRoadTime_ = stuckTime_ = reverseTime_ = 0.0f;
      cursor_ = nullptr;
    }
    return;
  }

  // The aim distance grows with speed as 6 + 0.45|v|, clamped to [8, lookAhead]: at 20 m/s it is
  // 15.
  const float reach = std::clamp(6.0f + 0.45f * std::abs(along), 8.0f, lookAhead);
  const CPPathNode *n = cursor_;
  // The walk covers whole segments until it has passed reach or the path ends, so the aim point is
  // always a node.
  for (float walked = 0.0f; walked < reach;) {
    const CPPathNode *m = Step(n);
    if (!m)
      break;
    walked += glm::length(m->centre - n->centre);
    n = m;
  }
  const CPVector3 want = Level(n->centre - pos);
  // error is the signed angle from fwd to want, taken as atan2 of their cross and dot products.
  const float error = std::atan2(fwd.x * want.y - fwd.y * want.x, glm::dot(fwd, want));
  // Positive steering turns clockwise. The yaw rate term keeps the car from
  // weaving, the offset term pulls it back onto the lane.
  const CPVector3 laneDir = Level(Step(cursor_) ? Step(cursor_)->centre - cursor_->centre : fwd);
  // offset is the sideways distance from the nearest node, positive to the left of the lane
  // direction.
  const float offset = glm::dot(pos - cursor_->centre, CPVector3(-laneDir.y, laneDir.x, 0.0f));
  float steering = std::clamp(-2.5f * error + 0.2f * body->GetAngularVelocity().z + 0.08f * offset, -1.0f, 1.0f);

  targetSpeed_ = std::min(SpeedFor(cursor_, std::abs(along)), car->maxFrontSpeed);
  // A dead band: full throttle below target − 0.5, full brake above target + 1, and coasting
  // between them.
  float drive = along < targetSpeed_ - 0.5f ? 1.0f : (along > targetSpeed_ + 1.0f ? -1.0f : 0.0f);
  drive = std::min(drive, throttleCap);

  // While reversing, drive is −1 and the steering is mirrored.
  if (reverseTime_ > 0.0f) {
    reverseTime_ -= dt;
    drive = -1.0f;
    steering = -steering;
  } else if (drive > 0.0f && std::abs(along) < 1.0f) {
    stuckTime_ += dt;
    if (stuckTime_ > 1.5f) {
      // Back off, then try the way past on one side, then the other.
      stuckTime_ = 0.0f;
      reverseTime_ = 1.0f;
      // stuckCount_ alternates the sides: kLeft first, then kRight, and so on. Each change holds
      // for 5 s when that lane has a path.
      const int lane = (stuckCount_++ % 2) ? kRight : kLeft;
      if (lanes_[lane]) {
        lane_ = lane;
        cursor_ = nullptr;
        laneHold_ = 5.0f;
      }
    }
  } else {
    stuckTime_ = 0.0f;
  }
  car->SetControls(drive, steering);
}

// --- the roster -------------------------------------------------------------

CPAIRoster *CPAIRoster::instance_ = nullptr;

CPAIRoster::CPAIRoster() {
  priority = kPriority;
  type = kPriority;
  // The roster made last becomes the instance. The destructor clears it only if it still points
  // here.
  instance_ = this;
}

CPAIRoster::~CPAIRoster() {
  if (instance_ == this)
    instance_ = nullptr;
}

void CPAIRoster::Clear() {
  for (auto &d : drivers_)
    d->Clear();
  drivers_.clear();
  transports_ = 0;
  extraActive_ = false;
}

void CPAIRoster::Create(int transports, double now) {
  Clear();
  // A negative count becomes 0. There are kFixedSlots drivers plus one per transport.
  transports_ = std::max(0, transports);
  for (int i = 0; i < kFixedSlots + transports_; ++i)
    drivers_.push_back(std::make_unique<AI_Vehicle>(now));
}

AI_Vehicle *CPAIRoster::GetDriver(int index) const {
  // An index out of range gives null, so SetPath and Drive ignore it.
  return index >= 0 && static_cast<std::size_t>(index) < drivers_.size() ? drivers_[static_cast<std::size_t>(index)].get()
                                                                         : nullptr;
}

void CPAIRoster::SetPath(int index, int lane, const CPSpline *path, const CPPathNode *first) {
  if (AI_Vehicle *d = GetDriver(index))
    d->SetPath(lane, path, first);
}

void CPAIRoster::Drive(int index, CPGameObject *racer, const CPVector3 &direction, float steer, CPGameObject *target,
                       float p1, float p2) {
  if (AI_Vehicle *d = GetDriver(index))
    d->Drive(racer, direction, steer, target, p1, p2);
}

void CPAIRoster::Think(float dt) {
  // The same car can appear more than once, for example a driven racer that is also among the
  // level's racers. ChooseLane skips only the driver's own racer.
  std::vector<CPGameObject *> cars;
  for (CPGameObject *o : others_)
    if (CPManagedObject::IsLive(o))
      cars.push_back(o);
  if (CPLevel *level = CPLevel::Instance(); level && CPManagedObject::IsLive(level)) {
    for (CPRacer *r : level->Racers())
      if (CPManagedObject::IsLive(r))
        cars.push_back(r);
    if (CPRacer *p = level->GetPlayer(); p && CPManagedObject::IsLive(p))
      cars.push_back(p);
  }
  for (auto &d : drivers_)
    if (CPGameObject *r = d->GetRacer(); r && CPManagedObject::IsLive(r))
      cars.push_back(r);
  for (std::size_t i = 0; i < drivers_.size(); ++i)
    if (i < kFixedSlots || extraActive_)
      drivers_[i]->Think(dt, cars);
}

void CPAIRoster::Update() {
  // The kernel's frame time is the step. Without a kernel nothing runs.
  if (CPKernel *kernel = CPKernel::Instance())
    Think(kernel->GetFrameTime());
}
