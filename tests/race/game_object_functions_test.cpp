/*
 * Tests the game-object function family that is exposed to scripts. The fixture registers the
 * family and copies the test game folder into its directory, so that the script list can be
 * loaded. One test checks the family's order in the main table and that registering twice adds no
 * duplicates. The other builds a level with a player racer and a car hierarchy, hands objects to
 * the scene script as light userdata globals, activates the car with the script attached, and
 * checks the effects the script leaves behind.
 */
#include "RaceFakes.h"
#include "race/CPGameObjectFunctions.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "script/ScriptFixture.h"
#include "world/CPGameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

class GameObjectFunctionsTest : public ScriptFixture {
public:
  GameObjectFunctionsTest() {
    RegisterGameObjectFunctions();
    std::filesystem::copy(VELBROOK_RACE_GAME_DIR, dir.Path(), std::filesystem::copy_options::recursive);
  }

  // Pushes a raw pointer as light userdata into the scene script's state. The script gets no
  // ownership, so the object has to outlive the script's use of it.
  void SetGlobal(const char *name, void *pointer) {
    lua_State *L = Script("scene")->GetState();
    lua_pushlightuserdata(L, pointer);
    lua_setglobal(L, name);
  }
};

TEST_F(GameObjectFunctionsTest, TheFamilyStandsInTheMainTableInOrder) {
  const auto &main = ScriptTables().Entries(ScriptTable::Main);
  const char *names[] = {"GetChildObject", "SetVisible",  "SetCollision", "GetParentObject", "SetPosition",
                         "GetPosition",    "SetRotation", "GetBBoxInfo",  "CheckIntersection", "IsRigid",
                         "FindObject",     "SetObjectVisible", "ActivateObject"};
  // The thirteen functions must appear one after another, starting at GetChildObject.
  auto first = std::find_if(main.begin(), main.end(),
                            [](const ScriptFunction &f) { return std::strcmp(f.name, "GetChildObject") == 0; });
  ASSERT_NE(first, main.end());
  ASSERT_GE(main.end() - first, 13);
  for (int i = 0; i < 13; ++i)
    EXPECT_STREQ(first[i].name, names[i]);
  // Entries 1 and 11 share one function pointer.
  EXPECT_EQ(first[1].function, first[11].function) << "SetVisible and SetObjectVisible are one";
  // A second registration must not add another entry, so FindObject still appears only once.
  RegisterGameObjectFunctions();
  EXPECT_EQ(std::count_if(main.begin(), main.end(),
                          [](const ScriptFunction &f) { return std::strcmp(f.name, "FindObject") == 0; }),
            1);
}

// The scene script of the test game folder drives every function of the
// family on a car the engine hands it; it checks itself with assert().
TEST_F(GameObjectFunctionsTest, ASceneScriptWorksOnTheObjects) {
  ASSERT_TRUE(manager->LoadScriptList());
  CPLuaScript *script = Script("scene");
  ASSERT_NE(script, nullptr);

  CPLevel level;
  auto *player = new CPRacer;
  // The type combines two racer flags with a bitwise or.
  player->type = CPRacer::kMoonward | CPRacer::kPlayer;
  player->SetPosition(3, 0, 0);
  auto physics = std::make_unique<FakePhysics>(true, false);
  // The velocity (0, 3, 4) has length 5, and the expected impulse direction comes from it.
  physics->velocity = CPVector3(0, 3, 4);
  // A raw pointer is kept before the move, so the recorded impulses can be read after the script
  // has run.
  FakePhysics *playerPhysics = physics.get();
  player->SetPhysicData(std::move(physics));
  level.SetPlayer(player);

  CPGameObject car("car");
  car.SetPhysicData(std::make_unique<FakePhysics>(true, false));
  auto *body = new CPGameObject("body");
  // The badge shares the root's name "car" but sits one level down under body, and both wheels
  // share the name "wheel", so name lookups in the script must cope with duplicates.
  auto *badge = new CPGameObject("car");
  auto *wheel1 = new CPGameObject("wheel");
  auto *wheel2 = new CPGameObject("wheel");
  auto *arm = new CPGameObject("arm");
  car.AddChild(body);
  body->AddChild(badge);
  car.AddChild(wheel1);
  car.AddChild(wheel2);
  car.AddChild(arm);
  arm->SetPosition(2, 0, 0);
  arm->SetBoundingBox(CPBoundingBox({0, 0, 0}, {3, 1, 1}));
  // The arm sits at x = 2 with a box reaching x = 3. The transform is updated before the script
  // runs, so that the script reads placed objects.
  car.UpdateTransform();
  CPGameObject lamp("lamp");
  auto *stale = new CPGameObject("stale");
  // The address is taken as CPManagedObject before the delete, so the script is given a pointer to
  // an object that no longer exists.
  void *stalePointer = static_cast<CPManagedObject *>(stale);
  delete stale;

  SetGlobal("wheel1", static_cast<CPManagedObject *>(wheel1));
  SetGlobal("wheel2", static_cast<CPManagedObject *>(wheel2));
  SetGlobal("badge", static_cast<CPManagedObject *>(badge));
  SetGlobal("arm", static_cast<CPManagedObject *>(arm));
  SetGlobal("lamp", static_cast<CPManagedObject *>(&lamp));
  SetGlobal("stale", stalePointer);

  // The car is activated and given two passes, and each pass is checked for a script error,
  // including the one reported with the last error text.
  car.AttachScript(script);
  car.Activate(200);
  Pass();
  ASSERT_FALSE(script->HasFailed()) << script->GetLastError();
  Pass();
  ASSERT_FALSE(script->HasFailed()) << script->GetLastError();
  lua_State *L = script->GetState();
  lua_getglobal(L, "done");
  EXPECT_TRUE(lua_toboolean(L, -1)) << "the script reached its end";
  lua_pop(L, 1);

  EXPECT_FALSE(wheel1->IsVisible());
  EXPECT_FALSE(wheel2->IsVisible());
  EXPECT_TRUE(car.IsVisible());
  EXPECT_FALSE(arm->GetCollisionFlag());
  EXPECT_TRUE(lamp.IsActive());
  EXPECT_EQ(car.GetPosition(), CPVector3(10, 20, 0));
  // CheckIntersection(0, 0, 0, 5): the player 3 away is pushed against its
  // motion (unit (0, 0.6, 0.8)) with 72.
  ASSERT_EQ(playerPhysics->impulses.size(), 1u);
  // 72 times the unit motion (0, 0.6, 0.8), negated, gives y -43.2 and z -57.6.
  EXPECT_NEAR(playerPhysics->impulses[0].impulse.y, -43.2f, 1e-4f);
  EXPECT_NEAR(playerPhysics->impulses[0].impulse.z, -57.6f, 1e-4f);
  // The impulse is applied at the player's position.
  EXPECT_EQ(playerPhysics->impulses[0].at, CPVector3(3, 0, 0));
  // The kernel is reset while the level, the car and the lamp still exist.
  kernel.reset();
}

} // namespace
