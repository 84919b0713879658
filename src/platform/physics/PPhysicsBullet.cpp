// The kit on Bullet. Bodies are compound shapes of boxes; sensors are ray
// casts made before each step; the collision table sits in the dispatcher, so
// ignored pairs never meet and callback-only pairs touch without pushing.
#include "platform/physics/PPhysics.h"

#include "core/CPLog.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

namespace {

// Vectors map field for field. The quaternion overloads reorder the fields, because glm::quat is
// built as (w, x, y, z) while btQuaternion takes (x, y, z, w).
btVector3 ToBt(const glm::vec3 &v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 FromBt(const btVector3 &v) { return glm::vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const glm::quat &q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::quat FromBt(const btQuaternion &q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// Every public setter runs its input through these first, so NaN or infinity is refused before it
// reaches a Bullet object.
bool Finite(const glm::vec3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat &q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Logs the refused vector under the caller's name, so a refusal shows in the log even when the
// caller ignores the false return.
bool CheckFinite(const char *what, const glm::vec3 &v) {
  if (Finite(v))
    return true;
  GetLog().Print(0, "Physics: %s refused a non-finite value (%g, %g, %g)\n", what, v.x, v.y, v.z);
  return false;
}

// Names a capacity for the out-of-capacity log line. "?" is returned only for a value outside the
// enum.
const char *CapacityName(PCapacity what) {
  switch (what) {
  case PCapacity::RigidBodies: return "rigid bodies";
  case PCapacity::AnimatedBodies: return "animated bodies";
  case PCapacity::RigidParticles: return "rigid particles";
  case PCapacity::Controllers: return "controllers";
  case PCapacity::Geometries: return "geometries";
  case PCapacity::Sensors: return "sensors";
  case PCapacity::OverlappedPairs: return "overlapped pairs";
  }
  return "?";
}

// The PBody constructor sets the user pointer to the owning PBody, so this is null only for
// collision objects not made through PSimulator. Callers treat null as "no body".
PBody *BodyOf(const btCollisionObject *o) { return static_cast<PBody *>(o->getUserPointer()); }

} // namespace

// `shape` is the compound that holds each added shape as a child, and `shapes` owns those
// children, since the compound is handed raw pointers. `material` is the first shape's material
// and sets the whole body's friction and restitution. `mass` is kept so that adding a shape can
// recompute inertia.
struct PBody::Impl {
  btCompoundShape shape{false};
  std::vector<std::unique_ptr<btConvexInternalShape>> shapes;
  std::unique_ptr<btRigidBody> body;
  int material = 0;
  float mass = 0.0f;

  static bool AddShape(PBody &body, std::unique_ptr<btConvexInternalShape> shape, const glm::vec3 &position,
                       const glm::quat &rotation, int material);
};

// Brings the collision table into Bullet's narrow phase. needsCollision drops ignored pairs before
// any contact is made, and needsResponse keeps callback-only pairs out of the solver. Example: an
// entry of 2 passes needsCollision (2 != 0) but fails needsResponse (2 & 1 == 0), so the bodies
// overlap without pushing while their manifold still exists for ReportContacts.
class PTableDispatcher : public btCollisionDispatcher {
public:
  PTableDispatcher(btCollisionConfiguration *config, const int (*table)[PSimulator::kCollisionIds])
      : btCollisionDispatcher(config), table_(table) {}

  bool needsCollision(const btCollisionObject *a, const btCollisionObject *b) override {
    return btCollisionDispatcher::needsCollision(a, b) && Response(a, b) != kResponseIgnore;
  }
  bool needsResponse(const btCollisionObject *a, const btCollisionObject *b) override {
    return btCollisionDispatcher::needsResponse(a, b) && (Response(a, b) & kResponseImpulse);
  }
  int Response(const btCollisionObject *a, const btCollisionObject *b) const {
    const PBody *pa = BodyOf(a), *pb = BodyOf(b);
    // Objects without a PBody behind them get the response every table entry starts with.
    if (!pa || !pb)
      return kResponseImpulse;
    // SetCollisionResponse keeps the table symmetric, so the order of a and b does not matter.
    return table_[pa->GetCollisionID()][pb->GetCollisionID()];
  }

private:
  // Points at the first row of PSimulator::Impl::table. That table is declared before the
  // dispatcher in the same Impl, so it is built before the dispatcher and destroyed after it.
  const int (*table_)[PSimulator::kCollisionIds];
};

// Member order matters here. The dispatcher needs the table and config built before it. The world
// takes pointers to the dispatcher, broadphase, solver and config, all declared above it, so they
// exist for its whole life. `bodies` lists every live body in creation order; FreeBody and the
// destructor delete bodies from this list.
struct PSimulator::Impl {
  int table[kCollisionIds][kCollisionIds];
  float friction[kMaterials];
  float restitution[kMaterials];
  btDefaultCollisionConfiguration config;
  PTableDispatcher dispatcher{&config, table};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::function<void(const PContact &)> callback;
  std::vector<PBody *> bodies;
};

// --- bodies ---------------------------------------------------------------

PBody::PBody(PSimulator *simulator, bool rigid) : impl_(std::make_unique<Impl>()), simulator_(simulator), rigid_(rigid) {
  // Rigid bodies start at 1 kg with inertia 0.4 on each axis, so they are dynamic before any
  // SetMass. Animated bodies get mass 0, which Bullet treats as a static object until MoveBody
  // turns it kinematic. The shape is the still-empty compound, which AddBox and AddCapsule fill.
  const float mass = rigid ? 1.0f : 0.0f;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &impl_->shape, rigid ? btVector3(0.4f, 0.4f, 0.4f) : btVector3(0, 0, 0));
  impl_->body = std::make_unique<btRigidBody>(info);
  // BodyOf, the dispatcher and ray casts all map Bullet objects back to this PBody through this
  // pointer.
  impl_->body->setUserPointer(this);
  impl_->mass = mass;
}

PBody::~PBody() = default;

glm::vec3 PBody::GetPosition() const { return FromBt(impl_->body->getWorldTransform().getOrigin()); }

glm::quat PBody::GetRotation() const { return FromBt(impl_->body->getWorldTransform().getRotation()); }

namespace {

// Applies a new world transform. `stepped` is true once Advance has run at least once.
void MoveBody(btDiscreteDynamicsWorld &world, btRigidBody &body, const btTransform &t, bool rigid, bool stepped) {
  if (rigid) {
    // A rigid body's world transform is its centre-of-mass frame, because shape offsets live
    // inside the compound. activate(true) wakes the body so the move takes effect in the next
    // step.
    body.setCenterOfMassTransform(t);
    body.activate(true);
  } else {
    // Level geometry is placed before the first step and stays static; a body
    // moved while the world runs becomes kinematic so what it pushes reacts.
    if (stepped && !body.isKinematicObject()) {
      // The flags are changed while the body is out of the world and then re-added, so the world
      // registers it again with its new flags. DISABLE_DEACTIVATION keeps it from sleeping between
      // moves. The switch happens once, because afterwards isKinematicObject() is true.
      world.removeRigidBody(&body);
      body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(&body);
    }
    body.setWorldTransform(t);
    if (!body.isKinematicObject())
      body.setInterpolationWorldTransform(t);
  }
  // The world does not refresh all bounds each step, so a moved body's bounds are refreshed here;
  // otherwise the broadphase would keep testing the body at its old place.
  world.updateSingleAabb(&body);
}

} // namespace

// Keeps the current rotation and changes only the origin.
bool PBody::SetPosition(const glm::vec3 &p) {
  if (!CheckFinite("SetPosition", p))
    return false;
  btTransform t = impl_->body->getWorldTransform();
  t.setOrigin(ToBt(p));
  // steps_ > 0 tells MoveBody whether the world has already run, which decides whether an animated
  // body becomes kinematic.
  MoveBody(simulator_->impl_->world, *impl_->body, t, rigid_, simulator_->steps_ > 0);
  return true;
}

bool PBody::SetRotation(const glm::quat &q) {
  // Any quaternion that is not too short is scaled to unit length: w = 2 with x = y = z = 0 has
  // length 2 and becomes the identity. Lengths under 1e-6 have no direction and are refused.
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!Finite(q) || len < 1e-6f) {
    GetLog().Print(0, "Physics: SetRotation refused the rotation (%g, %g, %g, %g)\n", q.x, q.y, q.z, q.w);
    return false;
  }
  btTransform t = impl_->body->getWorldTransform();
  t.setRotation(ToBt(q) / len);
  MoveBody(simulator_->impl_->world, *impl_->body, t, rigid_, simulator_->steps_ > 0);
  return true;
}

// Sizes that are not positive are rejected before anything is reserved, so a refused box costs no
// geometry capacity.
bool PBody::AddBox(const glm::vec3 &size, const glm::vec3 &position, const glm::quat &rotation, int material) {
  if (!Finite(size) || !Finite(position) || !Finite(rotation) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
    GetLog().Print(0, "Physics: refused a box of size (%g, %g, %g)\n", size.x, size.y, size.z);
    return false;
  }
  // Bullet boxes take half extents: a size of (2, 4, 1) becomes half extents (1, 2, 0.5).
  return Impl::AddShape(*this, std::make_unique<btBoxShape>(ToBt(size * 0.5f)), position, rotation, material);
}

// A height of 0 is allowed and gives a sphere. The full length along z is height + 2 * radius, so
// radius 0.5 and height 1 span 2.
bool PBody::AddCapsule(float radius, float height, const glm::vec3 &position, const glm::quat &rotation, int material) {
  if (!std::isfinite(radius) || !std::isfinite(height) || radius <= 0 || height < 0 || !Finite(position) ||
      !Finite(rotation)) {
    GetLog().Print(0, "Physics: refused a capsule of radius %g and height %g\n", radius, height);
    return false;
  }
  return Impl::AddShape(*this, std::make_unique<btCapsuleShapeZ>(radius, height), position, rotation, material);
}

// Work shared by AddBox and AddCapsule. It reserves one geometry, adds the shape as a compound
// child at its body-space pose, picks the shape Bullet collides with, takes the body's material
// from its first shape, and recomputes mass properties for rigid bodies. If it returns false at
// the reserve, the unique_ptr frees `shape`.
bool PBody::Impl::AddShape(PBody &body, std::unique_ptr<btConvexInternalShape> shape, const glm::vec3 &position,
                           const glm::quat &rotation, int material) {
  // An out-of-range material is replaced by 0 rather than refused, so the shape is still added.
  if (material < 0 || material >= PSimulator::kMaterials) {
    GetLog().Print(0, "Physics: material %d out of range, 0 used\n", material);
    material = 0;
  }
  PSimulator &simulator = *body.simulator_;
  if (!simulator.Reserve(PCapacity::Geometries))
    return false;
  Impl &impl = *body.impl_;
  btQuaternion r = ToBt(rotation);
  // Normalising a zero-length rotation would divide by zero, so it is taken as the identity
  // instead.
  if (r.length2() < 1e-12f)
    r = btQuaternion::getIdentity();
  const btTransform local(r.normalized(), ToBt(position));
  // The compound keeps a raw pointer; moving the unique_ptr into `shapes` afterwards keeps that
  // same object alive for the body's lifetime.
  impl.shape.addChildShape(local, shape.get());
  impl.shapes.push_back(std::move(shape));
  // A lone shape at the body's origin collides as itself: the compound path
  // costs twice as much for the common single box.
  btCollisionShape *use = &impl.shape;
  // Example: one box at the origin with no rotation becomes the collision shape itself. A second
  // shape fails this test, and the compound, which already holds the first box as a child, takes
  // over.
  if (impl.shapes.size() == 1 && local.getOrigin().length2() == 0.0f && local.getRotation() == btQuaternion::getIdentity())
    use = impl.shapes[0].get();
  if (impl.body->getCollisionShape() != use) {
    // The body's entries are removed from the pair cache, so the next broadphase pass rebuilds its
    // pairs for the new shape.
    impl.body->setCollisionShape(use);
    if (btBroadphaseProxy *proxy = impl.body->getBroadphaseHandle())
      simulator.impl_->broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &simulator.impl_->dispatcher);
  }
  // Only the first shape sets friction and restitution. The materials passed with later shapes do
  // not change the body.
  if (body.geometryCount_++ == 0) {
    impl.material = material;
    impl.body->setFriction(simulator.GetMaterialFriction(material));
    impl.body->setRestitution(simulator.GetMaterialRestitution(material));
  }
  // Inertia is recomputed from the grown shape each time a shape is added, so a SetInertiaTensor
  // made before the last AddBox or AddCapsule is overwritten.
  if (body.rigid_)
    static_cast<PRigidBody &>(body).SetMass(impl.mass);
  // Needed because the bounds of static and inactive bodies are not refreshed each step.
  simulator.impl_->world.updateSingleAabb(impl.body.get());
  return true;
}

// Only stores the id. The table is read at dispatch time, so a change takes effect from the next
// step.
bool PBody::SetCollisionID(int id) {
  if (id < 0 || id >= PSimulator::kCollisionIds) {
    GetLog().Print(0, "Physics: collision id %d out of range 0..%d\n", id, PSimulator::kCollisionIds - 1);
    return false;
  }
  collisionId_ = id;
  return true;
}

// An angular factor of 0 keeps torques and contacts from turning the particle.
PRigidBody::PRigidBody(PSimulator *simulator, bool particle) : PBody(simulator, true), particle_(particle) {
  if (particle)
    impl_->body->setAngularFactor(0.0f);
}

// With no geometry yet, the inertia is 0.4 * mass on each axis, so 1000 kg gives (400, 400, 400).
// Once shapes exist, the collision shape computes it. AddShape calls this again with the stored
// mass after each added shape.
bool PRigidBody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass <= 0.0f) {
    GetLog().Print(0, "Physics: refused the mass %g\n", mass);
    return false;
  }
  impl_->mass = mass;
  btVector3 inertia(0.4f * mass, 0.4f * mass, 0.4f * mass);
  if (geometryCount_ > 0)
    impl_->body->getCollisionShape()->calculateLocalInertia(mass, inertia);
  impl_->body->setMassProps(mass, inertia);
  impl_->body->updateInertiaTensor();
  return true;
}

