/*
 * Builds the physics description of a game object from 52-byte records (one header and any number
 * of shape records) and turns it into a simulator body when CreateBody is called. Each record is
 * read as 13 four-byte words, each taken as an integer or a float, and non-finite floats are read
 * as 0. Every object that holds a body is kept in a static set, so ForgetBodiesOf can drop bodies
 * whose simulator is going away without freeing them through it. While SyncOwner copies the body
 * to the owner, the syncing_ flag makes the setters leave the body alone.
 */
#include "race/CPPhysicData.h"

#include "Render/CPResourceManager.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/physics/PPhysics.h"
#include "world/CPGameObject.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace {

std::int32_t Word(const std::uint8_t *record, int i) {
  std::int32_t v;
  // memcpy copies bytes 4i to 4i+3 in native byte order and needs no alignment; i must be below 13
  // to stay inside a record.
  std::memcpy(&v, record + 4 * i, 4);
  return v;
}

float Float(const std::uint8_t *record, int i) {
  float v;
  std::memcpy(&v, record + 4 * i, 4);
  // A NaN or infinity in a file reaches the simulator as 0.
  return std::isfinite(v) ? v : 0.0f;
}

// Model files store rotations the other way round from ours.
CPQuaternion StoredRotation(const std::uint8_t *record) {
  // Words 7 to 9 are x, y and z, negated; word 10 is w, kept as it is.
  CPQuaternion q = cpm::Quaternion(-Float(record, 7), -Float(record, 8), -Float(record, 9), Float(record, 10));
  const float len = glm::length(q);
  // A near-zero quaternion, such as all four words 0, becomes the identity rotation.
  return len > 1e-6f ? q / len : cpm::QuaternionIdentity();
}

std::unordered_set<CPPhysicData *> &WithBodies() {
  static std::unordered_set<CPPhysicData *> all;
  return all;
}

} // namespace

CPPhysicData::CPPhysicData(BodyKind kind, float mass, CPGameObject *owner)
    : kind_(kind), mass_(DivideMass(mass)), owner_(owner) {}

CPPhysicData *CPPhysicData::FromHeader(const std::uint8_t (&header)[kRecordSize], CPGameObject *owner) {
  // A word 1 of 1 makes a rigid body; any other value makes an animated body.
  auto *data = new CPPhysicData(Word(header, 1) == 1 ? kRigid : kAnimated, Float(header, 12), owner);
  data->collisionId_ = Word(header, 2);
  // Out-of-range ids and materials are logged and replaced with 0, so the values passed to the
  // simulator are always inside its tables.
  if (data->collisionId_ < 0 || data->collisionId_ >= PSimulator::kCollisionIds) {
    GetLog().Print(0, "Physics record: collision id %d out of range, 0 used\n", data->collisionId_);
    data->collisionId_ = 0;
  }
  data->material_ = Word(header, 3);
  if (data->material_ < 0 || data->material_ >= PSimulator::kMaterials) {
    GetLog().Print(0, "Physics record: material %d out of range, 0 used\n", data->material_);
    data->material_ = 0;
  }
  return data;
}

void CPPhysicData::InstallFactory() {
  CPResourceManager::SetPhysicsFactory(
      [](CPGameObject *object, const CPPhysicsHeader &header,
         const std::vector<CPShapeRecord> &shapes) -> std::unique_ptr<CPPhysicDataBase> {
        std::uint8_t record[kRecordSize];
        // The header and then each shape record are copied byte for byte into one buffer of record
        // size. Shapes of unknown kinds are skipped because the result of AddShapeRecord is not
        // checked.
        std::memcpy(record, header.value.data(), kRecordSize);
        std::unique_ptr<CPPhysicData> data(FromHeader(record, object));
        for (const CPShapeRecord &shape : shapes) {
          std::memcpy(record, &shape, kRecordSize);
          data->AddShapeRecord(record);
        }
        return data;
      });
}

CPPhysicData::~CPPhysicData() { DestroyBody(); }

float CPPhysicData::DivideMass(float mass) {
  if (!std::isfinite(mass))
    return 0.0f;
  // A mass of 1000 with weight_div 10 gives 100; with weight_div 0 it stays 1000.
  return g_weight_div > 0 ? mass / static_cast<float>(g_weight_div) : mass;
}

bool CPPhysicData::AddShapeRecord(const std::uint8_t (&record)[kRecordSize]) {
  // Word 0 is the kind, floats 1 to 3 the sizes, 4 to 6 the position, 7 to 10 the rotation, 11 the
  // capsule diameter and 12 the mass.
  const int kind = Word(record, 0);
  const float f1 = Float(record, 1), f2 = Float(record, 2), f3 = Float(record, 3);
  const CPVector3 at(Float(record, 4), Float(record, 5), Float(record, 6));
  if (kind == 0) {
    // The record places a box by the centre of its bottom face; f2 is its height.
    AddBox(at + CPVector3(0, 0, f2 * 0.5f), StoredRotation(record), CPVector3(f1, f3, f2), Float(record, 12));
    return true;
  }
  if (kind == 1) {
    AddCapsule(at, StoredRotation(record), Float(record, 11), f2, Float(record, 12));
    return true;
  }
  return false;
}

