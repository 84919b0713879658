/*
 * Owns the physics simulator and steps it at a fixed rate from the kernel's frame time. It also
 * keeps the cars and rigid-body physics data that it updates each frame. Init rebuilds the
 * simulator and installs a contact callback that makes sparks and passes each contact on to
 * listener_. Scenery is added through AddStatic and SetGround, racers through AddBody and AddCar.
 * Each Advance runs the fixed steps, updates the cars, smokes wrecks, respawns stranded cars and
 * then copies the placement of each rigid body back to its owner. DropSimulator clears every
 * pointer into the old simulator before it is destroyed.
 */
#include "race/CPPhysicWorld.h"

#include "Render/CPParticleEffectsManager.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPPhysicData.h"
#include "race/CPRacer.h"
#include "world/CPGameObject.h"

#include <algorithm>
#include <cstdlib>

CPPhysicWorld *CPPhysicWorld::instance_ = nullptr;

namespace {

// True only for a non-null pointer whose object is still live.
template <class T> bool Live(const CPSmartPointer<T> &p) { return p && CPManagedObject::IsLive(p.Get()); }

// Sliding faster than this along a surface strikes sparks; a hit that
// changes the car's speed by more than kSlamSpeed at once makes the big ones.
constexpr float kScrapeSpeed = 3.0f;
// Compared with impulse divided by mass, which is the sudden change in the car's speed.
constexpr float kSlamSpeed = 2.0f;
// Measured in simulated seconds (steps times kStep); this limits each kind of spark to one burst
// per interval.
constexpr double kScrapeInterval = 0.05, kSlamInterval = 0.25;
constexpr float kWreckSmokeInterval = 0.5f;

// 0 to 32767 divided by 32767 gives a value from 0 to 1, both ends included.
float Random01() { return static_cast<float>(std::rand() % 32768) / 32767.0f; }

// A request of the particle type of that name; its effect and speed along
// the direction.
void SpawnParticles(const char *name, const CPVector3 &at, const CPVector3 &direction, const CPVector3 &extra) {
  CPParticleEffectsManager *particles = CPParticleEffectsManager::Instance();
  if (!particles)
    return;
  const CPParticleType *type = particles->FindType(name);
  CPSpawnRequest request;
  // An unknown type name is used as the effect name itself, with speed 1.
  request.effect = type ? type->effect : name;
  request.position = at;
  request.velocity = direction * (type ? type->speed : 1.0f) + extra;
  particles->Spawn(request);
}

CPPhysicData *PhysicsOf(CPGameObject *object) {
  if (!object || !CPManagedObject::IsLive(object))
    return nullptr;
  // Null when the object's physics data is of some other kind.
  return dynamic_cast<CPPhysicData *>(object->GetPhysicData());
}

} // namespace

CPPhysicWorld::CPPhysicWorld() {
  priority = kPriority;
  type = kPriority;
  instance_ = this;
  // The simulator exists from construction on; the Add and Set methods use it without a null
  // check.
  Init();
}

CPPhysicWorld::~CPPhysicWorld() {
  DropSimulator();
  if (instance_ == this)
    instance_ = nullptr;
}

PSimulatorSizes CPPhysicWorld::GameSizes() { return PSimulatorSizes{}; }

void CPPhysicWorld::DropSimulator() {
  // Cars and physics data forget their bodies before the simulator goes, so no object later frees
  // a body through a destroyed simulator.
  for (auto &car : cars_)
    if (Live(car))
      car->ForgetBody();
  cars_.clear();
  bodies_.clear();
  if (simulator_)
    CPPhysicData::ForgetBodiesOf(simulator_.get());
  simulator_.reset();
}

void CPPhysicWorld::Init() {
  DropSimulator();
  // Gravity points along negative z, so z is up.
  simulator_ = std::make_unique<PSimulator>(GameSizes(), glm::vec3(0.0f, 0.0f, -9.8f));
  for (int m : {0, 1})
    simulator_->SetMaterial(m, g_friction, g_restitution);
  for (int id = 0; id < PSimulator::kCollisionIds; ++id)
    simulator_->SetCollisionResponse(0, id, kResponseImpulseCallback);
  simulator_->SetCollisionCallback([this](const PContact &contact) {
    Sparks(contact);
    if (listener_)
      listener_(contact);
  });
  accumulator_ = 0.0;
  steps_ = 0;
  nextScrape_ = nextSlam_ = 0.0;
}