float PRigidBody::GetMass() const { return impl_->mass; }

// Sets the diagonal with the stored mass. A later AddBox or AddCapsule overwrites it again.
bool PRigidBody::SetInertiaTensor(const glm::vec3 &d) {
  if (!CheckFinite("SetInertiaTensor", d) || d.x <= 0 || d.y <= 0 || d.z <= 0)
    return false;
  impl_->body->setMassProps(impl_->mass, ToBt(d));
  impl_->body->updateInertiaTensor();
  return true;
}

glm::vec3 PRigidBody::GetVelocity() const { return FromBt(impl_->body->getLinearVelocity()); }

bool PRigidBody::SetVelocity(const glm::vec3 &v) {
  if (!CheckFinite("SetVelocity", v))
    return false;
  impl_->body->setLinearVelocity(ToBt(v));
  // Wakes the body, so a sleeping one picks up the new velocity.
  impl_->body->activate(true);
  return true;
}

glm::vec3 PRigidBody::GetAngularVelocity() const { return FromBt(impl_->body->getAngularVelocity()); }

bool PRigidBody::SetAngularVelocity(const glm::vec3 &w) {
  if (!CheckFinite("SetAngularVelocity", w))
    return false;
  impl_->body->setAngularVelocity(ToBt(w));
  impl_->body->activate(true);
  return true;
}

