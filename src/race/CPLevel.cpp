/*
 * Holds the single live level and everything it owns, and answers the ray and proximity questions
 * the race asks of it. The constructor makes the new level the one Instance() returns, and the
 * destructor clears that only if it is still this level. Objects, racers and the player are raw
 * pointers the level deletes in ReleaseContent, each only if CPManagedObject still reports it
 * live. Ray tests join the spatial tree with a test of the loose objects that runs only for rays
 * passing near the player, and CheckIntersection pushes Moonward racers near a point against their
 * motion.
 */
#include "race/CPLevel.h"

#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "world/CPGameObject.h"
#include "world/CPLevelBranch.h"
#include "world/CPObjUpdater.h"
#include "world/CPPhysicDataBase.h"
#include "world/CPRayQuery.h"

#include <algorithm>
#include <cmath>

// Set by the constructor and cleared by the destructor, so a newer level keeps it when an older
// one is destroyed.
CPLevel *CPLevel::instance_ = nullptr;

namespace {

// Destroyed objects come back as null, so every caller treats them as absent rather than
// dereferencing them.
template <class T> T *Live(T *object) { return CPManagedObject::IsLive(object) ? object : nullptr; }

// Objects the level owns, destroyed unless someone already has.
template <class T> void DestroyAll(std::vector<T *> &objects) {
  // Swapping first leaves the member list empty while the deletes run, so anything that reaches
  // back into the level during a delete sees no stale entries.
  std::vector<T *> owned;
  owned.swap(objects);
  for (T *object : owned)
    if (Live(object))
      delete object;
}

} // namespace

CPLevel::CPLevel() { instance_ = this; }

CPLevel::~CPLevel() {
  // Only when the renderer still points at this level's light; otherwise it would keep a pointer
  // into a destroyed member.
  if (PRender *render = PRender::Instance(); render && render->GetLevelLight() == &light)
    render->SetLevelLight(nullptr);
  ReleaseContent();
  if (instance_ == this)
    instance_ = nullptr;
}

void CPLevel::ReleaseContent() {
  // The tree goes before the objects are deleted, so it never holds pointers to freed objects.
  tree_.reset();
  DestroyAll(objects_);
  DestroyAll(racers_);
  DestroyAll(gateObjects_);
  DestroyAll(removedRacers_);
  // The player is not in racers_, so it is deleted separately, and only while still live.
  if (Live(player_))
    delete player_;
  player_ = nullptr;
  firstNode = nullptr;
  centrePath_.reset();
  leftPath_.reset();
  rightPath_.reset();
  checkpoints.clear();
  arrows.clear();
  gates.clear();
  enemySources.clear();
  spawnPoints.clear();
  racerNames.clear();
  shownCheckpoint = nullptr;
  ghost_.reset();
  roadPhysics_.reset();
  levelMesh_.reset();
  levelMeshInScene_ = false;
  terrain_.reset();
  finishOrder.clear();
  nodeRing.clear();
}

// Null is ignored; the level deletes whatever it is given here when it releases its content.
void CPLevel::AddObject(CPGameObject *object) {
  if (object)
    objects_.push_back(object);
}

void CPLevel::AddRacer(CPRacer *racer) {
  if (racer)
    racers_.push_back(racer);
}

// A racer not in the list is ignored; otherwise it moves to removedRacers_, so it stops being
// ray-tested and counted but is still deleted at release.
void CPLevel::RemoveRacer(CPRacer *racer) {
  auto it = std::find(racers_.begin(), racers_.end(), racer);
  if (it == racers_.end())
    return;
  racers_.erase(it);
  removedRacers_.push_back(racer);
}

void CPLevel::SetPlayer(CPRacer *player) {
  // Setting the same player again must not delete it.
  if (player == player_)
    return;
  if (Live(player_))
    delete player_;
  player_ = player;
}

CPRacer *CPLevel::GetPlayer() const { return Live(player_); }

std::vector<CPGameObject *> CPLevel::SceneObjects() const {
  std::vector<CPGameObject *> objects;
  // The terrain is included only while visible, the level mesh only while in the scene, so the
  // list can be empty.
  if (CPGameObject *terrain = Live(terrain_.get()); terrain && terrain->IsVisible())
    objects.push_back(terrain);
  if (CPGameObject *mesh = Live(levelMesh_.get()); mesh && levelMeshInScene_)
    objects.push_back(mesh);
  return objects;
}