void CPPhysicWorld::Sparks(const PContact &contact) {
  const double now = static_cast<double>(steps_) * kStep;
  for (auto &car : cars_) {
    PRigidBody *body = Live(car) ? car->GetBody() : nullptr;
    if (!body || (body != contact.bodyA && body != contact.bodyB))
      continue;
    // The normal points from B to A: turned to point away from what the car touches.
    const CPVector3 n = body == contact.bodyA ? contact.normal : -contact.normal;
    const CPVector3 v = body->GetVelocityAtPoint(contact.point);
    // The slide is the velocity with its part along the normal removed: v = (5,0,-1) with n =
    // (0,0,1) gives (5,0,0), whose length 5 is above 3, so it scrapes.
    const CPVector3 slide = v - n * glm::dot(v, n);
    const float mass = std::max(body->GetMass(), 1e-3f);
    // An impulse of 3000 on a mass of 1000 is a speed change of 3, which is above 2, so it is a
    // slam. While a slam is still timed out, the same contact can produce a scrape instead.
    if (contact.impulse / mass > kSlamSpeed && now >= nextSlam_) {
      nextSlam_ = now + kSlamInterval;
      SpawnParticles("slam", contact.point, n, CPVector3(0.0f));
    } else if (glm::length(slide) > kScrapeSpeed && now >= nextScrape_) {
      nextScrape_ = now + kScrapeInterval;
      // They fly off the surface and fall behind the sliding car.
      SpawnParticles("iskra", contact.point, n, slide * -0.3f);
    }
    // Only the first car found in the contact is handled.
    return;
  }
}

int CPPhysicWorld::AddStatic(CPGameObject *tree) {
  if (!tree)
    return 0;
  std::vector<CPGameObject *> objects;
  // World transforms are brought up to date first, so each body is placed where its object is now.
  tree->UpdateTransform();
  tree->CollectObjects(objects);
  int made = 0;
  for (CPGameObject *o : objects)
    if (CPPhysicData *data = PhysicsOf(o); data && data->GetKind() == CPPhysicData::kAnimated)
      made += data->CreateBody(*simulator_) ? 1 : 0;
  return made;
}

bool CPPhysicWorld::SetGround(CPGameObject *ground) {
  if (!ground)
    return false;
  const CPVector3 c = ground->GetOwnBox().GetCentre(), h = ground->GetOwnBox().GetHalf();
  if (!(h.x > 0.0f && h.y > 0.0f)) {
    GetLog().Print(0, "Physics: the ground %s has no extent\n", ground->GetName().c_str());
    return false;
  }
  auto data = std::make_unique<CPPhysicData>(CPPhysicData::kAnimated, 0.0f, ground);
  // The slab has the ground's full x and y extent, and its top lies on the top of the box. With
  // c.z = 0, h.z = 1 and a depth of 2, the centre is at z 0 and the top at z 1.
  data->AddBox(CPVector3(c.x, c.y, c.z + h.z - kGroundDepth / 2), cpm::QuaternionIdentity(),
               CPVector3(2 * h.x, 2 * h.y, kGroundDepth), 0.0f);
  // The raw pointer is taken before the move, because data is empty afterwards.
  CPPhysicData *raw = data.get();
  ground->SetPhysicData(std::move(data));
  ground->UpdateTransform();
  return raw->CreateBody(*simulator_);
}

bool CPPhysicWorld::AddBody(CPGameObject *racer) {
  CPPhysicData *data = PhysicsOf(racer);
  if (!data || data->GetKind() != CPPhysicData::kRigid) {
    GetLog().Print(0, "Physics: %s has no rigid body\n", racer ? racer->GetName().c_str() : "(null)");
    return false;
  }
  racer->UpdateTransform();
  if (!data->CreateBody(*simulator_))
    return false;
  // A second AddBody does not add the data to the list again.
  if (std::find(bodies_.begin(), bodies_.end(), data) == bodies_.end())
    bodies_.emplace_back(data);
  return true;
}

void CPPhysicWorld::RemoveBody(CPGameObject *object) {
  CPPhysicData *data = PhysicsOf(object);
  if (!data)
    return;
  // The car is taken out before its body is destroyed.
  RemoveCar(object);
  std::erase_if(bodies_, [&](const CPSmartPointer<CPPhysicData> &p) { return p.Get() == data; });
  data->DestroyBody();
}

CPCar *CPPhysicWorld::CreateCar(CPGameObject *racer, bool isPlayer) {
  if (!racer)
    return nullptr;
  auto car = std::make_unique<CPCar>(racer, isPlayer);
  car->ReadDescription(racer->GetDescription(), isPlayer);
  CPCar *raw = car.get();
  racer->SetCar(std::move(car));
  // Without physics data, or with an animated body, the car is set up with no body.
  if (CPPhysicData *data = PhysicsOf(racer))
    raw->Setup(data->GetRigidBody());
  else
    raw->Setup(nullptr);
  if (isPlayer)
    raw->LoadSounds();
  return raw;
}