// Bullet takes the point relative to the centre of mass, so the world point is shifted by it
// first.
glm::vec3 PRigidBody::GetVelocityAtPoint(const glm::vec3 &p) const {
  const btRigidBody &b = *impl_->body;
  return FromBt(b.getVelocityInLocalPoint(ToBt(p) - b.getCenterOfMassPosition()));
}

// Only stored here. Advance applies force_ before every step, since Bullet's world clears applied
// forces after each step.
bool PRigidBody::SetForce(const glm::vec3 &f) {
  if (!CheckFinite("SetForce", f))
    return false;
  force_ = f;
  impl_->body->activate();
  return true;
}

bool PRigidBody::SetTorque(const glm::vec3 &t) {
  if (!CheckFinite("SetTorque", t))
    return false;
  torque_ = t;
  impl_->body->activate();
  return true;
}

// The impulse changes velocity at once and acts at the point's offset from the centre of mass, so
// an off-centre impulse also spins a body whose angular factor is not 0.
bool PRigidBody::ApplyImpulse(const glm::vec3 &impulse, const glm::vec3 &p) {
  if (!CheckFinite("ApplyImpulse", impulse) || !CheckFinite("ApplyImpulse", p))
    return false;
  btRigidBody &b = *impl_->body;
  b.applyImpulse(ToBt(impulse), ToBt(p) - b.getCenterOfMassPosition());
  b.activate(true);
  return true;
}

