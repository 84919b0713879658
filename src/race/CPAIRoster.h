#pragma once

#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"
#include "world/CPGameObject.h"
#include "world/CPMath.h"

#include <memory>
#include <vector>

class CPCar;
class CPSpline;
struct CPPathNode;

// One AI driver: the racer it drives, its three lanes, the frame's request
// from the race, and its own judgement of throttle and steering.
class AI_Vehicle : public CPManagedObject {
public:
  enum Lane { kCentre = 0, kRight = 1, kLeft = 2 };
  static constexpr float kLookAhead = 30.0f;

  explicit AI_Vehicle(double createdAt = 0.0) : created(createdAt) {}
  std::uint32_t GetMemorySize() const override { return sizeof(AI_Vehicle); }
  std::string GetTypeName() const override { return "AI_Vehicle"; }

  void SetPath(int lane, const CPSpline *path, const CPPathNode *first);
  void Drive(CPGameObject *racer, const CPVector3 &direction, float steer, CPGameObject *target, float p1, float p2);
  void Clear();

  // Looks at the road and the cars around, then sets the car's controls.
  // `others` are the racers to keep clear of.
  void Think(float dt, const std::vector<CPGameObject *> &others);

  CPGameObject *GetRacer() const { return racer_.Get(); }
  int GetLane() const { return lane_; }
  const CPPathNode *GetCursor() const { return cursor_; }
  float GetTargetSpeed() const { return targetSpeed_; }
  const CPSpline *GetPath(int lane) const { return lanes_[lane]; }

  // The frame's request, as the race hands it over.
  CPVector3 position{0.0f};
  float speed = 0.0f;
  CPVector3 direction{0.0f};
  float steer = 0.0f;
  float param1 = 0.0f, param2 = 0.0f;
  bool reversed = false;
  float lookAhead = kLookAhead;
  double created = 0.0;

private:
  const CPPathNode *Step(const CPPathNode *n) const;
  float SpeedFor(const CPPathNode *from, float speedNow) const;
  void ChooseLane(const std::vector<CPGameObject *> &others, const CPVector3 &pos, const CPVector3 &fwd, float dt,
                  float &throttleCap);

  const CPSpline *lanes_[3] = {};
  const CPPathNode *firstNodes_[3] = {};
  CPSmartPointer<CPGameObject> racer_;
  CPSmartPointer<CPGameObject> target_;
  int lane_ = kCentre;
  const CPPathNode *cursor_ = nullptr;
  float targetSpeed_ = 0.0f;
  int stuckCount_ = 0;
  float stuckTime_ = 0.0f, reverseTime_ = 0.0f, overTime_ = 0.0f, offRoadTime_ = 0.0f, laneHold_ = 0.0f;
};

// The AI drivers: five fixed slots and one more per transport, driven once a
// frame before the physics steps.
class CPAIRoster : public CPTaskBase {
public:
  static constexpr int kPriority = 100;
  static constexpr int kFixedSlots = 5;

  CPAIRoster();
  ~CPAIRoster() override;
  std::uint32_t GetMemorySize() const override { return sizeof(CPAIRoster); }
  std::string GetTypeName() const override { return "CPAIRoster"; }
  int GetType() const override { return 100; }
  void Update() override;

  static CPAIRoster *Instance() { return instance_; }

  // Drops every driver; then 5 + transports fresh ones.
  void Clear();
  void Create(int transports, double now = 0.0);
  int GetTransportCount() const { return transports_; }
  void SetExtraSlotsActive(bool on) { extraActive_ = on; }
  bool AreExtraSlotsActive() const { return extraActive_; }

  // Indexes above 4 address the transport slots.
  void SetPath(int index, int lane, const CPSpline *path, const CPPathNode *first);
  void Drive(int index, CPGameObject *racer, const CPVector3 &direction, float steer, CPGameObject *target, float p1,
             float p2);
  AI_Vehicle *GetDriver(int index) const;
  std::size_t GetDriverCount() const { return drivers_.size(); }

  // Cars that are not the roster's own but must be avoided (the player).
  void SetOthers(std::vector<CPGameObject *> others) { others_ = std::move(others); }
  void Think(float dt);

private:
  static CPAIRoster *instance_;
  std::vector<std::unique_ptr<AI_Vehicle>> drivers_;
  std::vector<CPGameObject *> others_;
  int transports_ = 0;
  bool extraActive_ = false;
};
