#pragma once

#include "Render/CPParticleEffect.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"
#include "world/CPGameObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CPGameObject;
class CPParticleSystem;
class CPRenderList;

// Owns the particle effects by name and the particle types by name; takes
// spawn requests and hands them to the named effect. Effects are read on
// first use from "Data\Effects\<name>.par"; the types and the flames of
// burning objects from "Data\Effects\particles.txt":
//
//   [fire]                  a particle type
//   effect = fire           the effect its requests go to
//   direction = 0, 0, 1
//   speed = 2
//   cone = 40               degrees, full opening
//   spread = 0.3, 0.3, 0
//   values = 0, 0, 0, 0, 0, 0   A, B, C1, C2, C3, D passed through
//
//   flame = 0.1, fire, smoke    a flame type (in file order from 0): the
//                               emission interval and its particle types
class CPParticleEffectsManager : public CPTaskBase {
public:
  CPParticleEffectsManager();
  ~CPParticleEffectsManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPParticleEffectsManager); }
  std::string GetTypeName() const override { return "CPParticleEffectsManager"; }
  int GetType() const override { return type; }

  static CPParticleEffectsManager *Instance() { return instance_; }

  // Reads the types and flames; false (logged) when the file is missing.
  bool LoadTypes(const std::string &path = "Data\\Effects\\particles.txt");
  void AddType(const std::string &name, const CPParticleType &type);
  const CPParticleType *FindType(const std::string &name) const;
  // Takes ownership; replaces an effect of the same name.
  void AddEffect(const std::string &name, CPParticleEffect *effect);
  // The named effect, read from its file when first asked for; null when
  // there is none.
  CPParticleEffect *FindEffect(const std::string &name);

  void Spawn(const CPSpawnRequest &request);
  void StopAll();
  const std::vector<CPSmartPointer<CPParticleEffect>> &ActiveEffects() const { return active_; }

  // A new particle system of a flame type for an owner; null for a type
  // that does not exist.
  CPParticleSystem *CreateFlame(int flameType, CPGameObject *owner) const;
  std::size_t FlameCount() const { return flames_.size(); }

  // Advances every active effect by the kernel's frame time (the manager
  // runs as a task at the flames' priority, 200).
  void Update() override;
  // Hands the active effects' quads, facing the camera, to the render list.
  void Draw(CPRenderList &list, const CPVector3 &cameraRight, const CPVector3 &cameraUp);
  std::uint32_t LiveParticles() const;

private:
  struct Flame {
    float interval = 0.5f;
    std::vector<std::string> types;
  };

  static CPParticleEffectsManager *instance_;
  std::map<std::string, std::unique_ptr<CPParticleEffect>> effects_;
  std::map<std::string, bool> missing_;
  std::map<std::string, CPParticleType> types_;
  std::vector<CPSmartPointer<CPParticleEffect>> active_;
  std::vector<Flame> flames_;
  // Hidden objects whose visuals draw the effects' quads.
  std::vector<std::unique_ptr<CPGameObject>> holders_;
};
