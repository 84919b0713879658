/*
 * Keeps one list per shot type, whose first entry is the prototype and the rest its clones, plus a
 * list of the shots in flight. Fire reuses a clone that is not flying, or clones the prototype up
 * to the cap, launches it and appends it to the active list. The constructor installs level hooks
 * once per process; each frame they run every racer's weapons and bonuses and then UpdateShots on
 * whichever pool is current. UpdateShots flies each active shot, applies its hits through ApplyHit
 * and takes ended shots out of the list. Types must be loaded before Fire can find them.
 */
#include "race/CPShotPool.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "race/CPBonuses.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "race/CPWeapons.h"
#include "world/CPWorldRenderer.h"

#include <algorithm>

// Set by the constructor and cleared only by the destructor of that same pool.
CPShotPool *CPShotPool::instance_ = nullptr;

CPShotPool::CPShotPool() {
  instance_ = this;
  // The level's frame runs the racers' weapons and pick-ups and then the
  // shots in flight, with whichever pool is live.
  static const bool hooked = [] {
    CPLevel::AddRacerHook([](CPLevel &, CPRacer &racer, float dt) {
      if (Instance()) {
        UpdateRacerWeapons(racer, dt);
        UpdateBonuses(racer, dt);
      }
    });
    CPLevel::AddFrameHook([](CPLevel &, float dt) {
      if (CPShotPool *pool = Instance())
        pool->UpdateShots(dt);
    });
    return true;
  }();
  (void)hooked;
}

CPShotPool::~CPShotPool() {
  if (instance_ == this)
    instance_ = nullptr;
}

void CPShotPool::LoadTypesOnce() {
  if (!typesRead_)
    LoadTypes();
}

bool CPShotPool::LoadTypes(const std::string &path) {
  // Set before the read, so a file that fails to read is not retried by LoadTypesOnce.
  typesRead_ = true;
  CPFileReader reader(path, false);
  if (reader.Load() != 0) {
    GetLog().Print(0, "Cannot read the shot types %s\n", path.c_str());
    return false;
  }
  std::vector<CPShotType> types;
  // The result is not checked: whatever types were read before a failure are still used.
  ReadShotTypes(reader.Data(), reader.Size(), path, types);
  for (const CPShotType &type : types) {
    // Only tracers get their own class; rockets, explosions and mines are plain CPShot prototypes.
    CPShot *prototype = type.shotClass == CPShotType::kTracer ? new CPTracerShot(type) : new CPShot(type);
    if (!type.model.empty()) {
      if (CPGameObject *model = CPRacer::LoadObject(type.model, kModelResourceKind)) {
        // The loaded object is copied into the prototype and then deleted; when it fails to load,
        // the prototype is still added, without a model.
        prototype->CopyFrom(model);
        delete model;
      } else {
        GetLog().Print(0, "%s: the model %s of shot type %s does not load\n", path.c_str(), type.model.c_str(),
                       type.name.c_str());
      }
    }
    prototype->SetName(type.name);
    AddPrototype(prototype);
  }
  return true;
}

void CPShotPool::AddPrototype(CPShot *prototype) {
  if (!prototype)
    return;
  const std::string name = prototype->GetType().name;
  auto it = lists_.find(name);
  if (it != lists_.end()) {
    // The active list holds raw pointers into these lists, so the old instances leave it before
    // they are destroyed.
    for (auto &shot : it->second)
      active_.erase(std::remove(active_.begin(), active_.end(), shot.get()), active_.end());
    it->second.clear();
  }
  lists_[name].emplace_back(prototype);
  // A name that once failed logs again if it goes missing later.
  unknown_.erase(name);
}

std::size_t CPShotPool::InstanceCount(const std::string &name) const {
  auto it = lists_.find(name);
  // One less than the list size, for the prototype; a list in the map always holds its prototype.
  return it == lists_.end() ? 0 : it->second.size() - 1;
}

