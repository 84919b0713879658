/*
 * Runs a particle emitter as a visual driven by a nested kernel task. The task's Start zeroes the
 * system's accumulator and elapsed time, and its Update calls the system's Update. Each Update
 * adds the frame time to an accumulator. For every whole interval it contains, Update hits the
 * damage target and the owner's nearest scripted ancestor, then calls Emit, and it stops once
 * elapsed passes a positive duration. Emit turns each emitter copied at construction into a spawn
 * request, placed within the emitter's spread around the owner and aimed through EmissionVelocity.
 * The destructor detaches the task so that it can outlive the system.
 */
#include "Render/CPParticleSystem.h"

#include "Render/CPParticleEffectsManager.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <cmath>
#include <cstdlib>

class CPParticleSystem::Task : public CPTaskBase {
public:
  explicit Task(CPParticleSystem *system) : system_(system) { priority = 5000; }
  std::uint32_t GetMemorySize() const override { return sizeof(Task); }
  std::string GetTypeName() const override { return "CPParticleSystem"; }
  int GetType() const override { return type; }
  // A second Start while running is refused. Otherwise the system's accumulator and elapsed time
  // restart at zero, so a restarted system runs its full duration again.
  bool Start() override {
    if (running)
      return false;
    if (system_) {
      system_->accumulator_ = 0;
      system_->elapsed_ = 0;
    }
    canKill = false;
    running = true;
    return true;
  }
  void Update() override {
    if (system_)
      system_->Update();
  }
  // Once detached, Update does nothing, so a task the kernel still holds never reaches a destroyed
  // system.
  void Detach() { system_ = nullptr; }

private:
  CPParticleSystem *system_;
};

namespace {

constexpr float kDegrees = 0.017453292f;

// rand() divided by 32767; with a RAND_MAX of 32767 this spans 0 to 1 inclusive.
float Unit() { return static_cast<float>(std::rand()) / 32767.0f; }

// The owner's nearest ancestor with a script, or the owner itself.
CPGameObject *ScriptedAncestor(CPGameObject *owner) {
  // With no scripted ancestor the owner itself is returned, and a null owner gives null.
  for (CPGameObject *o = owner; o; o = o->GetParent())
    if (o->GetAttachedScript())
      return o;
  return owner;
}

} // namespace

// Builds the vector on a cone about +z from the azimuth theta and the polar angle phi. It then
// rotates +z onto the direction about the axis z × direction = (−dy, dx, 0) by acos(dz). A
// coneAngle of 0 or 1 halves to 0, which forces phi to 0, so the velocity lies straight along the
// direction.
CPVector3 EmissionVelocity(const CPVector3 &direction, float speed, int coneAngle, int azimuthDegrees,
                           int polarDegrees) {
  const float theta = static_cast<float>(azimuthDegrees) * kDegrees;
  const float phi = coneAngle / 2 != 0 ? static_cast<float>(polarDegrees) * kDegrees : 0.0f;
  CPVector3 v(std::cos(theta) * std::sin(phi) * speed, std::sin(theta) * std::sin(phi) * speed, std::cos(phi) * speed);
  const CPVector3 axis(-direction.y, direction.x, 0.0f);
  // The clamp keeps acos defined when rounding leaves dz just outside ±1. A zero direction gives a
  // zero axis and dz = 0, so such an emitter fires along +z.
  const float angle = std::acos(std::clamp(direction.z, -1.0f, 1.0f));
  // A near-zero axis means the direction lies along ±z. Along +z there is no turn; along −z the
  // whole vector is negated.
  if (glm::length(axis) > 1e-6f)
    v = cpm::TransformNormal(v, cpm::RotationQuaternion(cpm::QuaternionRotationAxis(glm::normalize(axis), angle)));
  else if (direction.z < 0)
    v = -v;
  return v;
}

CPParticleSystem::CPParticleSystem(CPGameObject *owner, const std::vector<std::string> &parameters)
    : names_(parameters), owner_(owner) {
  if (CPParticleEffectsManager *manager = CPParticleEffectsManager::Instance())
    for (const std::string &name : parameters)
      if (const CPParticleType *type = manager->FindType(name)) {
        // The type is copied, so normalizing its direction leaves the manager's type unchanged.
        // Names that are not found are still kept in names_.
        CPParticleType emitter = *type;
        if (glm::length(emitter.direction) > 0)
          emitter.direction = glm::normalize(emitter.direction);
        emitters_.push_back(emitter);
      }
  task_ = new Task(this);
}

CPParticleSystem::~CPParticleSystem() {
  // The task is detached and killed first. It is deleted here only when the kernel no longer lists
  // it; otherwise it stays in the kernel, inert.
  if (auto *task = static_cast<Task *>(task_.Get()); task && CPManagedObject::IsLive(task)) {
    task->Detach();
    task->Kill();
    if (!CPKernel::Instance() || !CPKernel::Instance()->Contains(task))
      delete task;
  }
}

