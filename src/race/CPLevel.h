#pragma once

#include "core/CPManagedObject.h"
#include "world/CPMath.h"

#include <memory>
#include <vector>

class CPGameObject;
class CPLevelBranch;
class CPRacer;
struct CPRayQuery;

// The single live level: its objects, its racers, the player's racer and
// the spatial tree of its static objects. It owns the objects and racers
// handed to it.
class CPLevel : public CPManagedObject {
public:
  CPLevel();
  ~CPLevel() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPLevel); }
  std::string GetTypeName() const override { return "CPLevel"; }

  static CPLevel *Instance() { return instance_; }

  void AddObject(CPGameObject *object);
  void AddRacer(CPRacer *racer);
  void SetPlayer(CPRacer *player);
  // Builds and splits the tree over the given objects (not taken).
  void BuildTree(const std::vector<CPGameObject *> &objects);

  const std::vector<CPGameObject *> &Objects() const { return objects_; }
  const std::vector<CPRacer *> &Racers() const { return racers_; }
  CPRacer *GetPlayer() const;
  CPLevelBranch *GetTree() const { return tree_.get(); }

  // The tree (when `quadlevels` is 0) and, near the player, the level's
  // objects; the query's end point is written. Whether anything was hit.
  bool RayTest(CPRayQuery &query);
  // The same, testing the player's racer too.
  bool RayTestWithPlayer(CPRayQuery &query);
  // The racers in order until one is hit, else the player's racer.
  bool RayTestRacers(CPRayQuery &query);

  // Pushes Moonward racers within radius of (x, y) against their motion.
  void CheckIntersection(float x, float y, float radius);

private:
  bool LevelRayTest(CPRayQuery &query, bool withPlayer);

  static CPLevel *instance_;
  std::vector<CPGameObject *> objects_;
  std::vector<CPRacer *> racers_;
  CPRacer *player_ = nullptr;
  std::unique_ptr<CPLevelBranch> tree_;
};
