/*
 * Runs each racer's armament: filling its three slots and mine launcher from a car configuration,
 * selecting and cycling the weapon, and aiming, firing and laying mines each frame. EquipRacer
 * fills the CPRacerWeapons state and calls SelectWeapon, which copies the selected weapon's
 * catalogue numbers and finds its visual and flash objects among the racer's children.
 * UpdateRacerWeapons then calls FindAim, sets computer drivers' triggers, and runs UpdateWeapon
 * and UpdateMines. Shots go through the shot pool, flame through a particle spawn plus a direct
 * damage pass, and each shot or mine laid posts to the game menu script.
 */
#include "race/CPWeapons.h"

#include "Render/CPParticleEffectsManager.h"
#include "Sound/CNSoundManager.h"
#include "gamedata/CPGameData.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "script/CPScriptManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr float kPi = 3.14159265f;

// Uniform value in [0, 1] from std::rand, so the sequence follows whatever seed std::rand was
// given.
float Random() { return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX); }

// Dead managed objects become null, so stale pointers in the weapon state count as absent.
template <class T> T *Live(T *object) { return CPManagedObject::IsLive(object) ? object : nullptr; }

// An index the record lacks reads as 0, so a short record gives 0 pellets, damage, divisor or rate
// through the accessors below.
double Number(const CPRacerWeapons &w, std::size_t i) { return i < w.numbers.size() ? w.numbers[i] : 0.0; }

// A near-zero vector gives the zero vector instead of dividing by a tiny length; callers test the
// result's length where that matters.
CPVector3 Unit(const CPVector3 &v) {
  const float length = glm::length(v);
  return length > 1e-6f ? v / length : CPVector3(0.0f);
}

// A direction turned away from d by up to `angle` radians, any way round.
CPVector3 Scatter(const CPVector3 &d, float angle) {
  // Crossing with z, or with x when d lies close to z, keeps the cross product from vanishing.
  CPVector3 side = glm::cross(d, std::fabs(d.z) < 0.9f ? CPVector3(0, 0, 1) : CPVector3(1, 0, 0));
  if (glm::length(side) < 1e-6f)
    return d;
  side = glm::normalize(side);
  // The side axis is spun a random full turn about d, then d is tilted about it by a random
  // fraction of angle, so results fall anywhere in a cone of that half-angle.
  const CPMatrix around = glm::rotate(CPMatrix(1.0f), Random() * 2.0f * kPi, d);
  const CPVector3 axis = cpm::TransformNormal(side, around);
  return Unit(cpm::TransformNormal(d, glm::rotate(CPMatrix(1.0f), Random() * angle, axis)));
}

CPVector3 WorldPosition(const CPGameObject *object) { return cpm::GetTranslation(object->GetWorldTransform()); }

// The object in front of the muzzle flash that shows, else the visual.
CPGameObject *Muzzle(CPRacerWeapons &w) {
  // flashCursor is 3 after selection, so before the first shot this names the last flash; a
  // missing flash falls back to the visual, which may itself be null.
  if (w.flashCursor >= 0 && w.flashCursor < 4)
    if (CPGameObject *flash = Live(w.flashes[w.flashCursor]))
      return flash;
  return Live(w.visual);
}

// Every live, undestroyed racer other than the shooter within 11.2 units and 0.3 rad of the aim is
// hit with the projectile damage along the line to it and set on fire.
void FlameDamage(CPRacer &racer, CPRacerWeapons &w, const CPVector3 &from, const CPVector3 &aim) {
  CPLevel *level = CPLevel::Instance();
  if (!level)
    return;
  // The player is appended so computer drivers can burn the player too.
  std::vector<CPRacer *> racers(level->Racers().begin(), level->Racers().end());
  racers.push_back(level->GetPlayer());
  const float reach = 14.0f * 0.8f;
  for (CPRacer *other : racers) {
    if (!Live(other) || other == &racer || other->IsDestroyed())
      continue;
    const CPVector3 d = other->GetPosition() - from;
    const float distance = glm::length(d);
    // The flame's particles touch what lies in its cone within its reach.
    if (distance > reach || distance < 1e-3f || glm::dot(d / distance, aim) < std::cos(0.3f))
      continue;
    CPShotPool::ApplyHit({other, w.ProjectileDamage(), other->GetPosition(), d / distance}, &racer, w.visual);
    other->Ignite(1.0f);
  }
}

} // namespace

void PostToGameMenu() {
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToScript("gamemenu", "update_game_interface", "");
}

