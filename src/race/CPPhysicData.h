#pragma once

#include "core/CPManagedObject.h"
#include "world/CPMath.h"
#include "world/CPPhysicDataBase.h"

#include <cstdint>
#include <vector>

class CPGameObject;
class PSimulator;
class PBody;
class PRigidBody;

// The physics part of a game object: the shapes and mass read from a model's
// physics records, and the kit body built from them once the object joins the
// physics world. Masses are divided by the weight_div setting on the way in.
class CPPhysicData : public CPManagedObject, public CPPhysicDataBase {
public:
  enum BodyKind { kAnimated = 0, kRigid = 1 };
  static constexpr std::size_t kRecordSize = 52;

  struct Shape {
    int kind = 0; // 0 box, 1 capsule
    CPVector3 position{0.0f};
    CPQuaternion rotation = cpm::QuaternionIdentity();
    CPVector3 size{1.0f}; // full extents; a capsule: diameter, height, unused
    float mass = 0.0f;
  };

  CPPhysicData(BodyKind kind, float mass, CPGameObject *owner);
  // From the physics header of a model node: word 1 the body kind (1 rigid),
  // word 2 the collision id, word 3 the material, float 12 the mass.
  static CPPhysicData *FromHeader(const std::uint8_t (&header)[kRecordSize], CPGameObject *owner);
  // Makes the resource manager give physics nodes of loaded models their
  // physics data (header and shape records).
  static void InstallFactory();
  ~CPPhysicData() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPPhysicData); }
  std::string GetTypeName() const override { return "CPPhysicData"; }

  // A shape record of a model file: kind 0 adds a box, kind 1 the capsule
  // primitive; other kinds are ignored (false).
  bool AddShapeRecord(const std::uint8_t (&record)[kRecordSize]);
  void AddBox(const CPVector3 &centre, const CPQuaternion &rotation, const CPVector3 &size, float mass);
  void AddCapsule(const CPVector3 &centre, const CPQuaternion &rotation, float diameter, float height, float mass);
  const std::vector<Shape> &GetShapes() const { return shapes_; }

  // A mass as it reaches the kit: divided by weight_div, where a setting of 0
  // or below means no division.
  static float DivideMass(float mass);

  BodyKind GetKind() const { return kind_; }
  float GetMass() const { return mass_; }
  int GetCollisionID() const { return collisionId_; }
  void SetCollisionID(int id) { collisionId_ = id; }
  int GetMaterial() const { return material_; }
  CPGameObject *GetOwner() const { return owner_; }
  void SetOwner(CPGameObject *owner) { owner_ = owner; }

  // Builds the kit body at the owner's world placement; false when the kit
  // refuses (its capacity is spent), and the object then goes without.
  bool CreateBody(PSimulator &simulator);
  // Frees the body; ForgetBody drops it when the simulator is already gone.
  void DestroyBody();
  void ForgetBody();
  // Every body of that simulator is dropped before the simulator goes.
  static void ForgetBodiesOf(const PSimulator *simulator);
  PBody *GetBody() const { return body_; }
  PRigidBody *GetRigidBody() const;

  // Copies the body's placement to the owner without pushing it back.
  void SyncOwner();

  bool HasRigidBody() const override;
  bool HasAnimatedBody() const override;
  void SetAnimatedBodyPosition(const CPVector3 &position) override;
  void SetRigidBodyPosition(const CPVector3 &position) override;
  void SetAnimatedBodyRotation(const CPQuaternion &rotation) override;
  void SetRigidBodyRotation(const CPQuaternion &rotation) override;
  CPVector3 GetVelocity() const override;
  void ApplyImpulse(const CPVector3 &impulse, const CPVector3 &at) override;

private:
  // The body of that kind, unless this is the body's own placement coming back.
  PBody *Movable(bool rigid) const;

  BodyKind kind_;
  float mass_;
  int collisionId_ = 0;
  int material_ = 0;
  CPGameObject *owner_;
  std::vector<Shape> shapes_;
  PSimulator *simulator_ = nullptr;
  PBody *body_ = nullptr;
  bool syncing_ = false;
};
