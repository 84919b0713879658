#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The rigid-body kit the race world runs on: rigid bodies, rigid particles and
// animated (moved-by-hand) bodies made of boxes, line sensors, a collision
// table with per-pair responses and a callback, materials, and one fixed step
// per Advance. The world is z-up. Every capacity below is a hard limit: a
// creation past it fails, returns null and is written to the log.
struct PSimulatorSizes {
  int rigidBodiesCount = 500;
  int animatedBodiesCount = 1000;
  int rigidParticleCount = 500;
  int controllersCount = 50;
  int overlappedPairsCount = 1500;
  int geometriesCount = 5000;
  int constraintsCount = 150;
  int constraintSetsCount = 150;
  int constraintBufferSize = 10;
  int sensorsCount = 1000;
  int terrainNodesStartCount = 200;
  int terrainNodesGrowByCount = -1;
};

enum class PCapacity { RigidBodies, AnimatedBodies, RigidParticles, Controllers, Geometries, Sensors, OverlappedPairs };

// Bit 1: the pair is pushed apart; bit 2: the collision callback hears of it.
enum PCollisionResponse { kResponseIgnore = 0, kResponseImpulse = 1, kResponseCallback = 2, kResponseImpulseCallback = 3 };

class PSimulator;
class PBody;
class PRigidBody;

// A line fixed to a rigid body, tested against the world before each step.
class PSensor {
public:
  glm::vec3 GetLineStart() const { return start_; }
  glm::vec3 GetLineVector() const { return line_; }
  // How far the line reaches past the first thing it meets; 0 without contact.
  float GetDetectDepth() const { return depth_; }
  glm::vec3 GetDetectNormal() const { return normal_; }
  glm::vec3 GetDetectContactPoint() const { return point_; }
  PBody *GetDetectBody() const { return hitBody_; }

private:
  friend class PSimulator;
  friend class PRigidBody;
  glm::vec3 start_{0.0f}, line_{0.0f};
  float depth_ = 0.0f;
  glm::vec3 normal_{0.0f}, point_{0.0f};
  PBody *hitBody_ = nullptr;
};

class PBody {
public:
  virtual ~PBody();

  bool IsRigid() const { return rigid_; }
  glm::vec3 GetPosition() const;
  glm::quat GetRotation() const;
  // False (and logged) for non-finite input; the body stays where it was.
  bool SetPosition(const glm::vec3 &p);
  bool SetRotation(const glm::quat &q);

  // A box of full extents `size`, centred at `position` in body space. False
  // when the geometry capacity is spent or the size is not positive.
  bool AddBox(const glm::vec3 &size, const glm::vec3 &position = glm::vec3(0.0f),
              const glm::quat &rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), int material = 0);
  // A capsule along the body's z axis: a cylinder of that radius and height
  // between two half spheres.
  bool AddCapsule(float radius, float height, const glm::vec3 &position = glm::vec3(0.0f),
                  const glm::quat &rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), int material = 0);
  int GetGeometryCount() const { return geometryCount_; }

  // Index into the collision table, 0..kCollisionIds-1.
  bool SetCollisionID(int id);
  int GetCollisionID() const { return collisionId_; }

  void SetUserData(void *data) { userData_ = data; }
  void *GetUserData() const { return userData_; }

protected:
  friend class PSimulator;
  PBody(PSimulator *simulator, bool rigid);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  PSimulator *simulator_;
  bool rigid_;
  int geometryCount_ = 0;
  int collisionId_ = 0;
  void *userData_ = nullptr;
};

class PRigidBody : public PBody {
public:
  // Called once per step, before the step, with the step's duration: the
  // place to read sensors and set this step's force and torque.
  using Controller = std::function<void(PRigidBody &, float)>;

  bool IsParticle() const { return particle_; }

  // Mass in kilograms; the inertia follows from the boxes unless set after.
  bool SetMass(float mass);
  float GetMass() const;
  bool SetInertiaTensor(const glm::vec3 &diagonal);

  glm::vec3 GetVelocity() const;
  bool SetVelocity(const glm::vec3 &v);
  glm::vec3 GetAngularVelocity() const;
  bool SetAngularVelocity(const glm::vec3 &w);
  glm::vec3 GetVelocityAtPoint(const glm::vec3 &worldPoint) const;