CPTaskBase *CPParticleSystem::GetTask() { return task_.Get(); }

bool CPParticleSystem::IsRunning() const { return task_ && task_->IsRunning(); }

bool CPParticleSystem::Start() { return task_->Start(); }

void CPParticleSystem::Stop() { task_->Stop(); }

void CPParticleSystem::SetDamage(std::int32_t damage, CPGameObject *target) {
  damage_ = damage;
  damageTarget_ = target;
}

CPParticleSystem *CPParticleSystem::Clone() const {
  // An empty parameter list skips the manager lookups, and the emitters are copied as they are,
  // already normalized. Accumulator and elapsed start at zero, and the copy gets a task of its
  // own.
  auto *copy = new CPParticleSystem(owner_, {});
  copy->names_ = names_;
  copy->emitters_ = emitters_;
  copy->interval_ = interval_;
  copy->duration_ = duration_;
  copy->damage_ = damage_;
  copy->damageTarget_ = damageTarget_;
  return copy;
}

CPVisual *CPParticleSystem::Clone(CPGameObject *newOwner) const {
  CPParticleSystem *copy = Clone();
  // Only the owner changes; the damage target stays the original's.
  copy->owner_ = newOwner;
  return copy;
}

void CPParticleSystem::Update() {
  CPKernel *kernel = CPKernel::Instance();
  const float dt = kernel ? kernel->GetFrameTime() : 0.0f;
  CPGameObject *owner = owner_ && CPManagedObject::IsLive(owner_) ? owner_ : nullptr;
  // Taken before the loop, so the fire material is shown once, in the frame where elapsed crosses
  // half the duration. With the default duration of −1, −0.5 > elapsed is false and it never
  // shows.
  const bool beforeHalf = duration_ * 0.5f > elapsed_;
  accumulator_ += dt;
  // An interval of nothing would emit without end in one frame.
  const float interval = std::max(interval_, 0.001f);
  // Strictly greater, so a remainder equal to the interval waits a frame. Example: interval 0.5,
  // accumulator 0.4 and dt 0.7 give 1.1, which ticks at 1.1 and at 0.6 and leaves 0.1.
  while (accumulator_ > interval) {
    CPGameObject *target = damageTarget_.Get();
    if (target && CPManagedObject::IsLive(target)) {
      // Each component of the hit direction is uniform in [−0.5, 0.5].
      CPVector3 from(Unit() - 0.5f, Unit() - 0.5f, Unit() - 0.5f);
      target->Hit(cpm::GetTranslation(target->GetWorldTransform()), from, static_cast<float>(damage_), nullptr, false);
    }
    accumulator_ -= interval;
    elapsed_ += interval;
    if (owner) {
      CPGameObject *scripted = ScriptedAncestor(owner);
      scripted->Hit(cpm::GetTranslation(scripted->GetWorldTransform()), CPVector3(0.0f), static_cast<float>(damage_),
                    nullptr, false);
    }
    Emit();
    // A duration of zero or less runs until Stop. The break keeps the rest of the accumulator.
    if (duration_ > 0 && elapsed_ > duration_) {
      Stop();
      break;
    }
  }
  if (beforeHalf && elapsed_ >= duration_ * 0.5f && owner)
    ScriptedAncestor(owner)->ShowFireMaterial();
  // The remainder below one interval, capped at this frame's dt, also counts toward elapsed.
  elapsed_ += accumulator_ > 0 ? std::min(accumulator_, dt) : 0.0f;
}

void CPParticleSystem::Emit() {
  CPParticleEffectsManager *manager = CPParticleEffectsManager::Instance();
  if (!manager)
    return;
  // With the owner gone the transform is identity: particles spawn around the origin, and
  // velocities stay unturned.
  const CPMatrix world =
      owner_ && CPManagedObject::IsLive(owner_) ? owner_->GetWorldTransform() : cpm::Identity();
  for (const CPParticleType &e : emitters_) {
    CPSpawnRequest request;
    // Each axis offset is uniform in [−spread, +spread].
    const CPVector3 o(Unit() * 2 * e.spread.x - e.spread.x, Unit() * 2 * e.spread.y - e.spread.y,
                      Unit() * 2 * e.spread.z - e.spread.z);
    request.position = o + cpm::GetTranslation(world);
    const int azimuth = std::rand() % 360;
    const int half = e.coneAngle / 2;
    // Whole degrees: the azimuth is 0–359, and the polar angle is below half the cone. A cone of
    // 30 gives polar angles 0–14.
    const int polar = half != 0 ? std::rand() % half : 0;
    request.velocity = cpm::TransformNormal(EmissionVelocity(e.direction, e.speed, e.coneAngle, azimuth, polar), world);
    request.effect = e.effect;
    request.a = e.a, request.b = e.b, request.c1 = e.c1, request.c2 = e.c2, request.c3 = e.c3, request.d = e.d;
    request.flag = e.flag;
    manager->Spawn(request);
  }
}