int CPRacerWeapons::Pellets() const { return static_cast<int>(Number(*this, 1)); }
float CPRacerWeapons::ProjectileDamage() const { return static_cast<float>(Number(*this, 4)); }
float CPRacerWeapons::AmmunitionDivisor() const { return static_cast<float>(Number(*this, 6)); }
float CPRacerWeapons::ShotsPerSecond() const { return static_cast<float>(Number(*this, 7)); }

// Example: 1 pellet, divisor 50 and coefficient 1 cost 0.02, so a full load of 1 lasts 50 shots; 8
// pellets with the same divisor cost 0.16.
float CPRacerWeapons::ShotCost() const {
  const float divisor = AmmunitionDivisor() * ammunitionCoefficient;
  // A record without a divisor makes every shot cost the whole load.
  return divisor > 0.0f ? static_cast<float>(Pellets()) / divisor : 1.0f;
}

int WeaponKind(const std::string &name) {
  // Several names share a kind and so fire alike; any name not listed, including an empty one,
  // gets kNoKind.
  static const std::pair<const char *, int> kinds[] = {
      {"lgun", 0},      {"mgun", 0},     {"mgun2x", 0}, {"lgun2x", 1},  {"hmgun", 2},
      {"ssrlauncher", 3}, {"rlauncher", 4}, {"plasma", 5}, {"shotgun", 6}, {"autoshotgun", 6},
      {"gauss", 7},     {"firethrower", 8}};
  for (auto &[weapon, kind] : kinds)
    if (name == weapon)
      return kind;
  return CPRacerWeapons::kNoKind;
}

const char *WeaponShotType(int kind) {
  // Indexed by kind; kinds 8 and 9 have no shot type and anything outside 0 to 9 also gives "".
  static const char *const types[] = {"trasser11", "trasser11", "trasser12", "srocket1", "rocket1",
                                      "plazma",    "trasser13", "gauss1",    "",         ""};
  return kind >= 0 && kind <= 9 ? types[kind] : "";
}

void PlayRaceSound(const std::string &name, const CPVector3 *at) {
  CNSoundManager *sounds = CNSoundManager::Instance();
  CNSound *sound = sounds ? sounds->GetSpecialSound(name) : nullptr;
  if (!sound)
    return;
  if (at)
    sounds->SetSoundPosition(sound, PAudioVector{at->x, at->y, at->z}, PAudioVector{});
  // A sound already playing is stopped and rewound so each call is heard from its start.
  if (sound->IsPlaying()) {
    sound->Stop();
    sound->Rewind();
  }
  sound->Play(0, 0);
}

void EquipRacer(CPRacer &racer, const CPCarConfig &config) {
  CPRacerWeapons &w = racer.weapons;
  for (int i = 0; i < 3; ++i) {
    w.slots[static_cast<std::size_t>(i)] = config.Weapon(i);
    // Each filled slot starts with a full load of 1, an empty one with 0.
    w.ammunition[static_cast<std::size_t>(i)] = config.Weapon(i).empty() ? 0.0f : 1.0f;
  }
  w.mineName = config.mine;
  w.mineCount = 0.0f;
  if (const CPGameData *data = CPGameData::Instance(); data && !w.mineName.empty()) {
    if (const CPShopItem *mine = data->Catalogue(CPShopKind::Mine).Find(w.mineName)) {
      // The count is the mine record's second number; mineDelay keeps its earlier value unless the
      // fourth number is positive.
      w.mineCount = mine->numbers.size() > 1 ? static_cast<float>(mine->numbers[1]) : 0.0f;
      if (mine->numbers.size() > 3 && mine->numbers[3] > 0.0)
        w.mineDelay = static_cast<float>(mine->numbers[3]);
    }
  }
  int first = -1;
  // Walking down from slot 2 leaves the lowest filled index: slots {"", "x", "y"} select 1, and no
  // weapons at all select -1.
  for (int i = 2; i >= 0; --i)
    if (!w.slots[static_cast<std::size_t>(i)].empty())
      first = i;
  SelectWeapon(racer, first);
}

