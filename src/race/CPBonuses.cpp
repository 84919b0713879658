/*
 * Keeps the track's list of bonus objects and, once per racer update, tests the racer against each
 * listed object by box overlap. A touched object is either a pick-up, which is taken off the list
 * and applied, or a pusher, which stays listed and gets an impulse. A pick-up sets flags and
 * timers on the racer, fires an effect shot, plays a sound and posts messages to the scripts.
 * UpdateBonuses then runs those timers down or up until each effect ends. SpawnRandomBonus throws
 * new bonuses from a mission's table of chances.
 */
#include "race/CPBonuses.h"

#include "Render/PRender.h"
#include "core/CPLog.h"
#include "gamedata/CPGameData.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "race/CPWeapons.h"
#include "script/CPScriptManager.h"
#include "race/CPPhysicData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Entries whose object is no longer live read as null, so the list scan skips them rather than
// touching freed objects.
template <class T> T *Live(T *object) { return CPManagedObject::IsLive(object) ? object : nullptr; }

void Post(const char *script, const char *command, const std::string &text) {
  // Without a script manager the message is dropped silently.
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToScript(script, command, text);
}

// The model an object was made from, without folder or extension.
std::string ModelName(const CPGameObject &o) {
  // Falls back to the object's name when it has no model file; e.g. "models\car.x" becomes "car".
  std::string name = o.GetModelFileName().empty() ? o.GetName() : o.GetModelFileName();
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos)
    name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name.erase(dot);
  return name;
}

bool IsPlayer(const CPRacer &racer) {
  CPLevel *level = CPLevel::Instance();
  // Compares pointers, so only the level's own player racer counts, not any racer with the player
  // type.
  return level && level->GetPlayer() == &racer;
}

int MaxAbilities() {
  const CPGameData *data = CPGameData::Instance();
  // With no game data the cap is 0, so a plus bonus never raises the count.
  return data ? data->maxAbilityCount : 0;
}

void Effect(const char *shot, const CPRacer &racer) {
  if (CPShotPool *pool = CPShotPool::Instance())
    pool->Fire(shot, racer.GetPosition(), CPVector3(0, 0, 1), -1.0f, nullptr);
}

void SetGloomLook(bool on) {
  if (PRender *render = PRender::Instance()) {
    // On, the motion blur is 0.3 and blur alpha 150; off restores 0 and 255.
    render->SetMotionBlur(on ? 0.3f : 0.0f);
    render->SetBlurAlpha(on ? 150 : 255);
  }
}

// Seconds of double damage and of the gloom look; slow-down lasts kSlowTime and boost is timed
// separately by boostTimer.
constexpr float kGloomTime = 15.0f;
constexpr float kSlowTime = 3.0f;
constexpr float kBoostAcceleration = 6.0f;

} // namespace

std::vector<CPBonusEntry> &BonusList() {
  static std::vector<CPBonusEntry> list;
  return list;
}

// Duplicates are not checked: adding the same object twice gives two entries.
void AddBonus(CPGameObject *object, int number) { BonusList().push_back({object, number}); }

void EraseBonus(const CPGameObject *object) {
  auto &list = BonusList();
  // Only the first entry for the object goes; further duplicates stay.
  auto it = std::find_if(list.begin(), list.end(), [&](const CPBonusEntry &e) { return e.object.Get() == object; });
  if (it != list.end())
    list.erase(it);
}

CPBonusKind BonusKind(const CPGameObject &bonus) {
  // The object name is tested first; otherwise the first child found in this table's order
  // decides, so a bonus with both "glow3" and "glow2" counts as SpeedUp.
  if (bonus.GetName() == "bonus_remont")
    return CPBonusKind::Repair;
  static const std::pair<const char *, CPBonusKind> children[] = {{"glow3", CPBonusKind::SpeedUp},
                                                                  {"glow2", CPBonusKind::SlowDown},
                                                                  {"glow6", CPBonusKind::AbilityMinus},
                                                                  {"glow4", CPBonusKind::AbilityPlus},
                                                                  {"portal_a", CPBonusKind::Gloom}};
  for (auto &[child, kind] : children)
    if (bonus.FindChild(child))
      return kind;
  return CPBonusKind::None;
}

