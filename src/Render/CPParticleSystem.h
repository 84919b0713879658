#pragma once

#include "Render/CPParticleEffect.h"
#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"
#include "world/CPVisual.h"

#include <string>
#include <vector>

class CPGameObject;

// The visual of a description's "psystem" line: a task that at a fixed
// interval turns each emitter into a spawn request placed and aimed by its
// owner, applies damage, and may run for a limited time.
class CPParticleSystem : public CPVisual {
public:
  // Emitters are copied from the particle types named; unknown names add
  // none.
  CPParticleSystem(CPGameObject *owner, const std::vector<std::string> &parameters);
  ~CPParticleSystem() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPParticleSystem); }
  std::string GetTypeName() const override { return "CPParticleSystem"; }

  CPVisual *Clone(CPGameObject *newOwner) const override;
  CPTaskBase *GetTask() override;

  // A new system with the same owner, names, emitters, interval, duration,
  // damage and damage target.
  CPParticleSystem *Clone() const;
  bool Start();
  void Stop();
  void Update();
  // One spawn request per emitter, handed to the manager.
  void Emit();

  void SetInterval(float seconds) { interval_ = seconds; }
  float GetInterval() const { return interval_; }
  void SetDuration(float seconds) { duration_ = seconds; }
  void SetDamage(std::int32_t damage, CPGameObject *target);
  void SetOwner(CPGameObject *owner) { owner_ = owner; }
  bool IsRunning() const;
  const std::vector<CPParticleType> &Emitters() const { return emitters_; }
  const std::vector<std::string> &ParameterNames() const { return names_; }
  float GetElapsed() const { return elapsed_; }
  float GetAccumulator() const { return accumulator_; }

  // The task the kernel runs; it forwards to the system.
  class Task;

private:
  std::vector<CPParticleType> emitters_;
  std::vector<std::string> names_;
  float accumulator_ = 0;
  float interval_ = 0.5f;
  float duration_ = -1.0f;
  float elapsed_ = 0;
  std::int32_t damage_ = 0;
  CPSmartPointer<CPGameObject> damageTarget_;
  CPGameObject *owner_;
  CPSmartPointer<CPTaskBase> task_;
};

// The velocity of an emission: within the cone about +z, turned so the cone
// points along the direction.
CPVector3 EmissionVelocity(const CPVector3 &direction, float speed, int coneAngle, int azimuthDegrees,
                           int polarDegrees);
