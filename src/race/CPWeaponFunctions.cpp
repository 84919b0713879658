/*
 * Lua bindings for weapons, shots, player damage, abilities, mana and bonuses, entered into the
 * Main script table by the two registration functions at the end. Arguments come through the
 * script argument helpers, and a missing argument, pool or game data makes a binding return no
 * results and change nothing. Shots go through the shot pool with damage -1, so each type's own
 * damage applies, and with no owner except the smart bomb's. Lightning tracers are made here,
 * owned by the pool but left out of its active list, and the script itself steps them through
 * UpdateTrasser.
 */
#include "race/CPWeaponFunctions.h"

#include "core/CPKernel.h"
#include "gamedata/CPGameData.h"
#include "race/CPBonuses.h"
#include "race/CPLevel.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "race/CPWeapons.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptManager.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

namespace {

// Only PlayerShot increments it and PlayerShotCount reads it; nothing here resets it.
int playerShots = 0;

// False while no level exists.
bool RaceOver() {
  CPLevel *level = race_script::Level();
  return level && level->finished;
}

// Fires a shot type by the pool at a point with a direction; the name and
// the point come from the script.
int FireAt(lua_State *L, const char *function, const CPVector3 &direction) {
  const char *type = TextArg(L, 1);
  CPVector3 at;
  CPShotPool *pool = CPShotPool::Instance();
  if (type && pool && race_script::VectorArg(L, 2, function, at))
    pool->Fire(type, at, direction, -1.0f, nullptr);
  return 0;
}

int Shot(lua_State *L) {
  const char *type = TextArg(L, 1);
  CPGameObject *object = ObjectArg<CPGameObject>(L, 2);
  CPVector3 local;
  CPShotPool *pool = CPShotPool::Instance();
  // No shot fires once the race has finished.
  if (!type || !object || !pool || RaceOver() || !race_script::VectorArg(L, 3, "Shot", local))
    return 0;
  // The script's point is local to the object and is moved into world space by its world
  // transform; the shot gets no direction.
  pool->Fire(type, cpm::TransformCoord(local, object->GetWorldTransform()), CPVector3(0.0f), -1.0f, nullptr);
  return 0;
}

int Explosion(lua_State *L) { return FireAt(L, "Explosion", CPVector3(0.0f)); }

int DirectionalExplosion(lua_State *L) {
  CPVector3 direction;
  // The direction is read first; without it nothing fires.
  if (!race_script::VectorArg(L, 5, "DirectionalExplosion", direction))
    return 0;
  return FireAt(L, "DirectionalExplosion", direction);
}

int SmartBomb(lua_State *) {
  CPGameData *data = CPGameData::Instance();
  // Fires only while the committed car has super weapons left.
  if (!data || data->committedCar.superWeaponCount <= 0)
    return 0;
  CPRacer *player = race_script::Player();
  // Fired at the origin when there is no player; the player, when present, is the owner.
  if (CPShotPool *pool = CPShotPool::Instance())
    pool->Fire("super", player ? player->GetPosition() : CPVector3(0.0f), CPVector3(0.0f), -1.0f, player);
  // The count is decremented and the menu posted to after the pool was asked, fired or not.
  --data->committedCar.superWeaponCount;
  PostToGameMenu();
  return 0;
}

int SetShotFunction(lua_State *L) {
  // The flag is read before the racer; without a racer it is ignored.
  const bool flag = BoolArg(L, 2);
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    SetShot(*racer, flag);
  return 0;
}

int SetMineShotFunction(lua_State *L) {
  const bool flag = BoolArg(L, 2);
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    SetMineShot(*racer, flag);
  return 0;
}

int SetNextWeapon(lua_State *L) {
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    NextWeapon(*racer);
  return 0;
}

int SetPrevWeapon(lua_State *L) {
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    PrevWeapon(*racer);
  return 0;
}

int SetCurrentWeapon(lua_State *L) {
  const char *name = TextArg(L, 2);
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  if (!racer || !name)
    return 0;
  // The old weapon is hidden only if it is still live.
  if (CPManagedObject::IsLive(racer->weapons.visual))
    racer->weapons.visual->SetVisible(false);
  // A name with no such child leaves no weapon visual, so nothing is shown.
  racer->weapons.visual = racer->FindChild(name);
  if (racer->weapons.visual)
    racer->weapons.visual->SetVisible(true);
  return 0;
}

int SetWeaponPos(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  CPVector3 at;
  if (!racer || !race_script::VectorArg(L, 2, "SetWeaponPos", at))
    return 0;
  if (CPGameObject *visual = racer->weapons.visual; CPManagedObject::IsLive(visual)) {
    visual->SetPosition(at);
    // Updating the racer's transform makes the moved visual's world transform follow.
    racer->UpdateTransform();
  }
  return 0;
}

int PlayerShot(lua_State *) {
  ++playerShots;
  return 0;
}

int DamagePlayer(lua_State *L) {
  const double amount = NumberArg(L, 2);
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  if (!racer) {
    lua_pushboolean(L, 1);
    return 1;
  }
  const CPGameData *data = CPGameData::Instance();
  const float before = racer->GetHealth();
  // Damage scaled by the game's coefficient (1 without game data): health 30, amount 8,
  // coefficient 1.5 gives 18.
  const float health = before - static_cast<float>(amount) * (data ? data->DamageCoefficient() : 1.0f);
  CPScriptManager *scripts = CPScriptManager::Instance();
  // Posted only when health crosses from above 20 to 20 or below, as in the 30 to 18 case.
  if (before > 20.0f && health <= 20.0f && scripts)
    scripts->PostToScript("main", "say_critical", "");
  // Damage is the health missing from 100; true means the racer lives, and true also comes back
  // when no racer is given.
  if (health >= 0.0f) {
    racer->damage = 100.0f - health;
    PostToGameMenu();
    lua_pushboolean(L, 1);
    return 1;
  }
  // Below zero, damage sits at 100 and player_dead is posted once per racer, guarded by its
  // deathReported flag.
  racer->damage = 100.0f;
  PostToGameMenu();
  if (!racer->deathReported && scripts) {
    racer->deathReported = true;
    scripts->PostToCategory("main", "player_dead", "");
  }
  lua_pushboolean(L, 0);
  return 1;
}

int KillPlayer(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  if (!racer)
    return 0;
  // Hidden, taken out of physics and out of the level; the object itself is not deleted here.
  racer->SetVisible(false);
  if (CPPhysicWorld *world = CPPhysicWorld::Instance())
    world->RemoveBody(racer);
  if (CPLevel *level = race_script::Level())
    level->RemoveRacer(racer);
  return 0;
}

int ActivateAbilities(lua_State *L) {
  const CPRacer *player = race_script::Player();
  const CPGameData *data = CPGameData::Instance();
  // Two results: the player's ability count, 0 without a player, and the game's maximum.
  lua_pushnumber(L, player ? player->abilityCount : 0);
  lua_pushnumber(L, data ? data->maxAbilityCount : 0);
  return 2;
}

int SetAbilitiesCount(lua_State *L) {
  if (CPRacer *player = race_script::Player())
    player->abilityCount = IntArg(L, 1);
  return 0;
}

int SetMaxAbilityCount(lua_State *L) {
  if (CPGameData *data = CPGameData::Instance())
    data->maxAbilityCount = IntArg(L, 1);
  return 0;
}

int GetPlayerMana(lua_State *L) {
  const CPGameData *data = CPGameData::Instance();
  lua_pushnumber(L, data ? data->mana : 0);
  return 1;
}

int SetPlayerMana(lua_State *L) {
  if (CPGameData *data = CPGameData::Instance())
    data->mana = IntArg(L, 1);
  return 0;
}

int StartLighting(lua_State *L) {
  const char *name = TextArg(L, 1);
  CPVector3 at, direction;
  CPShotPool *pool = CPShotPool::Instance();
  if (!name || !pool || !race_script::VectorArg(L, 2, "StartLighting", at) ||
      !race_script::VectorArg(L, 5, "StartLighting", direction))
    return 0;
  // A one-off tracer type built in code, not taken from the pool's types; the launch damage of 10
  // replaces its 1.5, since only a negative damage falls back to the type's.
  CPShotType type;
  type.name = name;
  type.shotClass = CPShotType::kTracer;
  type.owner = "enemy";
  type.speed = 10.0f;
  type.damage = 1.5f;
  type.halfWidth = 1.5f;
  type.texture = "razlom.dds";
  type.effect = "light_nofog.fx";
  type.materialType = 103;
  type.impact = "sparks";
  type.sound = "morvath.wav,3d";
  // The pool owns the tracer until Clear, but it is not in the active list, so only UpdateTrasser
  // moves it.
  CPTracerShot *tracer = pool->AdoptLightning(new CPTracerShot(type));
  tracer->Launch(at, direction, 10.0f, nullptr);
  // The script keeps this light userdata to pass back to UpdateTrasser.
  lua_pushlightuserdata(L, tracer);
  return 1;
}

int UpdateTrasser(lua_State *L) {
  auto *tracer = ObjectArg<CPTracerShot>(L, 1);
  if (!tracer)
    return 0;
  const CPKernel *kernel = CPKernel::Instance();
  CPShot::Hit hit;
  // One step of the kernel's frame time, 0 without a kernel; the hit's damage is not applied here,
  // only the racer goes back to the script.
  const int status = tracer->Step(kernel ? kernel->GetFrameTime() : 0.0f, hit);
  lua_pushnumber(L, status);
  if (!hit.racer)
    return 1;
  lua_pushlightuserdata(L, hit.racer);
  return 2;
}

// ---- bonuses ------------------------------------------------------------------

int AddBonusFunction(lua_State *L) {
  const int number = IntArg(L, 2);
  if (CPGameObject *object = ObjectArg<CPGameObject>(L, 1))
    AddBonus(object, number);
  return 0;
}

int EraseBonusFunction(lua_State *L) {
  if (CPGameObject *object = ObjectArg<CPGameObject>(L, 1))
    EraseBonus(object);
  return 0;
}

int GetBonusesCount(lua_State *L) {
  lua_pushnumber(L, static_cast<lua_Number>(BonusList().size()));
  return 1;
}

int GetBonusList(lua_State *L) {
  // Builds {object, number} pairs at indices 1, 2, ...
  lua_newtable(L);
  int i = 0;
  for (const CPBonusEntry &entry : BonusList()) {
    lua_pushnumber(L, ++i);
    lua_newtable(L);
    lua_pushnumber(L, 1);
    lua_pushlightuserdata(L, entry.object.Get());
    lua_settable(L, -3);
    lua_pushnumber(L, 2);
    lua_pushnumber(L, entry.number);
    lua_settable(L, -3);
    // The stack holds the outer table, the index and the inner table, so this stores the pair at
    // the index.
    lua_settable(L, -3);
  }
  return 1;
}

int ClearBonuses(lua_State *) {
  // Empties the list without touching the objects in it.
  BonusList().clear();
  return 0;
}

int SetBonus(lua_State *L) {
  // The first two numbers and the third as an integer pass straight to SpawnRandomBonus.
  SpawnRandomBonus(static_cast<float>(NumberArg(L, 1)), static_cast<float>(NumberArg(L, 2)), IntArg(L, 3));
  return 0;
}

} // namespace