const char *BonusKey(CPBonusKind kind) {
  switch (kind) {
  case CPBonusKind::Repair:
    return "repair";
  case CPBonusKind::SpeedUp:
    return "axel";
  case CPBonusKind::SlowDown:
    return "brake";
  case CPBonusKind::AbilityMinus:
    return "minus";
  case CPBonusKind::AbilityPlus:
    return "plus";
  case CPBonusKind::Gloom:
    return "gloom";
  case CPBonusKind::None:
    break;
  }
  // None gives an empty key.
  return "";
}

namespace {

// The box a racer is tested against, with its tolerance factor.
struct BonusShape {
  CPVector3 centre, half;
  // The sum of half sizes is divided by this, so a larger factor means deeper overlap is needed
  // and a factor below 1 lets contact count from a distance.
  float factor = 3.3f;
  bool round = false;
};

BonusShape ShapeOf(const CPGameObject &bonus) {
  BonusShape s{bonus.GetBoundingBox().centre, bonus.GetBoundingBox().half};
  const std::string model = ModelName(bonus);
  if (model == "empty") {
    if (const CPGameObject *v = bonus.FindChild("v_bii")) {
      s.centre = v->GetBoundingBox().centre;
      s.half = v->GetBoundingBox().half;
    }
    s.factor = 0.8f;
  } else if (model == "fake") {
    s.factor = 1.0f;
  } else if (model == "light") {
    s.factor = 2.0f;
  } else if (model == "halo") {
    s.half.x /= 3.0f;
    s.half.y /= 3.0f;
    s.factor = 1.0f;
  } else if (bonus.FindChild("sphera")) {
    s.centre = bonus.GetPosition();
    s.half.x = s.half.y = 3.5f;
    s.round = true;
  }
  return s;
}

const CPAxisAlignedBox &RacerBox(const CPRacer &racer) {
  // Only racers whose car model is "uaz" use the collision box; all others use the bounding box.
  return racer.carModelName == "uaz" ? racer.GetCollisionBox() : racer.GetBoundingBox();
}

// A car touching a pusher leaves it at least this fast.
constexpr float kPushSpeed = 8.0f;

} // namespace

bool TouchesBonus(const CPRacer &racer, const CPGameObject &bonus) {
  const CPAxisAlignedBox &a = RacerBox(racer);
  const BonusShape s = ShapeOf(bonus);
  // Per axis: racer half 2, bonus half 1, factor 3.3 gives (2 + 1) / 3.3 ≈ 0.91, so the centres
  // must lie within 0.91 of each other on that axis.
  for (int i = 0; i < 3; ++i)
    if ((a.half[i] + s.half[i]) / s.factor < std::fabs(a.centre[i] - s.centre[i]))
      return false;
  return true;
}

bool IsPusher(const CPGameObject &object) {
  const std::string model = ModelName(object);
  return object.FindChild("sphera") || object.FindChild("v_bii") || model == "light" || model == "wall" ||
         object.GetName() == "light" || object.GetName() == "wall";
}