bool PRigidBody::ApplyTwist(const glm::vec3 &angularImpulse) {
  if (!CheckFinite("ApplyTwist", angularImpulse))
    return false;
  impl_->body->applyTorqueImpulse(ToBt(angularImpulse));
  impl_->body->activate(true);
  return true;
}

// Start and line are in body space; UpdateSensors carries them into world space each step. The
// returned sensor is owned by sensors_ and lives as long as this body.
PSensor *PRigidBody::AddSensor(const glm::vec3 &start, const glm::vec3 &line) {
  if (!CheckFinite("AddSensor", start) || !CheckFinite("AddSensor", line))
    return nullptr;
  if (!simulator_->Reserve(PCapacity::Sensors))
    return nullptr;
  auto sensor = std::make_unique<PSensor>();
  sensor->start_ = start;
  sensor->line_ = line;
  sensors_.push_back(std::move(sensor));
  return sensors_.back().get();
}

// The controller capacity is counted only on the change from none to some and back; swapping one
// controller for another reserves nothing. A controlled body is kept from sleeping, so its
// controller's forces keep acting.
bool PRigidBody::SetController(Controller controller) {
  if (controller && !controller_) {
    if (!simulator_->Reserve(PCapacity::Controllers))
      return false;
    impl_->body->setActivationState(DISABLE_DEACTIVATION);
  } else if (!controller && controller_) {
    simulator_->Return(PCapacity::Controllers);
    // forceActivationState overrides DISABLE_DEACTIVATION, which a plain setActivationState leaves
    // in place, so the body can sleep again.
    impl_->body->forceActivationState(ACTIVE_TAG);
  }
  controller_ = std::move(controller);
  return true;
}