void CPPhysicData::AddBox(const CPVector3 &centre, const CPQuaternion &rotation, const CPVector3 &size, float mass) {
  shapes_.push_back(Shape{0, centre, rotation, size, DivideMass(mass)});
}

void CPPhysicData::AddCapsule(const CPVector3 &centre, const CPQuaternion &rotation, float diameter, float height,
                              float mass) {
  // A capsule keeps its diameter in size.x and its height in size.y.
  shapes_.push_back(Shape{1, centre, rotation, CPVector3(diameter, height, 0.0f), DivideMass(mass)});
}

PRigidBody *CPPhysicData::GetRigidBody() const {
  return body_ && body_->IsRigid() ? static_cast<PRigidBody *>(body_) : nullptr;
}

bool CPPhysicData::CreateBody(PSimulator &simulator) {
  // A second call keeps the existing body and reports success.
  if (body_)
    return true;
  PRigidBody *rigid = nullptr;
  if (kind_ == kRigid) {
    rigid = simulator.CreateRigidBody();
    body_ = rigid;
  } else {
    body_ = simulator.CreateAnimatedBody();
  }
  if (!body_)
    return false;
  simulator_ = &simulator;
  // Registered before any shape is added, so ForgetBodiesOf finds the body even when a shape
  // fails.
  WithBodies().insert(this);
  for (const Shape &s : shapes_) {
    bool added = s.kind == 0 ? body_->AddBox(s.size, s.position, s.rotation, material_)
                             : body_->AddCapsule(s.size.x * 0.5f, s.size.y, s.position, s.rotation, material_);
    // If a shape fails, the remaining shapes are skipped, but the body is kept and true is still
    // returned.
    if (!added)
      break;
  }
  body_->SetCollisionID(collisionId_);
  body_->SetUserData(this);
  if (rigid) {
    // The body's own mass is used if positive; otherwise the shape masses are summed, so 0 with
    // shapes of 2 and 3 gives 5. If the total is still 0, the mass is 1.
    float mass = mass_;
    if (mass <= 0.0f)
      for (const Shape &s : shapes_)
        mass += s.mass;
    rigid->SetMass(mass > 0.0f ? mass : 1.0f);
  }
  // Without an owner, the body keeps the placement the simulator gave it.
  if (owner_) {
    const CPMatrix &world = owner_->GetWorldTransform();
    body_->SetPosition(cpm::GetTranslation(world));
    body_->SetRotation(cpm::QuaternionFromMatrix(world));
  }
  return true;
}

void CPPhysicData::DestroyBody() {
  // The body is freed only through the simulator that made it.
  if (body_ && simulator_)
    simulator_->FreeBody(body_);
  ForgetBody();
}

void CPPhysicData::ForgetBody() {
  body_ = nullptr;
  simulator_ = nullptr;
  WithBodies().erase(this);
}

void CPPhysicData::ForgetBodiesOf(const PSimulator *simulator) {
  // The matching objects are collected first because ForgetBody erases from the set that is being
  // walked.
  std::vector<CPPhysicData *> gone;
  for (CPPhysicData *d : WithBodies())
    if (d->simulator_ == simulator)
      gone.push_back(d);
  for (CPPhysicData *d : gone)
    d->ForgetBody();
}

void CPPhysicData::SyncOwner() {
  if (!body_ || !owner_)
    return;
  // Movable returns null while this flag is set, so any body setter reached during these two calls
  // leaves the body as it is.
  syncing_ = true;
  owner_->SetPosition(body_->GetPosition());
  owner_->SetRotation(body_->GetRotation());
  syncing_ = false;
}

bool CPPhysicData::HasRigidBody() const { return kind_ == kRigid; }

bool CPPhysicData::HasAnimatedBody() const { return kind_ == kAnimated; }

PBody *CPPhysicData::Movable(bool rigid) const {
  // The body's kind must match the kind asked for: rigid setters never move an animated body, and
  // animated setters never move a rigid one.
  return !syncing_ && body_ && body_->IsRigid() == rigid ? body_ : nullptr;
}

void CPPhysicData::SetAnimatedBodyPosition(const CPVector3 &position) {
  if (PBody *b = Movable(false))
    b->SetPosition(position);
}

void CPPhysicData::SetRigidBodyPosition(const CPVector3 &position) {
  if (PBody *b = Movable(true))
    b->SetPosition(position);
}

void CPPhysicData::SetAnimatedBodyRotation(const CPQuaternion &rotation) {
  if (PBody *b = Movable(false))
    b->SetRotation(rotation);
}

void CPPhysicData::SetRigidBodyRotation(const CPQuaternion &rotation) {
  if (PBody *b = Movable(true))
    b->SetRotation(rotation);
}

CPVector3 CPPhysicData::GetVelocity() const {
  const PRigidBody *rigid = GetRigidBody();
  return rigid ? rigid->GetVelocity() : CPVector3(0.0f);
}

void CPPhysicData::ApplyImpulse(const CPVector3 &impulse, const CPVector3 &at) {
  if (PRigidBody *rigid = GetRigidBody())
    rigid->ApplyImpulse(impulse, at);
}