void SelectWeapon(CPRacer &racer, int index) {
  CPRacerWeapons &w = racer.weapons;
  if (index < -1 || index > 2)
    index = -1;
  w.current = index;
  w.currentName = index < 0 ? std::string() : w.slots[static_cast<std::size_t>(index)];
  // The previous visual is hidden first, so only the selected weapon shows on the car.
  if (Live(w.visual))
    w.visual->SetVisible(false);
  w.visual = w.currentName.empty() ? nullptr : racer.FindChild(w.currentName);

  w.numbers.clear();
  w.descriptionKey.clear();
  w.level = 0;
  const CPGameData *data = CPGameData::Instance();
  const CPShopItem *record = data && !w.currentName.empty() ? data->Catalogue(CPShopKind::Weapon).Find(w.currentName)
                                                            : nullptr;
  if (record) {
    w.numbers = record->numbers;
    w.descriptionKey = record->descriptionKey;
    w.level = record->level;
  } else {
    // Without its record a weapon cannot fire.
    w.visual = nullptr;
  }
  if (w.visual)
    w.visual->SetVisible(true);

  for (CPGameObject *&flash : w.flashes)
    flash = nullptr;
  if (!w.currentName.empty()) {
    const std::string base = "flare_" + w.currentName;
    const std::string names[4] = {base, base + "_01", base + "_02", base + "_03"};
    // Missing flash objects stay null and are skipped later through Live.
    for (int i = 0; i < 4; ++i)
      if ((w.flashes[i] = racer.FindChild(names[i])))
        w.flashes[i]->SetVisible(false);
  }
  w.flashCursor = 3;
  w.flashShown = false;
  w.kind = WeaponKind(w.currentName);
  // Only a negative value marks the slot empty here; a remainder below one shot's cost is caught
  // by the cost check in UpdateWeapon.
  w.outOfAmmunition = w.visual && index >= 0 && w.ammunition[static_cast<std::size_t>(index)] < 0.0f;
  if (w.outOfAmmunition)
    w.firePressed = false;
}

namespace {

void StepWeapon(CPRacer &racer, int step) {
  CPRacerWeapons &w = racer.weapons;
  const int before = w.current;
  bool any = false;
  for (const std::string &slot : w.slots)
    any = any || !slot.empty();
  if (!any) {
    w.current = -1;
  } else {
    // Starting from -1 or 3 makes the first step land on slot 0 or 2; the loop skips empty slots
    // and ends since one slot is filled. Example: slots {"a", "", "c"}, current 2, step 1 gives (2
    // + 1 + 3) % 3 = 0.
    int i = w.current < 0 ? (step > 0 ? -1 : 3) : w.current;
    do
      i = (i + step + 3) % 3;
    while (w.slots[static_cast<std::size_t>(i)].empty());
    w.current = i;
  }
  // Landing back on the same slot, as with a single weapon, plays the undo sound.
  PlayRaceSound(w.current == before ? "undo_weapon" : "change_weapon");
  SelectWeapon(racer, w.current);
}

} // namespace

void NextWeapon(CPRacer &racer) { StepWeapon(racer, 1); }
void PrevWeapon(CPRacer &racer) { StepWeapon(racer, -1); }

void SetShot(CPRacer &racer, bool pressed) {
  CPRacerWeapons &w = racer.weapons;
  const bool was = w.firePressed;
  w.firePressed = pressed && w.current >= 0 && !w.outOfAmmunition;
  // A fresh flame-thrower press zeroes the damage timer so the next update deals damage at once.
  if (w.firePressed && !was && w.kind == 8)
    w.flameTimer = 0.0f;
}

void SetMineShot(CPRacer &racer, bool pressed) {
  CPRacerWeapons &w = racer.weapons;
  w.mineFirePressed = pressed && w.HasMines();
}

