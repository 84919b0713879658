#pragma once

#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"
#include "world/CPMath.h"

#include <functional>
#include <memory>
#include <vector>

class CPCar;
class CPGameObject;
class CPPhysicData;
class PSimulator;
struct PContact;
struct PSimulatorSizes;

// The physics of the race: the kit's simulator, its collision table and
// materials, and the cars. It steps at a fixed rate whatever the frame rate:
// frame times accumulate, whole steps are taken and the remainder waits for
// the next frame, so the same frame times always give the same race.
class CPPhysicWorld : public CPTaskBase {
public:
  static constexpr int kPriority = 400;
  static constexpr double kStep = 0.01;
  // A longer frame (a load, a debugger stop) counts as this much.
  static constexpr double kMaxFrame = 0.25;

  CPPhysicWorld();
  ~CPPhysicWorld() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPPhysicWorld); }
  std::string GetTypeName() const override { return "CPPhysicWorld"; }
  int GetType() const override { return 400; }
  void Update() override;

  // The live physics world, if any.
  static CPPhysicWorld *Instance() { return instance_; }
  static PSimulatorSizes GameSizes();

  // A fresh simulator: every body of the old one is dropped, cars included.
  void Init();
  PSimulator &GetSimulator() { return *simulator_; }

  // Animated bodies for every physics data in the tree (level geometry).
  int AddStatic(CPGameObject *tree);
  // The ground under everything: a fixed slab under the object's own box,
  // its top level with the box's top, kept in the object's physics data.
  bool SetGround(CPGameObject *ground);
  static constexpr float kGroundDepth = 1.0f;
  // The racer's rigid body; false without rigid physics data or when the kit
  // has no room left.
  bool AddBody(CPGameObject *racer);
  void RemoveBody(CPGameObject *object);
  // The racer's car, read from the model's description and set up on the
  // racer's body; the racer owns it.
  CPCar *CreateCar(CPGameObject *racer, bool isPlayer);
  // Steps the racer's car with the world from now on; a car made here is
  // the player's when isPlayer is set.
  bool AddCar(CPGameObject *racer, bool withBody = true, bool withCar = true, bool isPlayer = false);
  void RemoveCar(CPGameObject *racer);
  std::vector<CPCar *> Cars() const;

  // Takes the frame's time: fixed steps, then cars' per-frame work and the
  // bodies' placements handed back to their objects.
  void Advance(double frameSeconds);
  std::uint64_t GetStepCount() const { return steps_; }
  double GetRemainder() const { return accumulator_; }

  // The height of the first surface below (x, y, from); `fallback` if none.
  float GroundHeight(float x, float y, float fallback, float from = 1000.0f) const;

  // Nitro is only used up while the race runs.
  void SetLevelStarted(bool started) { levelStarted_ = started; }
  bool IsLevelStarted() const { return levelStarted_; }

  // Hears every contact the collision table reports (sparks, sounds).
  void SetContactListener(std::function<void(const PContact &)> listener) { listener_ = std::move(listener); }

private:
  void DropSimulator();
  // The level's side of a frame: the player's speed stored, fallen and
  // overturned racers put back on the road.
  void UpdateRacers(float frameSeconds);
  // Sparks where a car scrapes along something or hits it hard.
  void Sparks(const PContact &contact);

  static CPPhysicWorld *instance_;
  std::unique_ptr<PSimulator> simulator_;
  std::vector<CPSmartPointer<CPPhysicData>> bodies_;
  std::vector<CPSmartPointer<CPCar>> cars_;
  std::function<void(const PContact &)> listener_;
  double accumulator_ = 0.0;
  std::uint64_t steps_ = 0;
  bool levelStarted_ = false;
  double nextScrape_ = 0.0, nextSlam_ = 0.0;
};
