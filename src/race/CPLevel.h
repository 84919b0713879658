#pragma once

#include "core/CPManagedObject.h"
#include "world/CPMath.h"

#include <memory>
#include <vector>

class CPGameObject;
class CPLevelBranch;
class CPRacer;
class CPSpline;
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

  // The paths along the road: the centre "c_path" and the lanes "left" and
  // "right", owned by the level.
  void SetPaths(std::unique_ptr<CPSpline> centre, std::unique_ptr<CPSpline> left, std::unique_ptr<CPSpline> right);
  CPSpline *GetCentrePath() const { return centrePath_.get(); }
  CPSpline *GetLeftPath() const { return leftPath_.get(); }
  CPSpline *GetRightPath() const { return rightPath_.get(); }

  // Race state the cars and their drivers read.
  bool reversed = false;    // the race runs the centre path backwards
  bool finished = false;    // the player's run has ended
  float playerSpeed = 0.0f; // the player's car, stored each frame
  float width = 0.0f, depth = 0.0f;

private:
  bool LevelRayTest(CPRayQuery &query, bool withPlayer);

  static CPLevel *instance_;
  std::vector<CPGameObject *> objects_;
  std::vector<CPRacer *> racers_;
  CPRacer *player_ = nullptr;
  std::unique_ptr<CPLevelBranch> tree_;
  std::unique_ptr<CPSpline> centrePath_, leftPath_, rightPath_;
};
