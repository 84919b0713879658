#pragma once

#include "CPLevelSource.h"

#include "Sound/CNSoundManager.h"
#include "core/CPFileWriter.h"
#include "gamedata/GameDataFixture.h"
#include "race/CPBonuses.h"
#include "race/CPLevel.h"
#include "race/CPLevelFunctions.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "race/CPWeaponFunctions.h"
#include "race/CPWeapons.h"

#include <string>

// A small level written by the level tool: the player at the origin facing
// -y, an enemy 12 units ahead of it and one 30 units to its side. Every car
// model has a 2 x 4 x 1.5 box, a machine gun "mgun" with four flashes, a
// shotgun and a rocket launcher. The scripts "main", "game_interface",
// "gamemenu" and "enemy" record the commands they get; the enemy racers'
// script is "enemy".
class WeaponsFixture : public GameDataFixture {
public:
  static constexpr const char *kLevel = R"(
[level]
header = 0, 0, 40, 0
[objects]
player = 0, 0, 0
enemy1 = 0, -12, 0
enemy2 = 30, 0, 0
stolb_start_left = -6, 0, 0
stolb_start_right = 6, 0, 0
[path c_path]
closed = 1
point = 0, 0, 0
point = 50, 0, 0
point = 50, 50, 0
[path left]
point = 0, 0, 0
point = 5, 0, 0
[path right]
point = 0, 0, 0
point = 5, 0, 0
)";

  static constexpr const char *kShots = R"(
// Test shot types.
[trasser11]
class = tracer
damage = 3
speed = 100
range = 40
impact = hit
[trasser13]
class = tracer
speed = 100
range = 40
[rocket1]
class = rocket
speed = 17
gravity = 9.8
range = 60
impact = boom
[boom]
class = explosion
damage = 30
radius = 5
life = 0.5
[hit]
class = explosion
life = 0.1
[spikes]
class = mine
damage = 25
radius = 2
arm = 0.5
impact = hit
[sparks4]
class = explosion
[sparks4red]
class = explosion
[sparks4_remont]
class = explosion
)";

  WeaponsFixture() {
    RegisterLevelFunctions();
    RegisterCameraFunctions();
    RegisterWeaponFunctions();
    RegisterBonusFunctions();
    CPRacer::SetObjectLoader([](const std::string &name, int) { return MakeCar(name); });
    // weapons: price; pellets; spread; ammo; damage; speed; divisor; shots/s; precision
    AddWeapon("mgun", {100, 1, 0, 100, 4, 0, 10, 10, 1});
    AddWeapon("shotgun", {100, 6, 0, 10, 2, 0, 12, 2, 1});
    AddWeapon("rlauncher", {100, 1, 0, 10, 10, 0, 5, 1, 1});
    CPShopItem mine;
    mine.numbers = {100, 2, 0, 0.25, 1, 25, 0.5, 60};
    data->Catalogue(CPShopKind::Mine).Add("spikes", mine);
    Write("Data/shots.txt", kShots);
  }
  ~WeaponsFixture() override {
    pool.reset();
    delete CPLevel::Instance();
    BonusList().clear();
    CPRacer::SetObjectLoader(nullptr);
  }

  void AddWeapon(const std::string &name, std::vector<double> numbers) {
    CPShopItem item;
    item.numbers = std::move(numbers);
    data->Catalogue(CPShopKind::Weapon).Add(name, item);
  }

  static CPGameObject *MakeCar(const std::string &name) {
    auto *car = new CPGameObject(name);
    const CPBoundingBox box(CPVector3(0.0f), CPVector3(1.0f, 2.0f, 0.75f));
    car->SetBoundingBox(box);
    car->AddCollisionBox(box);
    for (const char *weapon : {"mgun", "shotgun", "rlauncher"}) {
      auto *w = new CPGameObject(weapon);
      w->SetPosition(0, 0, 1);
      w->SetVisible(false);
      const std::string flash = std::string("flare_") + weapon;
      for (const std::string &f : {flash, flash + "_01", flash + "_02", flash + "_03"}) {
        auto *child = new CPGameObject(f);
        child->SetPosition(0, -1.5f, 0);
        w->AddChild(child);
      }
      car->AddChild(w);
    }
    return car;
  }

  // Writes the level and the scripts, loads the level with the player's car
  // armed as given. Object scripts are listed for the level's models to
  // carry; they start when their objects are activated.
  void Load(const std::vector<std::string> &weapons, const std::string &mine = "", const char *source = kLevel,
            const std::vector<std::pair<std::string, std::string>> &objectScripts = {}) {
    CPLevelFile file;
    std::string error;
    ASSERT_TRUE(ParseLevelSource(source, "arena", file, error)) << error;
    CPFileWriter out("Data\\Levels\\arena.lvl", false);
    file.Write(out);
    ASSERT_EQ(out.Save(), 0);
    for (std::size_t i = 0; i < 3; ++i)
      data->committedCar.values[i] = i < weapons.size() ? weapons[i] : "";
    data->committedCar.mine = mine;
    // "main" is also of the category "main", which hears player_dead.
    std::string list;
    for (const char *s : {"main", "game_interface", "gamemenu", "enemy"}) {
      WriteScript(s, kCommandRecorder);
      list += std::string(s) + " t_system " + s + "\n";
    }
    for (const auto &[name, text] : objectScripts) {
      WriteScript(name, text);
      list += name + " t_level race\n";
    }
    WriteList(list);
    ASSERT_TRUE(manager->LoadScriptList());
    for (const char *s : {"main", "game_interface", "gamemenu", "enemy"})
      ASSERT_TRUE(StartScript(s));
    pool = std::make_unique<CPShotPool>();
    ASSERT_TRUE(pool->LoadTypes());
    ASSERT_EQ(Lua("return InitLevel('arena', false)"), "true") << log;
    level = CPLevel::Instance();
    player = level->GetPlayer();
    ahead = level->Racers()[0];
    aside = level->Racers()[1];
    for (CPRacer *r : level->Racers())
      r->AttachScript(Script("enemy"));
    Pass();
    Clear();
  }

  // Runs a chunk in the "main" script's state and answers its first result
  // as text.
  std::string Lua(const std::string &chunk) {
    lua_State *L = Script("main")->GetState();
    const int top = lua_gettop(L);
    if (luaL_dostring(L, chunk.c_str()) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_settop(L, top);
      return "error: " + error;
    }
    std::string out = "nil";
    if (lua_gettop(L) > top) {
      if (lua_isboolean(L, top + 1))
        out = lua_toboolean(L, top + 1) ? "true" : "false";
      else if (lua_isstring(L, top + 1))
        out = lua_tostring(L, top + 1);
    }
    lua_settop(L, top);
    return out;
  }

  // Makes a racer reachable from Lua as a global.
  void Expose(const char *global, CPGameObject *object) {
    lua_State *L = Script("main")->GetState();
    lua_pushlightuserdata(L, object);
    lua_setglobal(L, global);
  }

  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i)
      pool->Advance(dt);
  }

  // What a recorder got since the last Clear.
  std::string Got(const std::string &script) {
    Pass();
    return Text(script, "got");
  }
  void Clear() {
    for (const char *s : {"main", "game_interface", "gamemenu", "enemy"}) {
      lua_State *L = Script(s)->GetState();
      lua_pushstring(L, "");
      lua_setglobal(L, "got");
    }
  }

  CNSoundManager sounds;
  std::unique_ptr<CPShotPool> pool;
  CPLevel *level = nullptr;
  CPRacer *player = nullptr, *ahead = nullptr, *aside = nullptr;
};