// BT_DISABLE_WORLD_GRAVITY makes SetGravity skip this body. When gravity is turned back on, the
// body takes the world's current gravity.
void PRigidBody::GravityEnable(bool on) {
  btRigidBody &b = *impl_->body;
  if (on) {
    b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(simulator_->impl_->world.getGravity());
  } else {
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setGravity(btVector3(0, 0, 0));
  }
  b.activate(true);
}

// --- simulator ------------------------------------------------------------

PSimulator::PSimulator(const PSimulatorSizes &sizes, const glm::vec3 &gravity) : sizes_(sizes), impl_(std::make_unique<Impl>()) {
  // Every pair starts with an impulse response, and every material with friction 0.5 and
  // restitution 0.
  for (auto &row : impl_->table)
    std::fill(std::begin(row), std::end(row), static_cast<int>(kResponseImpulse));
  std::fill(std::begin(impl_->friction), std::end(impl_->friction), 0.5f);
  std::fill(std::begin(impl_->restitution), std::end(impl_->restitution), 0.0f);
  // Non-finite gravity falls back to 9.8 downward along z instead of failing construction.
  impl_->world.setGravity(Finite(gravity) ? ToBt(gravity) : btVector3(0, 0, -9.8f));
  // Static bodies update their bounds when moved; sweeping them every step
  // would be most of the step's cost on a level.
  impl_->world.setForceUpdateAllAabbs(false);
}

// FreeBody erases each body from the list, so taking the back each time empties it. Bodies leave
// the world here, before the world inside impl_ is destroyed.
PSimulator::~PSimulator() {
  while (!impl_->bodies.empty())
    FreeBody(impl_->bodies.back());
}

int PSimulator::GetCapacity(PCapacity what) const {
  switch (what) {
  case PCapacity::RigidBodies: return sizes_.rigidBodiesCount;
  case PCapacity::AnimatedBodies: return sizes_.animatedBodiesCount;
  case PCapacity::RigidParticles: return sizes_.rigidParticleCount;
  case PCapacity::Controllers: return sizes_.controllersCount;
  case PCapacity::Geometries: return sizes_.geometriesCount;
  case PCapacity::Sensors: return sizes_.sensorsCount;
  case PCapacity::OverlappedPairs: return sizes_.overlappedPairsCount;
  }
  return 0;
}