CPShot *CPShotPool::Fire(const std::string &type, const CPVector3 &position, const CPVector3 &direction, float damage,
                         CPGameObject *owner) {
  auto it = lists_.find(type);
  if (it == lists_.end()) {
    if (unknown_.insert(type).second)
      GetLog().Print(0, "Shot type \"%s\" has no prototype: nothing fires\n", type.c_str());
    return nullptr;
  }
  auto &list = it->second;
  CPShot *shot = nullptr;
  // Index 0 is the prototype, which is never launched.
  for (std::size_t i = 1; i < list.size() && !shot; ++i)
    if (!list[i]->flying)
      shot = list[i].get();
  if (!shot) {
    // The size counts the prototype, so with a cap of 256 a list grows to 257 entries, 256 of them
    // clones, before fires are refused.
    if (list.size() > kMaxInstances) {
      // The same set silences repeats of both messages, so only the first refusal per type is
      // logged.
      if (unknown_.insert(type).second)
        GetLog().Print(0, "Shot type \"%s\": all %zu shots fly, no more are made\n", type.c_str(), kMaxInstances);
      return nullptr;
    }
    list.emplace_back(list.front()->Clone());
    shot = list.back().get();
  }
  shot->Launch(position, direction, damage, owner);
  shot->flying = true;
  active_.push_back(shot);
  return shot;
}

void CPShotPool::Advance(float dt) {
  // Does by direct calls what the hooks do: the level's racers, then the player, then the shots.
  if (CPLevel *level = CPLevel::Instance(); level && CPManagedObject::IsLive(level)) {
    std::vector<CPRacer *> racers(level->Racers().begin(), level->Racers().end());
    racers.push_back(level->GetPlayer());
    for (CPRacer *racer : racers) {
      if (!CPManagedObject::IsLive(racer))
        continue;
      UpdateRacerWeapons(*racer, dt);
      UpdateBonuses(*racer, dt);
    }
  }
  UpdateShots(dt);
}

void CPShotPool::ApplyHit(const CPShot::Hit &hit, CPRacer *attacker, CPGameObject *source) {
  CPRacer *racer = hit.racer;
  if (!CPManagedObject::IsLive(racer) || racer->IsDestroyed())
    return;
  // Doubled for an attacker with double damage, e.g. 12 becomes 24.
  const float damage = hit.damage * (attacker && attacker->doubleDamage ? 2.0f : 1.0f);
  if (damage <= 0.0f)
    return;
  // Capped at 100: damage 90 hit for 24 becomes 100; Hit still gets the full 24.
  racer->damage = std::min(100.0f, racer->damage + damage);
  racer->Hit(hit.point, hit.direction, damage, source, false);
  // The destroyed check before the hit means only the hit that destroys the racer counts, and a
  // racer never scores its own destruction.
  if (racer->IsDestroyed() && attacker && attacker != racer && CPManagedObject::IsLive(attacker))
    ++attacker->kills;
}

void CPShotPool::UpdateShots(float dt) {
  CPRenderListSink *list = CPWorldRenderer::Instance() ? CPWorldRenderer::Instance()->GetRenderList() : nullptr;
  std::vector<CPShot::Hit> hits;
  // Shots fired during the pass (impacts) start flying next frame.
  const std::vector<CPShot *> flying = active_;
  for (CPShot *shot : flying) {
    hits.clear();
    const bool goesOn = shot->Update(dt, hits);
    for (const CPShot::Hit &hit : hits)
      ApplyHit(hit, shot->GetOwnerRacer(), shot->GetOwner());
    if (!goesOn) {
      shot->flying = false;
      shot->SetVisible(false);
      active_.erase(std::find(active_.begin(), active_.end(), shot));
    } else if (list) {
      // Only shots still flying are drawn; without a renderer they fly unseen.
      list->AddTree(shot);
    }
  }
}

void CPShotPool::Clear() {
  for (CPShot *shot : active_) {
    shot->flying = false;
    shot->SetVisible(false);
  }
  active_.clear();
  // The pool owns these tracers, so clearing destroys them; prototypes and their clones stay in
  // their lists.
  lightnings_.clear();
}

CPTracerShot *CPShotPool::AdoptLightning(CPTracerShot *tracer) {
  // The pool takes ownership; the same pointer is handed back for the caller to launch.
  lightnings_.emplace_back(tracer);
  return tracer;
}