void CPLevel::BuildTree(const std::vector<CPGameObject *> &objects) {
  // Replaces any earlier tree; the objects are only referenced, not owned.
  tree_ = std::make_unique<CPLevelBranch>();
  tree_->Build(objects);
  tree_->Split(0);
}

bool CPLevel::LevelRayTest(CPRayQuery &query, bool withPlayer) {
  bool hit = false;
  // The tree is tested only when g_quadlevels is 0.
  if (g_quadlevels == 0 && tree_)
    hit = tree_->RayTest(query);

  // The loose objects are tested only for rays that pass near the player.
  CPRacer *player = GetPlayer();
  // With direction (1,0,0), length 20 and origin 0, the midpoint is (10,0) and half is 10: a
  // player at (25,5) passes all three bounds (15 ≤ 20, 5 ≤ 10, cross term 5 ≤ 10), but one at
  // (35,0) fails the first (25 > 20). With no player every object is tested.
  const CPVector3 &d = query.direction;
  const float half = query.length / 2;
  const CPVector3 m = query.origin + d * half;
  bool near = true;
  if (player) {
    const CPVector3 &p = player->GetPosition();
    near = std::fabs(m.x - p.x) <= std::fabs(d.x) * half + 10 &&
           std::fabs(m.y - p.y) <= std::fabs(d.y) * half + 10 &&
           std::fabs(d.y * (p.x - m.x) - (p.y - m.y) * d.x) <= 10 * (std::fabs(d.x) + std::fabs(d.y));
  }
  if (near) {
    if (withPlayer && player)
      hit = player->RayTest(query) || hit;
    for (std::size_t i = 0; i < objects_.size(); ++i)
      if (CPGameObject *object = Live(objects_[i]))
        hit = object->RayTest(query) || hit;
  }
  // The end point is written whether or not anything was hit, from the query's length at this
  // point.
  query.end = query.origin + d * query.length;
  return hit;
}

bool CPLevel::RayTest(CPRayQuery &query) { return LevelRayTest(query, false); }

bool CPLevel::RayTestWithPlayer(CPRayQuery &query) { return LevelRayTest(query, true); }

bool CPLevel::RayTestRacers(CPRayQuery &query) {
  // Stops at the first racer hit; the player is tried last, and removed racers never.
  for (std::size_t i = 0; i < racers_.size(); ++i)
    if (CPRacer *racer = Live(racers_[i]); racer && racer->RayTest(query))
      return true;
  CPRacer *player = GetPlayer();
  return player && player->RayTest(query);
}

void CPLevel::CheckIntersection(float x, float y, float radius) {
  // The player, then at most the first five listed racers; null entries are skipped below.
  std::vector<CPRacer *> racers{GetPlayer()};
  for (std::size_t i = 0; i < racers_.size() && i < 5; ++i)
    racers.push_back(Live(racers_[i]));
  for (CPRacer *racer : racers) {
    if (!racer || !racer->HasType(CPRacer::kMoonward))
      continue;
    const CPVector3 &at = racer->GetPosition();
    // Distance is measured in the xy plane only; height is ignored.
    if (std::hypot(at.x - x, at.y - y) > radius)
      continue;
    CPPhysicDataBase *physics = racer->GetPhysicData();
    if (!physics)
      continue;
    const CPVector3 velocity = physics->GetVelocity();
    const float speed = glm::length(velocity);
    // Near-zero speed gives a zero direction, so a resting racer gets no push and no division by
    // zero.
    const CPVector3 v = speed < 1e-6f ? CPVector3(0.0f) : velocity / speed;
    // A push of 72 against the motion: velocity (30,40,0) has speed 50, direction (0.6,0.8,0) and
    // impulse (-43.2,-57.6,0).
    physics->ApplyImpulse(-72.0f * v, at);
  }
}

// Takes ownership of all three, replacing and destroying the paths before.
void CPLevel::SetPaths(std::unique_ptr<CPSpline> centre, std::unique_ptr<CPSpline> left,
                       std::unique_ptr<CPSpline> right) {
  centrePath_ = std::move(centre);
  leftPath_ = std::move(left);
  rightPath_ = std::move(right);
}