int PSimulator::GetCount(PCapacity what) const {
  // Overlapped pairs are read live from the broadphase, not counted through Reserve, so Advance
  // only checks their capacity and logs it.
  if (what == PCapacity::OverlappedPairs)
    return impl_->broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
  return counts_[static_cast<int>(what)];
}

// All or nothing: with 1000 of 1000 sensors in use, reserving one more gives 1001 > 1000, which
// logs and changes no count.
bool PSimulator::Reserve(PCapacity what, int n) {
  int &count = counts_[static_cast<int>(what)];
  if (count + n > GetCapacity(what)) {
    GetLog().Print(0, "Physics: out of %s (capacity %d)\n", CapacityName(what), GetCapacity(what));
    return false;
  }
  count += n;
  return true;
}

void PSimulator::Return(PCapacity what, int n) { counts_[static_cast<int>(what)] -= n; }

// Reserves the capacity, builds the body, adds its Bullet body to the world and records it in
// `bodies`. From then on the simulator owns the pointer, and FreeBody or the destructor deletes
// it.
template <class Body, class... Args> Body *PSimulator::Make(PCapacity what, Args... args) {
  if (!Reserve(what))
    return nullptr;
  auto *body = new Body(this, args...);
  impl_->world.addRigidBody(body->impl_->body.get());
  impl_->bodies.push_back(body);
  return body;
}

PRigidBody *PSimulator::CreateRigidBody() { return Make<PRigidBody>(PCapacity::RigidBodies, false); }

PRigidBody *PSimulator::CreateRigidParticle() { return Make<PRigidBody>(PCapacity::RigidParticles, true); }

PAnimatedBody *PSimulator::CreateAnimatedBody() { return Make<PAnimatedBody>(PCapacity::AnimatedBodies); }

// Pointers not in the list, null included, are ignored. Each capacity the body held comes back:
// its geometries, its sensors, its controller if set, and its body slot. Other bodies' sensors
// that last hit this body are cleared, so they do not point at freed memory before the next step.
void PSimulator::FreeBody(PBody *body) {
  auto it = std::find(impl_->bodies.begin(), impl_->bodies.end(), body);
  if (it == impl_->bodies.end())
    return;
  impl_->bodies.erase(it);
  impl_->world.removeRigidBody(body->impl_->body.get());
  Return(PCapacity::Geometries, body->geometryCount_);
  if (body->IsRigid()) {
    auto *rigid = static_cast<PRigidBody *>(body);
    Return(PCapacity::Sensors, static_cast<int>(rigid->sensors_.size()));
    if (rigid->controller_)
      Return(PCapacity::Controllers);
    Return(rigid->IsParticle() ? PCapacity::RigidParticles : PCapacity::RigidBodies);
  } else {
    Return(PCapacity::AnimatedBodies);
  }
  for (PBody *other : impl_->bodies)
    if (other->IsRigid())
      for (auto &s : static_cast<PRigidBody *>(other)->sensors_)
        if (s->hitBody_ == body) {
          s->hitBody_ = nullptr;
          s->depth_ = 0.0f;
        }
  delete body;
}

// Bodies whose first shape used this material are updated at once. Bodies without geometry pick up
// the new values when their first shape is added.
bool PSimulator::SetMaterial(int index, float friction, float restitution) {
  if (index < 0 || index >= kMaterials || !std::isfinite(friction) || !std::isfinite(restitution)) {
    GetLog().Print(0, "Physics: refused material %d (friction %g, restitution %g)\n", index, friction, restitution);
    return false;
  }
  impl_->friction[index] = friction;
  impl_->restitution[index] = restitution;
  for (PBody *b : impl_->bodies)
    if (b->geometryCount_ > 0 && b->impl_->material == index) {
      b->impl_->body->setFriction(friction);
      b->impl_->body->setRestitution(restitution);
    }
  return true;
}

float PSimulator::GetMaterialFriction(int index) const {
  // Out-of-range indices read as 0.
  return index >= 0 && index < kMaterials ? impl_->friction[index] : 0.0f;
}

float PSimulator::GetMaterialRestitution(int index) const {
  return index >= 0 && index < kMaterials ? impl_->restitution[index] : 0.0f;
}

