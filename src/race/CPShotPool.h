#pragma once

#include "core/CPManagedObject.h"
#include "race/CPShot.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CPRacer;

// The shot pool: per shot type a list of shots whose first is the
// prototype; fired shots fly in the active list until they end and go back.
// The level's frame runs, through its hooks, the racers' weapons and
// pick-ups and then the active shots, applying their hits.
class CPShotPool : public CPManagedObject {
public:
  static constexpr const char *kTypesFile = "Data\\shots.txt";
  static constexpr int kModelResourceKind = 20;
  // Instances a type may grow to; beyond that a fire is refused.
  static constexpr std::size_t kMaxInstances = 256;

  CPShotPool();
  ~CPShotPool() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPShotPool); }
  std::string GetTypeName() const override { return "CPShotPool"; }

  static CPShotPool *Instance() { return instance_; }

  // Reads the shot types and makes one prototype per type (its model, when
  // it names one, through the resource loader). False, logged, when the
  // file does not read; a type named again replaces the earlier one.
  bool LoadTypes(const std::string &path = kTypesFile);
  // Loads the types the first time a level asks; later calls do nothing.
  void LoadTypesOnce();
  // Takes the prototype; replaces the list of a type of the same name.
  void AddPrototype(CPShot *prototype);
  bool HasType(const std::string &name) const { return lists_.count(name) != 0; }
  std::size_t InstanceCount(const std::string &name) const;

  // Launches a free instance of the type (a clone of the prototype when
  // none is free). Null when the type has no prototype.
  CPShot *Fire(const std::string &type, const CPVector3 &position, const CPVector3 &direction, float damage,
               CPGameObject *owner);

  // One frame of dt seconds as the level's hooks run it: every racer's
  // weapons and pick-ups, then the shots.
  void Advance(float dt);
  // Flies the active shots one frame and applies their hits.
  void UpdateShots(float dt);
  // Every active shot back to its list; the scripts' lightnings go.
  void Clear();
  // Keeps a tracer the scripts drive themselves (StartLighting) until Clear.
  CPTracerShot *AdoptLightning(CPTracerShot *tracer);
  const std::vector<CPShot *> &Active() const { return active_; }

  // Damage from a shot or an explosion: the racer's damage grows (to 100,
  // destroyed), it is told through Hit, and a racer destroyed by another's
  // shot counts as that one's kill.
  static void ApplyHit(const CPShot::Hit &hit, CPRacer *attacker, CPGameObject *source);

private:
  static CPShotPool *instance_;
  std::map<std::string, std::vector<std::unique_ptr<CPShot>>> lists_;
  std::vector<CPShot *> active_;
  std::set<std::string> unknown_;
  std::vector<std::unique_ptr<CPTracerShot>> lightnings_;
  bool typesRead_ = false;
};
