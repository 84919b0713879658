// Script functions of the shop: catalogues, car configuration and money.
#include "gamedata/CPGameData.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <initializer_list>

namespace {

// Every script function below fetches the game data through this. When it is null, the function
// returns 0, so the script receives no values at all.
CPGameData *Data() { return CPGameData::Instance(); }

// count, then a table of the available item names that are not fitted.
int ListNames(lua_State *L, CPShopKind kind, std::initializer_list<int> leftOut) {
  // Two results: the count first, then a table keyed 1 to count. The names in it are in the
  // catalogue's insertion order.
  CPGameData *d = Data();
  if (!d)
    return 0;
  const int limit = d->LevelLimit();
  std::vector<const std::string *> names;
  // With three or more super weapons already counted, nothing is offered. The count pushed is 0
  // and the table is empty.
  const bool full = kind == CPShopKind::SuperWeapon && d->car.superWeaponCount >= 3;
  if (!full)
    for (const auto &[name, item] : d->Catalogue(kind).List()) {
      // Items above the current level limit are skipped. An item whose level equals the limit is
      // still offered.
      if (item.level > limit)
        continue;
      bool fitted = false;
      // leftOut holds configuration value numbers counted from 1. Number 11 means the mine; the
      // others index values at number − 1. For example, GetBumperNames passes {6}, so the bumper
      // in values[5] is left out.
      for (int value : leftOut)
        fitted = fitted || name == (value == 11 ? d->car.mine : d->car.values[value - 1]);
      if (!fitted)
        names.push_back(&name);
    }
  // The pointers in names refer to the catalogue's own list entries. They are read only within
  // this call.
  lua_pushnumber(L, static_cast<double>(names.size()));
  lua_newtable(L);
  for (std::size_t i = 0; i < names.size(); ++i) {
    lua_pushstring(L, names[i]->c_str());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 2;
}

// title text, the numbers, description text, availability level. Nothing
// for a name the catalogue does not hold.
int ItemInfo(lua_State *L, CPShopKind kind) {
  // The title and description are looked up from their keys with GetString. The result count is
  // numbers.size() + 3. For example, a record with a price and two more numbers gives 6 results:
  // title, the 3 numbers, description and level.
  const char *name = TextArg(L, 1);
  CPGameData *d = Data();
  if (!d || !name)
    return 0;
  const CPShopItem *item = d->Catalogue(kind).Find(name);
  if (!item)
    return 0;
  lua_pushstring(L, d->GetString(item->titleKey).c_str());
  for (double n : item->numbers)
    lua_pushnumber(L, n);
  lua_pushstring(L, d->GetString(item->descriptionKey).c_str());
  lua_pushnumber(L, item->level);
  return static_cast<int>(item->numbers.size()) + 3;
}

// The order matches SetCarInfo's arguments: the nine values as strings, then the super-weapon
// count, then the mine. An empty string means nothing is fitted.
int PushConfig(lua_State *L, const CPCarConfig &config) {
  for (const std::string &v : config.values)
    lua_pushstring(L, v.c_str());
  lua_pushnumber(L, config.superWeaponCount);
  lua_pushstring(L, config.mine.c_str());
  return 11;
}

int GetWeaponInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Weapon); }
int GetMineInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Mine); }
int GetSuperWeaponInfo(lua_State *L) { return ItemInfo(L, CPShopKind::SuperWeapon); }
int GetBumperInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Bumper); }
int GetEquipmentInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Equipment); }
int GetArmorInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Armor); }
int GetEngineInfo(lua_State *L) { return ItemInfo(L, CPShopKind::Engine); }

int GetWeaponNames(lua_State *L) { return ListNames(L, CPShopKind::Weapon, {1, 2, 3}); }
int GetMineNames(lua_State *L) { return ListNames(L, CPShopKind::Mine, {11}); }
int GetSuperWeaponNames(lua_State *L) { return ListNames(L, CPShopKind::SuperWeapon, {}); }
int GetBumperNames(lua_State *L) { return ListNames(L, CPShopKind::Bumper, {6}); }
int GetEquipmentNames(lua_State *L) { return ListNames(L, CPShopKind::Equipment, {4, 5}); }
int GetArmorNames(lua_State *L) { return ListNames(L, CPShopKind::Armor, {8}); }
int GetEngineNames(lua_State *L) { return ListNames(L, CPShopKind::Engine, {7}); }