// Both (a, b) and (b, a) are written, so a lookup does not depend on the order.
bool PSimulator::SetCollisionResponse(int a, int b, PCollisionResponse response) {
  if (a < 0 || b < 0 || a >= kCollisionIds || b >= kCollisionIds || response < kResponseIgnore ||
      response > kResponseImpulseCallback) {
    GetLog().Print(0, "Physics: refused collision response %d for the pair (%d, %d)\n", static_cast<int>(response), a, b);
    return false;
  }
  impl_->table[a][b] = impl_->table[b][a] = response;
  return true;
}

PCollisionResponse PSimulator::GetCollisionResponse(int a, int b) const {
  // Out-of-range ids answer ignore.
  if (a < 0 || b < 0 || a >= kCollisionIds || b >= kCollisionIds)
    return kResponseIgnore;
  return static_cast<PCollisionResponse>(impl_->table[a][b]);
}

void PSimulator::SetCollisionCallback(std::function<void(const PContact &)> callback) {
  impl_->callback = std::move(callback);
}

glm::vec3 PSimulator::GetGravity() const { return FromBt(impl_->world.getGravity()); }

// Bodies whose world gravity is off through GravityEnable keep their zero gravity.
bool PSimulator::SetGravity(const glm::vec3 &g) {
  if (!CheckFinite("SetGravity", g))
    return false;
  impl_->world.setGravity(ToBt(g));
  for (PBody *b : impl_->bodies)
    if (b->IsRigid() && !(b->impl_->body->getFlags() & BT_DISABLE_WORLD_GRAVITY))
      b->impl_->body->setGravity(ToBt(g));
  return true;
}

namespace {

// Skips one object (for sensors, their own body). With animatedOnly it also skips every dynamic
// object and keeps only static and kinematic ones. Bullet's group and mask test then applies to
// whatever is left.
struct PSkipRay : btCollisionWorld::ClosestRayResultCallback {
  PSkipRay(const btVector3 &from, const btVector3 &to, const btCollisionObject *skip, bool animatedOnly)
      : ClosestRayResultCallback(from, to), skip_(skip), animatedOnly_(animatedOnly) {}
  bool needsCollision(btBroadphaseProxy *proxy) const override {
    const auto *o = static_cast<const btCollisionObject *>(proxy->m_clientObject);
    if (o == skip_ || (animatedOnly_ && !o->isStaticOrKinematicObject()))
      return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject *skip_;
  bool animatedOnly_;
};

} // namespace

bool PSimulator::RayCast(const glm::vec3 &from, const glm::vec3 &to, PRayHit &hit, const PBody *ignore,
                         bool animatedOnly) const {
  // Reset first, so every false return leaves a default hit with a null body and fraction 1.
  hit = PRayHit{};
  if (!Finite(from) || !Finite(to))
    return false;
  const btVector3 a = ToBt(from), b = ToBt(to);
  // A segment shorter than 1e-6 has no direction and counts as no hit.
  if ((b - a).length2() < 1e-12f)
    return false;
  PSkipRay ray(a, b, ignore ? ignore->impl_->body.get() : nullptr, animatedOnly);
  impl_->world.rayTest(a, b, ray);
  if (!ray.hasHit())
    return false;
  hit.body = BodyOf(ray.m_collisionObject);
  hit.point = FromBt(ray.m_hitPointWorld);
  hit.normal = FromBt(ray.m_hitNormalWorld.normalized());
  // The share of the segment from `from` to the hit: 0.25 means a quarter of the way along.
  hit.fraction = ray.m_closestHitFraction;
  return true;
}

// Runs before the controllers in Advance, so controllers read readings taken at the pose before
// the step. Each line is carried from body space by the body's world transform and cast with the
// body itself skipped.
void PSimulator::UpdateSensors() {
  for (PBody *body : impl_->bodies) {
    if (!body->IsRigid())
      continue;
    auto *rigid = static_cast<PRigidBody *>(body);
    if (rigid->sensors_.empty())
      continue;
    const btTransform &t = body->impl_->body->getWorldTransform();
    for (auto &s : rigid->sensors_) {
      const glm::vec3 from = FromBt(t * ToBt(s->start_));
      const glm::vec3 to = FromBt(t * ToBt(s->start_ + s->line_));
      PRayHit hit;
      if (RayCast(from, to, hit, body)) {
        // Depth is the part of the line past the hit: a 2 m line hit at fraction 0.25 gives (1 -
        // 0.25) * 2 = 1.5.
        s->depth_ = (1.0f - hit.fraction) * glm::length(s->line_);
        s->normal_ = hit.normal;
        s->point_ = hit.point;
        s->hitBody_ = hit.body;
      } else {
        // A miss clears every reading, so an old contact does not carry over into this step.
        s->depth_ = 0.0f;
        s->normal_ = glm::vec3(0.0f);
        s->point_ = glm::vec3(0.0f);
        s->hitBody_ = nullptr;
      }
    }
  }
}

// Each step runs in this order: sensors, then controllers (which may set force and torque), then
// those forces are applied, then one Bullet step. Contacts are reported last, from the manifolds
// after the step.
bool PSimulator::Advance(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) {
    GetLog().Print(0, "Physics: refused a step of %g s\n", dt);
    return false;
  }
  UpdateSensors();
  for (PBody *body : impl_->bodies)
    if (body->IsRigid()) {
      auto *rigid = static_cast<PRigidBody *>(body);
      if (rigid->controller_)
        rigid->controller_(*rigid, dt);
    }
  for (PBody *body : impl_->bodies)
    if (body->IsRigid()) {
      auto *rigid = static_cast<PRigidBody *>(body);
      btRigidBody &b = *body->impl_->body;
      // Zero vectors are skipped. Non-zero ones are applied again every step, because the world
      // clears accumulated forces after stepping.
      if (rigid->force_ != glm::vec3(0.0f))
        b.applyCentralForce(ToBt(rigid->force_));
      if (rigid->torque_ != glm::vec3(0.0f))
        b.applyTorque(ToBt(rigid->torque_));
    }
  // With 0 as the maximum number of substeps, Bullet takes exactly one step of dt, so each Advance
  // is one step.
  impl_->world.stepSimulation(dt, 0, dt);
  ++steps_;