  // Force and torque act on every step until changed.
  bool SetForce(const glm::vec3 &f);
  bool SetTorque(const glm::vec3 &t);
  glm::vec3 GetForce() const { return force_; }
  glm::vec3 GetTorque() const { return torque_; }
  bool ApplyImpulse(const glm::vec3 &impulse, const glm::vec3 &worldPoint);
  bool ApplyTwist(const glm::vec3 &angularImpulse);

  // Null when the sensor capacity is spent.
  PSensor *AddSensor(const glm::vec3 &start, const glm::vec3 &line);
  const std::vector<std::unique_ptr<PSensor>> &GetSensors() const { return sensors_; }
  // False when the controller capacity is spent; an empty function removes it.
  bool SetController(Controller controller);
  bool HasController() const { return static_cast<bool>(controller_); }

  void GravityEnable(bool on);

private:
  friend class PSimulator;
  PRigidBody(PSimulator *simulator, bool particle);
  bool particle_;
  glm::vec3 force_{0.0f}, torque_{0.0f};
  std::vector<std::unique_ptr<PSensor>> sensors_;
  Controller controller_;
};

class PAnimatedBody : public PBody {
private:
  friend class PSimulator;
  explicit PAnimatedBody(PSimulator *simulator) : PBody(simulator, false) {}
};

struct PContact {
  PBody *bodyA = nullptr;
  PBody *bodyB = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f}; // from B towards A
  float impulse = 0.0f;
  int materialA = 0, materialB = 0;
};

struct PRayHit {
  PBody *body = nullptr;
  glm::vec3 point{0.0f}, normal{0.0f};
  float fraction = 1.0f;
};

class PSimulator {
public:
  static constexpr int kCollisionIds = 64;
  static constexpr int kMaterials = 256;

  explicit PSimulator(const PSimulatorSizes &sizes, const glm::vec3 &gravity = glm::vec3(0.0f, 0.0f, -9.8f));
  ~PSimulator();
  PSimulator(const PSimulator &) = delete;
  PSimulator &operator=(const PSimulator &) = delete;

  const PSimulatorSizes &GetSizes() const { return sizes_; }
  int GetCapacity(PCapacity what) const;
  int GetCount(PCapacity what) const;

  PRigidBody *CreateRigidBody();
  // A rigid body that does not rotate.
  PRigidBody *CreateRigidParticle();
  PAnimatedBody *CreateAnimatedBody();
  void FreeBody(PBody *body);

  bool SetMaterial(int index, float friction, float restitution);
  float GetMaterialFriction(int index) const;
  float GetMaterialRestitution(int index) const;

  // Pairs respond with impulse until told otherwise.
  bool SetCollisionResponse(int idA, int idB, PCollisionResponse response);
  PCollisionResponse GetCollisionResponse(int idA, int idB) const;
  void SetCollisionCallback(std::function<void(const PContact &)> callback);

  glm::vec3 GetGravity() const;
  bool SetGravity(const glm::vec3 &g);

  // One step of dt seconds: sensors, controllers, forces, integration, then
  // the collision callback for every touching pair whose response asks.
  bool Advance(float dt);
  std::uint64_t GetStepCount() const { return steps_; }

  // The nearest body the segment from..to meets, skipping `ignore`, and
  // every rigid body when only animated ones are asked for.
  bool RayCast(const glm::vec3 &from, const glm::vec3 &to, PRayHit &hit, const PBody *ignore = nullptr,
               bool animatedOnly = false) const;

private:
  friend class PBody;
  friend class PRigidBody;
  struct Impl;
  template <class Body, class... Args> Body *Make(PCapacity what, Args... args);
  bool Reserve(PCapacity what, int n = 1);
  void Return(PCapacity what, int n = 1);
  void UpdateSensors();
  void ReportContacts();

  PSimulatorSizes sizes_;
  std::unique_ptr<Impl> impl_;
  std::uint64_t steps_ = 0;
  int counts_[7] = {};
  bool pairsOverReported_ = false;
};