int GetCarInfo(lua_State *L) {
  CPGameData *d = Data();
  return d ? PushConfig(L, d->car) : 0;
}

// This reads committedCar instead of car. SetCarInfo never writes committedCar.
int GetRealCarInfo(lua_State *L) {
  CPGameData *d = Data();
  return d ? PushConfig(L, d->committedCar) : 0;
}

// A fresh configuration is built and then replaced whole. Any argument for which TextArg gives
// null leaves that value empty rather than keeping the old one.
int SetCarInfo(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  CPCarConfig config;
  for (int i = 0; i < 9; ++i)
    if (const char *v = TextArg(L, i + 1))
      config.values[i] = v;
  config.superWeaponCount = IntArg(L, 10);
  if (const char *v = TextArg(L, 11))
    config.mine = v;
  d->car = config;
  return 0;
}

int SetMoney(lua_State *L) {
  // Script numbers are doubles, narrowed to float here before they reach the game data.
  if (CPGameData *d = Data())
    d->SetMoney(static_cast<float>(NumberArg(L, 1)));
  return 0;
}

int GetMoney(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  lua_pushnumber(L, d->GetMoney());
  return 1;
}

// The result is always a boolean when game data exists. A null name gives false without any
// search.
int IsValidGameDataName(lua_State *L) {
  const char *name = TextArg(L, 1);
  CPGameData *d = Data();
  if (!d)
    return 0;
  bool found = false;
  // The kinds are searched in enum order, and the loop stops at the first catalogue that holds the
  // name.
  for (int k = 0; name && k < kShopKinds && !found; ++k)
    found = d->Catalogue(static_cast<CPShopKind>(k)).Find(name) != nullptr;
  lua_pushboolean(L, found);
  return 1;
}

int CommitCarSettings(lua_State *) {
  if (CPGameData *d = Data())
    d->CommitCarSettings();
  return 0;
}

int AutoSetting(lua_State *) {
  if (CPGameData *d = Data())
    d->AutoSetting();
  return 0;
}

int GetActiveCar(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  lua_pushstring(L, d->GetActiveCar().c_str());
  return 1;
}

} // namespace

// The main "shop" family gets 22 functions. GetRealCarInfo is registered only in the Extra table.
void RegisterShopFunctions(CPScriptTables &tables) {
  tables.AddFamily(ScriptTable::Main, "shop",
                   {
                       {"GetWeaponInfo", GetWeaponInfo},
                       {"GetMineInfo", GetMineInfo},
                       {"GetSuperWeaponInfo", GetSuperWeaponInfo},
                       {"GetBumperInfo", GetBumperInfo},
                       {"GetEquipmentInfo", GetEquipmentInfo},
                       {"GetArmorInfo", GetArmorInfo},
                       {"GetEngineInfo", GetEngineInfo},
                       {"GetWeaponNames", GetWeaponNames},
                       {"GetMineNames", GetMineNames},
                       {"GetSuperWeaponNames", GetSuperWeaponNames},
                       {"GetBumperNames", GetBumperNames},
                       {"GetEquipmentNames", GetEquipmentNames},
                       {"GetArmorNames", GetArmorNames},
                       {"GetEngineNames", GetEngineNames},
                       {"GetCarInfo", GetCarInfo},
                       {"SetCarInfo", SetCarInfo},
                       {"SetMoney", SetMoney},
                       {"GetMoney", GetMoney},
                       {"IsValidGameDataName", IsValidGameDataName},
                       {"CommitCarSettings", CommitCarSettings},
                       {"AutoSetting", AutoSetting},
                       {"GetActiveCar", GetActiveCar},
                   });
  tables.AddFamily(ScriptTable::Extra, "shop extra", {{"GetRealCarInfo", GetRealCarInfo}});
}