// Gives code outside this file the counter in the anonymous namespace.
int PlayerShotCount() { return playerShots; }

// The script names are the keys; some differ from the C++ functions, e.g. SetShot calls
// SetShotFunction.
void RegisterWeaponFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "weapons and shots",
                           {
                               {"Shot", Shot},
                               {"SetWeaponPos", SetWeaponPos},
                               {"SmartBomb", SmartBomb},
                               {"Explosion", Explosion},
                               {"DirectionalExplosion", DirectionalExplosion},
                               {"UpdateTrasser", UpdateTrasser},
                               {"PlayerShot", PlayerShot},
                               {"SetShot", SetShotFunction},
                               {"SetMineShot", SetMineShotFunction},
                               {"SetCurrentWeapon", SetCurrentWeapon},
                               {"SetPrevWeapon", SetPrevWeapon},
                               {"SetNextWeapon", SetNextWeapon},
                               {"ActivateAbilities", ActivateAbilities},
                               {"SetAbilitiesCount", SetAbilitiesCount},
                               {"SetMaxAbilityCount", SetMaxAbilityCount},
                               {"GetPlayerMana", GetPlayerMana},
                               {"SetPlayerMana", SetPlayerMana},
                               {"KillPlayer", KillPlayer},
                               {"DamagePlayer", DamagePlayer},
                               {"StartLighting", StartLighting},
                           });
}

// The bonus bindings go into the same Main table as a separate family.
void RegisterBonusFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "bonuses",
                           {
                               {"SetBonus", SetBonus},
                               {"AddBonus", AddBonusFunction},
                               {"EraseBonus", EraseBonusFunction},
                               {"GetBonusList", GetBonusList},
                               {"GetBonusesCount", GetBonusesCount},
                               {"ClearBonuses", ClearBonuses},
                           });
}