CPVector3 PushDirection(const CPRacer &racer, const CPGameObject &pusher) {
  const CPAxisAlignedBox &a = RacerBox(racer);
  const BonusShape s = ShapeOf(pusher);
  // Vertical offset is dropped so the push is always horizontal.
  CPVector3 d = a.centre - s.centre;
  d.z = 0.0f;
  CPVector3 away(0.0f);
  if (s.round) {
    if (glm::length(d) > 1e-4f)
      away = glm::normalize(d);
  } else {
    // Out through the side of the box the car is least deep in.
    const float inX = a.half.x + s.half.x - std::fabs(d.x), inY = a.half.y + s.half.y - std::fabs(d.y);
    // Example: d = (3, 0.5), racer halves (2, 1), pusher halves (2, 2) give inX = 1 and inY = 2.5,
    // so the car goes out along +x.
    if (inX <= inY && d.x != 0.0f)
      away = CPVector3(d.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    else if (d.y != 0.0f)
      away = CPVector3(0.0f, d.y > 0.0f ? 1.0f : -1.0f, 0.0f);
  }
  // Reached when the centres coincide on the chosen axis or, for a sphere, are closer than 1e-4.
  if (away == CPVector3(0.0f)) {
    // Dead centre: back the way the car came.
    away = -race_script::Forward(racer);
    away.z = 0.0f;
    // If the racer's forward has no horizontal part, +x is used so the result is never a zero
    // vector.
    away = glm::length(away) > 1e-4f ? glm::normalize(away) : CPVector3(1.0f, 0.0f, 0.0f);
  }
  return away;
}

void PushRacer(CPRacer &racer, const CPGameObject &pusher) {
  // Racers without this physics type are never pushed.
  auto *physics = dynamic_cast<CPPhysicData *>(racer.GetPhysicData());
  if (!physics)
    return;
  const CPVector3 away = PushDirection(racer, pusher);
  const float along = glm::dot(physics->GetVelocity(), away);
  // Only the shortfall is added: moving 3 along the way out, the impulse is (8 - 3) times the
  // mass; already at 8 or more, nothing is applied.
  if (along < kPushSpeed)
    physics->ApplyImpulse(away * ((kPushSpeed - along) * physics->GetMass()), racer.GetPosition());
}

void ApplyBonus(CPRacer &racer, CPBonusKind kind) {
  // Decides who sees the on-screen message: racers of player type as well as the level's player.
  const bool player = racer.HasType(CPRacer::kPlayer) || IsPlayer(racer);
  const CPVector3 at = racer.GetPosition();
  const char *message = nullptr;
  switch (kind) {
  case CPBonusKind::Repair:
    Effect("sparks4_remont", racer);
    PlayRaceSound("chik", &at);
    // Repair takes 20 off damage without going below zero, so 15 becomes 0.
    racer.damage = std::max(0.0f, racer.damage - 20.0f);
    message = "remont!";
    break;
  case CPBonusKind::SpeedUp:
    Effect("sparks4", racer);
    PlayRaceSound("bonus_fast");
    racer.boost = true;
    // UpdateBonuses counts this down and pushes the car forward until it runs out.
    racer.boostTimer = 2.0f;
    message = "uskorenie!";
    break;
  case CPBonusKind::SlowDown:
    Effect("sparks4red", racer);
    PlayRaceSound("bonus_slow");
    // The brake and the rear flares are switched back off by UpdateBonuses after kSlowTime.
    if (CPCar *car = race_script::CarOf(&racer))
      car->SetBrake(true);
    for (const char *flare : {"lflarerear", "rflarerear"})
      if (CPGameObject *f = racer.FindChild(flare))
        f->SetVisible(true);
    racer.slowed = true;
    racer.slowTimer = 0.0f;
    message = "zamedlenie!";
    break;
  case CPBonusKind::AbilityMinus:
    Effect("sparks4red", racer);
    PlayRaceSound("bonus_minus");
    // The count never drops below zero; the redraw is only asked for when it changed.
    if (racer.abilityCount > 0) {
      --racer.abilityCount;
      Post("game_interface", "redraw_abilities", "");
    }
    message = "sposobnost-1!";
    break;
  case CPBonusKind::AbilityPlus:
    Effect("sparks4", racer);
    PlayRaceSound("bonus_plus");
    if (racer.abilityCount < MaxAbilities()) {
      ++racer.abilityCount;
      Post("game_interface", "redraw_abilities", "");
    }
    message = "sposobnost+1!";
    break;
  case CPBonusKind::Gloom:
    Effect("sparks4_gloom", racer);
    PlayRaceSound("enter_sumrak");
    racer.doubleDamage = true;
    racer.doubleDamageTimer = 0.0f;
    // Only the level's player gets the screen look and gloom timer; other racers without the
    // player type are hidden instead, and player-type racers that are not the level's player get
    // neither.
    if (IsPlayer(racer)) {
      SetGloomLook(true);
      racer.inGloom = true;
      racer.gloomTimer = 0.0f;
    } else if (!racer.HasType(CPRacer::kPlayer)) {
      racer.SetVisible(false);
    }
    message = "uron_x2!";
    break;
  case CPBonusKind::None:
    return;
  }
  // The bonus list update is posted for every kind applied, even when an ability count was already
  // at its limit.
  Post("main", "update_bonus_list", BonusKey(kind));
  if (player && message)
    Post("game_interface", "show_message", message);
}

void UpdateBonuses(CPRacer &racer, float dt) {
  // Traffic racers take no bonuses, but the timers below still run for them.
  if (!racer.HasType(CPRacer::kTraffic)) {
    auto &list = BonusList();
    // The index only advances when nothing was erased, so after an erase the next entry is tested
    // at the same index; size is reread on each pass.
    for (std::size_t i = 0; i < list.size();) {
      CPGameObject *bonus = Live(list[i].object.Get());
      const CPBonusKind kind = bonus ? BonusKind(*bonus) : CPBonusKind::None;
      if (!bonus || !TouchesBonus(racer, *bonus)) {
        ++i;
        continue;
      }
      if (kind == CPBonusKind::None) {
        // Pushers stay listed and bounce every car that touches them.
        if (IsPusher(*bonus))
          PushRacer(racer, *bonus);
        ++i;
        continue;
      }
      // The entry goes before the scripts hear of it.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      ApplyBonus(racer, kind);
    }
  }

  if (racer.boost) {
    // Counts down from the 2 seconds set on pick-up.
    racer.boostTimer -= dt;
    if (racer.boostTimer <= 0.0f) {
      racer.boost = false;
    } else if (auto *physics = dynamic_cast<CPPhysicData *>(racer.GetPhysicData())) {
      // An impulse of 6 * dt * mass each frame works as a steady forward acceleration of 6 along
      // the car's forward.
      physics->ApplyImpulse(race_script::Forward(racer) * (kBoostAcceleration * dt * physics->GetMass()),
                            racer.GetPosition());
    }
  }
  if (racer.slowed) {
    racer.slowTimer += dt;
    if (racer.slowTimer >= kSlowTime) {
      racer.slowed = false;
      if (CPCar *car = race_script::CarOf(&racer))
        car->SetBrake(false);
    }
  }
  if (racer.doubleDamage) {
    racer.doubleDamageTimer += dt;
    // Double damage and the gloom look run on separate timers, both for kGloomTime.
    if (racer.doubleDamageTimer >= kGloomTime)
      racer.doubleDamage = false;
  }
  if (racer.inGloom) {
    racer.gloomTimer += dt;
    if (racer.gloomTimer >= kGloomTime) {
      racer.inGloom = false;
      SetGloomLook(false);
    }
  }
}

bool SpawnRandomBonus(float x, float y, int source) {
  const CPGameData *data = CPGameData::Instance();
  // Any bad source index or missing game data is logged and spawns nothing.
  if (!data || source < 0 || static_cast<std::size_t>(source) >= data->Missions().size()) {
    GetLog().Print(0, "SetBonus: there is no bonus source %d\n", source);
    return false;
  }
  const CPMission &mission = data->Missions()[static_cast<std::size_t>(source)];
  // The chance in percent: with p = 30 a roll of 0 to 30 passes, 31 rolls in 100.
  const int p = static_cast<int>(data->BonusChanceCoefficient() * mission.chance);
  if (p < std::rand() % 100)
    return false;
  const int r = std::rand() % 100;
  const CPChoice *chosen = nullptr;
  // A roll r picks the choice whose range [lower, upper) holds it; if ranges overlap the last
  // match wins, and with no match nothing spawns.
  for (const CPChoice &choice : mission.firstChoices)
    if (choice.lower <= r && r < choice.upper)
      chosen = &choice;
  CPShotPool *pool = CPShotPool::Instance();
  return chosen && pool && pool->Fire(chosen->name, CPVector3(x, y, 0), CPVector3(x, y, 0), -1.0f, nullptr);
}