void UpdateWeapon(CPRacer &racer, const CPVector3 &aim, CPGameObject *, float dt) {
  CPRacerWeapons &w = racer.weapons;
  // Timers run down even with nothing selected, so a weapon chosen later fires as soon as its
  // refire time has passed.
  w.refireTimer -= dt;
  if (w.flashShown) {
    w.flashTimer -= dt;
    if (w.flashTimer <= 0.0f) {
      if (CPGameObject *flash = Live(w.flashes[w.flashCursor]))
        flash->SetVisible(false);
      w.flashShown = false;
    }
  }
  CPGameObject *visual = Live(w.visual);
  if (w.current < 0 || !visual)
    return;

  // Aim: the visual turns about z towards the point, rockets pitch up too.
  const CPVector3 from = WorldPosition(visual);
  // A zero-length aim, as when the aim point is the muzzle itself, falls back to the racer's
  // forward.
  CPVector3 direction = Unit(aim - from);
  if (glm::length(direction) < 1e-6f)
    direction = race_script::Forward(racer);
  const CPMatrix toRacer = cpm::Inverse(racer.GetWorldTransform());
  const CPVector3 local = cpm::TransformNormal(direction, toRacer);
  // The yaw is measured in racer space from local -y, the axis the plasma case also fires along.
  CPQuaternion turn = cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), std::atan2(local.x, -local.y));
  if (w.kind == 4) {
    const float d = std::hypot(aim.x - from.x, aim.y - from.y);
    // At zero distance theta is π/2, straight up; it shrinks as distance grows and stops at π/4
    // once the clamped term reaches 1.
    const float theta = kPi / 2 - 0.5f * std::asin(std::min(1.0f, 9.8f * d * 0.0034602077f));
    turn = cpm::Multiply(cpm::QuaternionRotationAxis(CPVector3(1, 0, 0), -theta), turn);
    // The high ballistic angle: a lob.
    const CPVector3 flat = Unit(CPVector3(direction.x, direction.y, 0.0f));
    direction = Unit(flat * std::cos(theta) + CPVector3(0, 0, std::sin(theta)));
  }
  visual->SetRotation(turn);
  // Refreshing the transform makes the muzzle positions read below include the new rotation.
  racer.UpdateTransform();

  if (w.kind == 8 && w.firePressed) {
    w.flameTimer -= dt;
    // One damage pass per 0.2 s elapsed: dt 0.5 from a zeroed timer gives three passes and leaves
    // 0.1.
    while (w.flameTimer <= 0.0f) {
      FlameDamage(racer, w, from, direction);
      w.flameTimer += 0.2f;
    }
  }

  const std::size_t slot = static_cast<std::size_t>(w.current);
  if (!w.firePressed || w.outOfAmmunition || w.refireTimer >= 0.0f)
    return;
  const float cost = w.ShotCost();
  if (w.ammunition[slot] < cost)
    return;

  // The current flash is hidden, the cursor moves round the four and the next is shown; the update
  // hides it again after 0.1 s.
  if (CPGameObject *flash = Live(w.flashes[w.flashCursor]))
    flash->SetVisible(false);
  w.flashCursor = (w.flashCursor + 1) % 4;
  if (CPGameObject *flash = Live(w.flashes[w.flashCursor]))
    flash->SetVisible(true);
  w.flashShown = true;
  w.flashTimer = 0.1f;

  CPShotPool *pool = CPShotPool::Instance();
  CPGameObject *muzzle = Muzzle(w);
  const CPVector3 at = WorldPosition(muzzle);
  const float damage = w.ProjectileDamage();
  const char *type = WeaponShotType(w.kind);
  switch (w.kind) {
  case 2:
    if (pool)
      pool->Fire(type, at, Scatter(direction, 0.1f), damage, visual);
    break;
  case 5:
    // Plasma ignores the aim and flies along the muzzle's own -y, with the muzzle as owner.
    if (pool)
      pool->Fire(type, at, Unit(cpm::TransformNormal(CPVector3(0, -1, 0), muzzle->GetWorldTransform())), damage,
                 muzzle);
    break;
  case 6:
    // Each pellet gets its own scatter within 0.4 rad plus a "gilza" shot with damage -1 fired
    // upward; a record with 0 pellets fires none.
    for (int i = 0; i < w.Pellets() && pool; ++i) {
      pool->Fire(type, at, Scatter(direction, 0.4f), damage, visual);
      pool->Fire("gilza", at, CPVector3(0, 0, 1), -1.0f, visual);
    }
    break;
  case 8:
    // The spawn is only the visible flame at speed 14 with up to 0.1 rad jitter per axis; its
    // damage comes from FlameDamage.
    if (CPParticleEffectsManager *particles = CPParticleEffectsManager::Instance()) {
      CPSpawnRequest request;
      request.effect = "firethrower";
      request.position = at;
      const CPMatrix r = cpm::RotationXYZ(Random() * 0.2f - 0.1f, Random() * 0.2f - 0.1f, Random() * 0.2f - 0.1f);
      request.velocity = 14.0f * cpm::TransformNormal(direction, r);
      particles->Spawn(request);
    }
    break;
  // kNoKind fires nothing yet still takes the refire time and the cost below.
  case CPRacerWeapons::kNoKind:
    break;
  default:
    if (pool)
      pool->Fire(type, at, direction, damage, visual);
    break;
  }
  if (w.kind <= 2 && pool)
    pool->Fire("gilza", at, CPVector3(0, 0, 1), -1.0f, visual);

  const float rate = w.rateCoefficient * w.ShotsPerSecond();
  // Example: 10 shots a second with coefficient 1 gives 0.1 s; a zero or missing rate gives 1 s.
  w.refireTimer = rate > 0.0f ? 1.0f / rate : 1.0f;
  w.ammunition[slot] -= cost;
  // Firing ends once the remainder cannot pay for another shot: 1.0 at cost 0.3 allows three shots
  // and leaves 0.1.
  if (w.ammunition[slot] < cost) {
    w.outOfAmmunition = true;
    w.firePressed = false;
  }
  PostToGameMenu();
}