bool CPPhysicWorld::AddCar(CPGameObject *racer, bool withBody, bool withCar, bool isPlayer) {
  if (!racer)
    return false;
  // With withBody false, the racer's existing body is used as it is.
  if (withBody && !AddBody(racer))
    return false;
  CPCar *car = dynamic_cast<CPCar *>(racer->GetCar());
  if (withCar && !car)
    car = CreateCar(racer, isPlayer);
  if (!car)
    return false;
  // The car is bound to the racer's body again when it differs from the car's current one, for
  // example after Init rebuilt the world.
  if (CPPhysicData *data = PhysicsOf(racer); data && car->GetBody() != data->GetRigidBody())
    car->Setup(data->GetRigidBody());
  if (std::find(cars_.begin(), cars_.end(), car) == cars_.end())
    cars_.emplace_back(car);
  return true;
}

void CPPhysicWorld::RemoveCar(CPGameObject *racer) {
  CPCar *car = racer ? dynamic_cast<CPCar *>(racer->GetCar()) : nullptr;
  if (!car)
    return;
  car->Detach();
  std::erase_if(cars_, [&](const CPSmartPointer<CPCar> &p) { return p.Get() == car; });
}

std::vector<CPCar *> CPPhysicWorld::Cars() const {
  std::vector<CPCar *> out;
  for (const auto &car : cars_)
    if (Live(car))
      out.push_back(car.Get());
  return out;
}

void CPPhysicWorld::Update() {
  if (CPKernel *kernel = CPKernel::Instance())
    Advance(kernel->GetFrameTime());
}

void CPPhysicWorld::Advance(double frameSeconds) {
  // A zero, negative or NaN frame time does nothing.
  if (!(frameSeconds > 0.0))
    return;
  // The cap stops a long pause from producing a burst of steps.
  accumulator_ += std::min(frameSeconds, kMaxFrame);
  // A frame of exactly n steps must give n steps despite rounding.
  while (accumulator_ >= kStep - 1e-9) {
    simulator_->Advance(static_cast<float>(kStep));
    accumulator_ -= kStep;
    ++steps_;
  }
  if (accumulator_ < 0.0)
    accumulator_ = 0.0;
  // Dead cars are pruned before UpdateFrame uses them.
  std::erase_if(cars_, [](const CPSmartPointer<CPCar> &p) { return !Live(p); });
  for (auto &car : cars_)
    car->UpdateFrame(static_cast<float>(frameSeconds), levelStarted_);
  UpdateRacers(static_cast<float>(frameSeconds));
  // Owners are synced after the cars and racers, so they show the placement from this frame's
  // steps.
  std::erase_if(bodies_, [](const CPSmartPointer<CPPhysicData> &p) { return !Live(p); });
  for (auto &data : bodies_) {
    data->SyncOwner();
    if (CPGameObject *owner = data->GetOwner(); owner && CPManagedObject::IsLive(owner))
      owner->UpdateTransform();
  }
}

void CPPhysicWorld::UpdateRacers(float frameSeconds) {
  CPLevel *level = CPLevel::Instance();
  if (!level || !CPManagedObject::IsLive(level))
    return;
  // A copy, so the player can be added without changing the level's list.
  std::vector<CPGameObject *> racers(level->Racers().begin(), level->Racers().end());
  CPRacer *player = level->GetPlayer();
  if (player && CPManagedObject::IsLive(player)) {
    racers.push_back(player);
    if (auto *car = dynamic_cast<CPCar *>(player->GetCar()))
      level->playerSpeed = car->GetSpeed();
  }
  // Wrecks smoke, traffic excepted.
  for (CPGameObject *object : racers) {
    auto *racer = dynamic_cast<CPRacer *>(object);
    if (!racer || !CPManagedObject::IsLive(racer) || !racer->IsDestroyed() || !racer->locked ||
        racer->HasType(CPRacer::kTraffic))
      continue;
    // One puff for each whole interval, with the remainder kept: 0.4 + 0.7 = 1.1 gives two puffs
    // and leaves 0.1.
    for (racer->smokeTimer += frameSeconds; racer->smokeTimer >= kWreckSmokeInterval;
         racer->smokeTimer -= kWreckSmokeInterval)
      SpawnParticles("smoke3car", racer->GetPosition(), CPVector3(0.0f),
                     CPVector3(1.7f * Random01(), 1.7f * Random01(), 3.0f + 0.4f * Random01()));
  }
  // A car that falls off the world or lies on its side goes back on the road.
  for (auto &car : cars_) {
    auto *racer = dynamic_cast<CPRacer *>(car->GetModel());
    // Locked racers are never respawned.
    if (racer && CPManagedObject::IsLive(racer) && !racer->locked && car->NeedsRespawn())
      car->Respawn(level->GetCentrePath(), level->reversed, racers);
  }
}

float CPPhysicWorld::GroundHeight(float x, float y, float fallback, float from) const {
  PRayHit hit;
  // The ray runs from height from down to -from at (x, y); with from = 1000 it covers z 1000 to
  // -1000. The z of the hit is returned, or fallback when nothing is hit.
  if (simulator_->RayCast(glm::vec3(x, y, from), glm::vec3(x, y, -from), hit, nullptr, true))
    return hit.point.z;
  return fallback;
}