  const int pairs = GetCount(PCapacity::OverlappedPairs);
  // Logged once when the count first rises above the capacity. The flag clears when the count
  // drops back, so the next rise is logged again.
  if (pairs > sizes_.overlappedPairsCount && !pairsOverReported_)
    GetLog().Print(0, "Physics: %d overlapped pairs exceed the capacity of %d\n", pairs, sizes_.overlappedPairsCount);
  pairsOverReported_ = pairs > sizes_.overlappedPairsCount;
  ReportContacts();
  return true;
}

// Reports one contact for each touching pair whose table entry has the callback bit.
void PSimulator::ReportContacts() {
  if (!impl_->callback)
    return;
  // Gathered first: a callback may free bodies, which drops their manifolds.
  std::vector<PContact> contacts;
  btDispatcher &dispatcher = impl_->dispatcher;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold *m = dispatcher.getManifoldByIndexInternal(i);
    PBody *a = BodyOf(m->getBody0()), *b = BodyOf(m->getBody1());
    // Pairs that involve an object without a PBody, or whose response lacks bit 2, are skipped.
    if (!a || !b || !(GetCollisionResponse(a->collisionId_, b->collisionId_) & kResponseCallback))
      continue;
    int deepest = -1;
    float impulse = 0.0f;
    for (int c = 0; c < m->getNumContacts(); ++c) {
      const btManifoldPoint &p = m->getContactPoint(c);
      // Points more than 0.01 apart are near but not touching and are left out. If no point is
      // left, the pair is not reported.
      if (p.getDistance() > 0.01f)
        continue;
      // The impulse is summed over all touching points, while the point and normal come from the
      // deepest one. For callback-only pairs the solver applies no impulse, so the sum stays 0.
      impulse += p.getAppliedImpulse();
      if (deepest < 0 || p.getDistance() < m->getContactPoint(deepest).getDistance())
        deepest = c;
    }
    if (deepest < 0)
      continue;
    const btManifoldPoint &p = m->getContactPoint(deepest);
    PContact contact;
    contact.bodyA = a;
    contact.bodyB = b;
    // The point is taken on B, matching a normal that points from B towards A.
    contact.point = FromBt(p.getPositionWorldOnB());
    contact.normal = FromBt(p.m_normalWorldOnB);
    contact.impulse = impulse;
    contact.materialA = a->impl_->material;
    contact.materialB = b->impl_->material;
    contacts.push_back(contact);
  }
  for (const PContact &contact : contacts)
    impl_->callback(contact);
}