void UpdateMines(CPRacer &racer, float dt) {
  CPRacerWeapons &w = racer.weapons;
  // The timer keeps running while the trigger is up, so the first mine after a pause is laid at
  // once.
  w.mineTimer -= dt;
  if (!w.mineFirePressed)
    return;
  if (!w.HasMines()) {
    w.mineFirePressed = false;
    return;
  }
  if (w.mineTimer > 0.0f)
    return;
  // Behind the car, on the road.
  const CPVector3 back = -race_script::Forward(racer);
  const CPVector3 at = racer.GetPosition() + back * 3.0f;
  // Laid 3 units behind; a pool that refuses the mine releases the trigger rather than retrying
  // every frame.
  if (CPShotPool *pool = CPShotPool::Instance(); pool && pool->Fire(w.mineName, at, back, -1.0f, &racer)) {
    w.mineCount -= 1.0f;
    w.mineTimer = w.mineDelay;
    PostToGameMenu();
  } else {
    w.mineFirePressed = false;
  }
  if (!w.HasMines())
    w.mineFirePressed = false;
}

CPRacer *FindAim(const CPRacer &racer, CPVector3 &aim) {
  const CPVector3 forward = race_script::Forward(racer);
  const CPVector3 &at = racer.GetPosition();
  aim = at + forward * 50.0f;
  CPLevel *level = CPLevel::Instance();
  if (!level)
    return nullptr;
  std::vector<CPRacer *> racers(level->Racers().begin(), level->Racers().end());
  racers.push_back(level->GetPlayer());
  CPRacer *best = nullptr;
  // Only racers nearer than 80 and within 0.5 rad of forward count, the nearest winning; traffic
  // is never targeted.
  float bestDistance = 80.0f;
  for (CPRacer *other : racers) {
    if (!Live(other) || other == &racer || other->IsDestroyed() || other->HasType(CPRacer::kTraffic))
      continue;
    const CPVector3 d = other->GetPosition() - at;
    const float distance = glm::length(d);
    if (distance < bestDistance && distance > 1e-3f && glm::dot(d / distance, forward) > std::cos(0.5f)) {
      best = other;
      bestDistance = distance;
    }
  }
  if (best)
    aim = best->GetPosition();
  return best;
}

void UpdateRacerWeapons(CPRacer &racer, float dt) {
  if (racer.IsDestroyed())
    return;
  CPVector3 aim;
  CPRacer *target = FindAim(racer, aim);
  // Computer drivers fire at whoever is in their sights; the player's
  // trigger is the player's own.
  CPLevel *level = CPLevel::Instance();
  // The racer counts as the player either by type or by being the level's player object.
  if (!racer.HasType(CPRacer::kPlayer) && !(level && level->GetPlayer() == &racer))
    SetShot(racer, target != nullptr);
  UpdateWeapon(racer, aim, target, dt);
  UpdateMines(racer, dt);
}

void EquipLevelRacers(CPLevel &level) {
  CPGameData *data = CPGameData::Instance();
  if (!data)
    return;
  if (CPRacer *player = level.GetPlayer())
    EquipRacer(*player, data->committedCar);
  const std::vector<CPCarConfig> &sets = data->AutoEquip();
  if (sets.empty())
    return;
  // Each mission owns three sets starting at (mission - 1) * 3, mission 0 or below counting as 1;
  // racers cycle through them and indices past the end use the last set. Example: mission 2 with
  // five racers uses sets 3, 4, 5, 3, 4.
  const std::size_t first = static_cast<std::size_t>(std::max(0, data->currentMission - 1)) * 3;
  std::size_t i = 0;
  for (CPRacer *racer : level.Racers())
    if (Live(racer) && !racer->HasType(CPRacer::kTraffic))
      EquipRacer(*racer, sets[std::min(sets.size() - 1, first + i++ % 3)]);
}
