/*
 * Tests the script-facing car and AI functions by running Lua chunks against a CPLevel. The level
 * holds the oval paths, the player on node 0 and two rivals on nodes 4 and 8. SetUp registers both
 * function families and then fills a fresh Lua state from ScriptTables(), so every chunk can call
 * them. Do, Set and Number form the bridge: chunks run through Do, racers go in as light userdata
 * with Set, and results come back as globals. Most checks read the racers' rigid bodies, cars and
 * child objects after a call.
 */
#include "TrackFixture.h"

#include "core/TempDir.h"
#include "gamedata/CPGameData.h"
#include "race/CPAIFunctions.h"
#include "race/CPCarFunctions.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "script/CPScriptTables.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// A level on the oval with the player's car and two rivals, and a script
// state with the whole script API.
class CarFunctions : public TrackFixture {
protected:
  void SetUp() override {
    TrackFixture::SetUp();
    RegisterAIFunctions();
    RegisterCarFunctions();
    level = std::make_unique<CPLevel>();
    // The fixture's three paths are handed to the level, so the tests reach the centre path
    // through level->GetCentrePath().
    level->SetPaths(std::move(centre), std::move(left), std::move(right));
    const auto &nodes = level->GetCentrePath()->GetNodes();
    // The player is a sunward racer with the player bit on top.
    player = Racer("audi_tt", *nodes[0], CPRacer::kSunward | CPRacer::kPlayer);
    level->SetPlayer(player);
    sunward = Racer("zil_130_", *nodes[4], CPRacer::kSunward);
    moonward = Racer("bmw", *nodes[8], CPRacer::kMoonward);
    level->AddRacer(sunward);
    level->AddRacer(moonward);
    // The level size that GetPositionForEnemy checks candidates against; a point 500 out falls
    // outside its 400 width.
    level->width = 400.0f;
    level->depth = 200.0f;
    L = luaL_newstate();
    luaL_openlibs(L);
    ScriptTables().Register(L);
  }

  void TearDown() override {
    lua_close(L);
    level.reset();
    TrackFixture::TearDown();
  }

  // Builds a racer with a kCarMass rigid box and the wheel and light children that the tests later
  // look up by name. It is placed 1.3 above the node and turned to the node's angle plus π/2, and
  // adding it to the world must succeed.
  CPRacer *Racer(const std::string &model, const CPPathNode &node, int type) {
    auto *racer = new CPRacer;
    racer->carModelName = model;
    racer->type = type;
    auto data = std::make_unique<CPPhysicData>(CPPhysicData::kRigid, kCarMass, racer);
    data->AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), CPVector3(2, 4, 1), 0.0f);
    racer->SetPhysicData(std::move(data));
    for (const char *child : {"w0", "w1", "w2", "w3", "stoplights", "stoplights2", "backlights", "backlights2",
                              "lflarerear", "rflarerear"})
      racer->AddChild(new CPGameObject(child));
    racer->SetPosition(node.centre + CPVector3(0, 0, 1.3f));
    // The π/2 offset here is why GetPlayerSplineAngle later reports 3 for a rotation of π/2 + 3.
    racer->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), CPSpline::Angle(node) + 1.5707963f));
    racer->UpdateTransform();
    EXPECT_TRUE(world->AddCar(racer));
    return racer;
  }

  // Runs a chunk; the error text, empty when it ran.
  std::string Do(const std::string &code) {
    // luaL_dostring returns 0 on success; on failure the message sits on top of the stack and is
    // popped, so the stack stays balanced across calls.
    if (luaL_dostring(L, code.c_str()) == 0)
      return "";
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  void Set(const char *name, CPGameObject *object) {
    // Casting to the CPManagedObject base before pushing makes the pointer match the one the tests
    // compare returned userdata against.
    lua_pushlightuserdata(L, static_cast<CPManagedObject *>(object));
    lua_setglobal(L, name);
  }
  double Number(const char *name) {
    lua_getglobal(L, name);
    // lua_tonumber gives 0 for nil or non-numbers, so a global that was never set reads as 0.
    const double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }

  static PRigidBody *Body(CPGameObject *o) { return dynamic_cast<CPPhysicData *>(o->GetPhysicData())->GetRigidBody(); }
  static CPCar *CarOf(CPGameObject *o) { return dynamic_cast<CPCar *>(o->GetCar()); }

  std::unique_ptr<CPLevel> level;
  CPRacer *player = nullptr, *sunward = nullptr, *moonward = nullptr;
  lua_State *L = nullptr;
};

void ExpectFamily(const char *first, const std::vector<const char *> &names) {
  // Finds the first name in the main table and checks that the following entries carry the given
  // names in order; it asserts that enough entries remain before indexing.
  const auto &main = ScriptTables().Entries(ScriptTable::Main);
  auto at = std::find_if(main.begin(), main.end(), [&](const ScriptFunction &f) { return std::strcmp(f.name, first) == 0; });
  ASSERT_NE(at, main.end());
  ASSERT_GE(static_cast<std::size_t>(main.end() - at), names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_STREQ(at[static_cast<std::ptrdiff_t>(i)].name, names[i]);
}

TEST_F(CarFunctions, BothFamiliesStandInTheMainTableInOrder) {
  ExpectFamily("SetPlayerName",
               {"SetPlayerName", "GetPlayerName", "PlayerApplyImpulse", "PlayerNitro", "GetPlayerSpeed", "InitPlayer",
                "SetCarParams", "GetPlayerPosition", "IsPlayerMoveForward", "StopPlayerCar", "GetPlayerDirection",
                "GetPlayerMass", "LockPlayers", "LockPlayer", "ThrowPlayer", "ApplyImpulse", "Clone", "GetObjectSpeed",
                "IsLightLeft", "IsDarkLeft", "IsPlayerMovingBackwards", "IsInGloom", "GetPlayerSlide", "GetNitro",
                "IsNitro", "SetBrake", "Jump", "Spawn", "Pup", "Pdown", "Pleft", "Pright"});
  ExpectFamily("GetAICount",
               {"GetAICount", "GetEnemyData", "CrossPlayerRay", "AddEnemy", "GetPositionForEnemy", "GetEnemyType",
                "IsEnemySourceNear", "GetAIPositions", "GetSplineLinePoint", "GetSplineLineCount",
                "GetClosestLineCenter", "ActivateAbilitiesAI", "GetPlayerSpeedAI", "PlayerNitroAI",
                "SetAbilitiesCountAI", "GetPlayerDirectionAI", "GetPlayerSplineAngle", "GetNearestSunwardPlayer",
                "GetNearestMoonwardPlayer", "GetAIDamage"});
}

TEST_F(CarFunctions, SetCarParamsDrivesAsScriptsCountIt) {
  Set("car", player);
  Run(0.5f);
  // A first argument of 1 drives in reverse at -1, and a steering of 2 comes out as 0.7, while -1
  // and -0.2 below pass straight through.
  ASSERT_EQ(Do("SetCarParams(car, 1, 2)"), "");
  EXPECT_FLOAT_EQ(CarOf(player)->GetDrive(), -1.0f) << "1 drives in reverse";
  EXPECT_FLOAT_EQ(CarOf(player)->GetSteering(), 0.7f);
  Run(0.5f);
  ASSERT_EQ(Do("SetCarParams(car, 1, 2)"), "");
  // The second reversing call, after half a second of driving backwards, shows backlights2.
  EXPECT_TRUE(player->FindChild("backlights2")->IsVisible()) << "reversing shows the second reverse-light model";
  ASSERT_EQ(Do("SetCarParams(car, -1, -0.2)"), "");
  EXPECT_FLOAT_EQ(CarOf(player)->GetDrive(), 1.0f);
  EXPECT_FLOAT_EQ(CarOf(player)->GetSteering(), -0.2f);
  ASSERT_EQ(Do("SetCarParams(nil, 1, 1) SetCarParams(12345, 1, 1)"), "") << "null and forged objects do nothing";
}

TEST_F(CarFunctions, ImpulsesVelocitiesAndMass) {
  Set("car", sunward);
  PRigidBody *body = Body(player);
  body->SetVelocity(CPVector3(10, 0, 0));
  ASSERT_EQ(Do("StopPlayerCar()"), "");
  // kCarMass follows from the next checks: an impulse of 32 gives 2 up, and 16 takes sunward from
  // 1 to 2, so it is 16; StopPlayerCar's -40 then leaves 10 - 2.5 = 7.5.
  EXPECT_NEAR(body->GetVelocity().x, 10.0f - 40.0f / kCarMass, 1e-4f) << "the impulse is (-40, 0, 0)";

  body->SetVelocity(CPVector3(0.0f));
  ASSERT_EQ(Do("PlayerApplyImpulse(0, 0, 32)"), "");
  EXPECT_NEAR(body->GetVelocity().z, 2.0f, 1e-4f);
  EXPECT_NEAR(glm::length(body->GetAngularVelocity()), 0.0f, 1e-5f) << "at the player's position";
  const CPVector3 p = player->GetPosition();
  lua_pushnumber(L, p.x + 1.0);
  lua_setglobal(L, "px");
  // The six-argument form, with px one unit beyond the player's x, applies the impulse off the
  // body's centre and so sets the body spinning.
  ASSERT_EQ(Do("PlayerApplyImpulse(px, 0, 0, 0, 0, 16)"), "");
  EXPECT_GT(glm::length(body->GetAngularVelocity()), 0.1f) << "off the centre it turns the car";

  // Jump sets the velocity to (1, 2, 3), giving a speed of √14; GetPlayerMass with no argument
  // reads the player.
  ASSERT_EQ(Do("Jump(car, 1, 2, 3) speed = GetObjectSpeed(car) mass = GetPlayerMass(car) own = GetPlayerMass()"), "");
  EXPECT_EQ(Body(sunward)->GetVelocity(), CPVector3(1, 2, 3));
  EXPECT_NEAR(Number("speed"), std::sqrt(14.0), 1e-5);
  EXPECT_FLOAT_EQ(Number("mass"), kCarMass);
  EXPECT_FLOAT_EQ(Number("own"), kCarMass);
  ASSERT_EQ(Do("ApplyImpulse(car, 16, 0, 0)"), "");
  EXPECT_NEAR(Body(sunward)->GetVelocity().x, 2.0f, 1e-4f);
  ASSERT_EQ(Do("none = GetObjectSpeed(nil)"), "");
  EXPECT_EQ(Number("none"), 0.0);
}

TEST_F(CarFunctions, NonFiniteNumbersNeverReachTheKit) {
  Set("car", sunward);
  const CPVector3 before = Body(sunward)->GetVelocity();
  // 0/0 is NaN and math.huge is infinite. Each call must raise no Lua error, leave sunward's
  // velocity as it was and keep the player's finite, and the refusals are written to the log.
  for (const char *call : {"ApplyImpulse(car, 0/0, 0, 0)", "ApplyImpulse(car, math.huge, 0, 0)",
                           "PlayerApplyImpulse(0, -math.huge, 0)", "PlayerApplyImpulse(0/0, 0, 0, 1, 1, 1)",
                           "Jump(car, 0, 0/0, 0)", "SetCarParams(car, 0/0, 0)", "SetCarParams(car, 1, math.huge)"}) {
    ASSERT_EQ(Do(call), "") << call;
    EXPECT_EQ(Body(sunward)->GetVelocity(), before) << call;
    EXPECT_TRUE(std::isfinite(Body(player)->GetVelocity().x)) << call;
  }
  EXPECT_FLOAT_EQ(CarOf(sunward)->GetDrive(), 0.0f);
  EXPECT_NE(log.find("ApplyImpulse refused"), std::string::npos) << log;
  EXPECT_NE(log.find("Jump refused"), std::string::npos) << log;
}

TEST_F(CarFunctions, ThrowPlayerLiftsSunwardCarsOnly) {
  struct Case {
    CPRacer *racer;
    float lift; // upward velocity gained
  };
  Body(moonward)->SetVelocity(CPVector3(0.0f));
  // ThrowPlayer gives the zil sunward 31.25 upward and the moonward nothing; after renaming it to
  // audi_tt the same racer gets 62.5, twice as much.
  for (const Case c : {Case{sunward, 31.25f}, Case{moonward, 0.0f}}) {
    Set("car", c.racer);
    Body(c.racer)->SetVelocity(CPVector3(0.0f));
    ASSERT_EQ(Do("ThrowPlayer(car)"), "");
    EXPECT_NEAR(Body(c.racer)->GetVelocity().z, c.lift, 1e-3f) << c.racer->carModelName;
  }
  sunward->carModelName = "audi_tt";
  Set("car", sunward);
  Body(sunward)->SetVelocity(CPVector3(0.0f));
  ASSERT_EQ(Do("ThrowPlayer(car)"), "");
  EXPECT_NEAR(Body(sunward)->GetVelocity().z, 62.5f, 1e-3f);
}

TEST_F(CarFunctions, LocksBrakesAndNitro) {
  Set("car", player);
  ASSERT_EQ(Do("SetBrake(car, true)"), "");
  EXPECT_TRUE(CarOf(player)->GetBrake());
  EXPECT_TRUE(player->FindChild("stoplights2")->IsVisible());
  // While the player is locked, both SetBrake and PlayerNitro are ignored.
  ASSERT_EQ(Do("LockPlayer(true) SetBrake(car, false) PlayerNitro(1)"), "");
  EXPECT_TRUE(CarOf(player)->GetBrake()) << "nothing while locked";
  EXPECT_EQ(CarOf(player)->GetBurn(), 0.0f);
  ASSERT_EQ(Do("LockPlayer(false) PlayerNitro(1) n = GetNitro() on = IsNitro()"), "");
  EXPECT_EQ(CarOf(player)->GetBurn(), 1.0f);
  // A full burn of 1 reads as 100 through GetNitro.
  EXPECT_EQ(Number("n"), 100.0);
  lua_getglobal(L, "on");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  // Once the level is finished, PlayerNitro no longer changes the burn.
  level->finished = true;
  ASSERT_EQ(Do("PlayerNitro(0)"), "");
  EXPECT_EQ(CarOf(player)->GetBurn(), 1.0f) << "ignored once the run is finished";

  ASSERT_EQ(Do("LockPlayers(true)"), "");
  EXPECT_TRUE(player->locked && sunward->locked && moonward->locked);
  ASSERT_EQ(Do("LockPlayers(false)"), "");
  // With slowed set, braking shows the rear flares and releasing the brake leaves it applied.
  player->slowed = true;
  ASSERT_EQ(Do("SetBrake(car, true)"), "");
  EXPECT_TRUE(player->FindChild("lflarerear")->IsVisible());
  ASSERT_EQ(Do("SetBrake(car, false)"), "");
  EXPECT_FALSE(player->FindChild("rflarerear")->IsVisible());
  EXPECT_TRUE(CarOf(player)->GetBrake()) << "the slowed car's brake is left alone";
}

TEST_F(CarFunctions, SidesNamesSlideAndPlayerQueries) {
  Set("car", moonward);
  // GetPlayerName(12) passes a plain number, not a racer, and gets an empty string.
  ASSERT_EQ(Do("light = IsLightLeft() dark = IsDarkLeft() slide = GetPlayerSlide() name = GetPlayerName(car) "
                "nobody = GetPlayerName(12) x, y, z = GetPlayerPosition() dx, dy, dz = GetPlayerDirection() "
                "speed = GetPlayerSpeed()"),
            "");
  EXPECT_EQ(Number("light"), 1.0);
  EXPECT_EQ(Number("dark"), 1.0);
  EXPECT_EQ(Number("slide"), 1.0);
  lua_getglobal(L, "name");
  EXPECT_STREQ(lua_tostring(L, -1), "bmw");
  lua_getglobal(L, "nobody");
  EXPECT_STREQ(lua_tostring(L, -1), "");
  lua_pop(L, 2);
  EXPECT_FLOAT_EQ(Number("x"), player->GetPosition().x);
  EXPECT_NEAR(Number("dx"), 1.0, 1e-4) << "the player starts along +x";
  // A moonward wreck (damage 100) no longer counts, so IsDarkLeft turns from 1 to 0.
  moonward->damage = 100.0f;
  ASSERT_EQ(Do("dark = IsDarkLeft()"), "");
  EXPECT_EQ(Number("dark"), 0.0);

  player->SetPosition(0, 0, 1.3f);
  player->UpdateTransform();
  // With the car removed, GetNitro returns nil instead of a number.
  player->SetCar(nullptr);
  ASSERT_EQ(Do("n = GetNitro()"), "");
  lua_getglobal(L, "n");
  EXPECT_TRUE(lua_isnil(L, -1)) << "no car, no answer";
  lua_pop(L, 1);
}

TEST_F(CarFunctions, LiveTuningStepsTheSelectedField) {
  CPCar *car = CarOf(player);
  // Thirty Pup calls stop at index 0, and thirty Pdown calls from 8 stop at 18, so the index stays
  // within 0 to 18.
  ASSERT_EQ(Do("for i = 1, 30 do Pup() end"), "");
  EXPECT_EQ(GetTuningIndex(), 0);
  // Two Pright and one Pleft leave the field at index 8 one step up, at 160.
  ASSERT_EQ(Do("for i = 1, 8 do Pdown() end Pright() Pright() Pleft()"), "");
  EXPECT_EQ(GetTuningIndex(), 8);
  EXPECT_FLOAT_EQ(car->damping, 160.0f);
  ASSERT_EQ(Do("for i = 1, 30 do Pdown() end Pleft()"), "");
  EXPECT_EQ(GetTuningIndex(), 18);
  EXPECT_FLOAT_EQ(car->pitchInertia, 0.05f);
  ASSERT_EQ(Do("for i = 1, 30 do Pup() end"), "");
}

TEST_F(CarFunctions, SpawnPutsAnOverturnedRacerBackOnTheRoad) {
  Set("car", sunward);
  sunward->SetRotation(cpm::QuaternionRotationAxis(CPVector3(1, 0, 0), 3.14159265f));
  sunward->SetPosition(sunward->GetPosition() + CPVector3(3, 2, 0));
  sunward->UpdateTransform();
  // Spawn puts the overturned sunward upright 2 above node 4's centre with zero velocity.
  ASSERT_EQ(Do("Spawn(car)"), "");
  const CPVector3 up = sunward->GetRotation() * CPVector3(0, 0, 1);
  EXPECT_GT(up.z, 0.99f);
  const CPPathNode &node = *level->GetCentrePath()->GetNodes()[4];
  EXPECT_NEAR(glm::length(sunward->GetPosition() - (node.centre + CPVector3(0, 0, 2))), 0.0f, 1e-3f);
  EXPECT_EQ(Body(sunward)->GetVelocity(), CPVector3(0.0f));
  // Within a second it does not happen again.
  sunward->SetPosition(0, 0, 30);
  ASSERT_EQ(Do("Spawn(car)"), "");
  EXPECT_EQ(sunward->GetPosition(), CPVector3(0, 0, 30));
}

TEST_F(CarFunctions, RespawnAvoidsTheSpotOfAnotherCar) {
  // The rival sits on the node's centre: the first point free of it is used.
  const CPPathNode &node = *level->GetCentrePath()->GetNodes()[8];
  sunward->SetPosition(node.centre + CPVector3(0, 0, 20));
  sunward->UpdateTransform();
  moonward->SetPosition(node.centre + CPVector3(0, 0, 1.3f));
  moonward->UpdateTransform();
  Set("car", sunward);
  sunward->SetPosition(node.centre + CPVector3(2, 0, 20));
  ASSERT_EQ(Do("Spawn(car)"), "");
  const CPVector3 at = sunward->GetPosition();
  // With moonward on node 8's centre, sunward must be placed more than 2 away from it in the
  // ground plane.
  EXPECT_GT(glm::length(CPVector3(at.x, at.y, 0) - CPVector3(node.centre.x, node.centre.y, 0)), 2.0f);
}

TEST_F(CarFunctions, PathQueries) {
  const auto &nodes = level->GetCentrePath()->GetNodes();
  ASSERT_EQ(Do("count = GetSplineLineCount() x0, y0 = GetSplineLinePoint(0) x1, y1 = GetSplineLinePoint(1)"), "");
  EXPECT_EQ(Number("count"), 1.0);
  EXPECT_FLOAT_EQ(Number("x0"), nodes.front()->centre.x);
  // Point 1 is the last node, one step back from the first.
  EXPECT_FLOAT_EQ(Number("x1"), nodes.back()->centre.x) << "one step back from the first node";
  EXPECT_FLOAT_EQ(Number("y1"), nodes.back()->centre.y);

  const CPPathNode &n5 = *nodes[5];
  lua_pushnumber(L, n5.centre.x + 3);
  lua_setglobal(L, "nx");
  lua_pushnumber(L, n5.centre.y);
  lua_setglobal(L, "ny");
  ASSERT_EQ(Do("cx, cy, half, angle = GetClosestLineCenter(nx, ny, 0, 2) "
                "far = select('#', GetClosestLineCenter(5000, 5000, 0, 0))"),
            "");
  EXPECT_EQ(Number("far"), 0.0) << "far from the road: nothing";
  // A half of 0.5 comes back for these arguments; far from the road the call returns no values at
  // all.
  EXPECT_EQ(Number("half"), 0.5);
  // The first node within 20 walking back from the end, then two forward.
  const CPPathNode *found = nullptr;
  // Mirrors the lookup: walk back from the last node until a centre lies within 20 of (nx, ny),
  // then step two nodes forward.
  for (const CPPathNode *n = nodes.back().get(); !found; n = n->prev)
    if (std::hypot(n->centre.x - (n5.centre.x + 3), n->centre.y - n5.centre.y) <= 20.0f)
      found = n;
  found = found->next->next;
  EXPECT_FLOAT_EQ(Number("cx"), found->centre.x);
  EXPECT_NEAR(Number("angle"), CPSpline::Angle(*found) - 3.14159265 / 2, 1e-5);

  ASSERT_EQ(Do("heading, along = GetPlayerSplineAngle(true)"), "");
  EXPECT_NEAR(Number("along"), 0.0, 1e-3) << "the first node points along +x";
  EXPECT_NEAR(Number("heading"), 0.0, 1e-3);
  // The extra 3 rad on top of the construction offset of π/2 reads back as a heading of 3.
  player->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), 1.5707963f + 3.0f));
  ASSERT_EQ(Do("heading, along = GetPlayerSplineAngle()"), "");
  EXPECT_NEAR(Number("heading"), 3.0, 1e-3);
}

TEST_F(CarFunctions, MovingForwardIsAgainstTheCameraView) {
  // Before a camera view source is set, the call returns nothing.
  ASSERT_EQ(Do("none = select('#', IsPlayerMoveForward())"), "");
  EXPECT_EQ(Number("none"), 0.0) << "no camera, no answer";
  CPVector3 eye(0.0f), look(1, 0, 0);
  SetCameraViewSource([&](CPVector3 &e, CPVector3 &l) {
    e = eye;
    l = look;
    return true;
  });
  struct Case {
    CPVector3 velocity;
    bool forward;
  };
  // With the look along +x, (5,0,0) and (1,5,0) have a positive dot with it and count as forward,
  // while (-5,1,0) does not.
  for (const Case c : {Case{CPVector3(5, 0, 0), true}, Case{CPVector3(1, 5, 0), true}, Case{CPVector3(-5, 1, 0), false}}) {
    Body(player)->SetVelocity(c.velocity);
    ASSERT_EQ(Do("f = IsPlayerMoveForward()"), "");
    lua_getglobal(L, "f");
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.forward) << c.velocity.x << "," << c.velocity.y;
    lua_pop(L, 1);
  }
  SetCameraViewSource(nullptr);
}

TEST_F(CarFunctions, MovingBackwardsAgainstTheRace) {
  Body(player)->SetVelocity(CPVector3(10, 0, 0));
  ASSERT_EQ(Do("back = IsPlayerMovingBackwards()"), "");
  lua_getglobal(L, "back");
  EXPECT_FALSE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  // The same velocity counts as moving backwards once the race is reversed.
  level->reversed = true;
  ASSERT_EQ(Do("back = IsPlayerMovingBackwards()"), "");
  lua_getglobal(L, "back");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
}

TEST_F(CarFunctions, RacerQueries) {
  Set("sun", sunward);
  Set("moon", moonward);
  sunward->abilityCount = 2;
  // ActivateAbilitiesAI returns the ability count, and 4.7 is stored as 4. GetAICount returns a
  // single nil, and GetEnemyData for 'rat' gives 0 first.
  ASSERT_EQ(Do("n = ActivateAbilitiesAI(sun) SetAbilitiesCountAI(moon, 4.7) m = ActivateAbilitiesAI(moon) "
                "d1 = GetAIDamage(moon) d2 = GetAIDamage('bmw_i745') d3 = GetAIDamage('zil_130') "
                "dx, dy = GetPlayerDirectionAI(sun) count = select('#', GetAICount()) v = GetAICount() "
                "a, b, c, d, e = GetEnemyData('rat')"),
            "");
  moonward->damage = 40.0f;
  EXPECT_EQ(Number("n"), 2.0);
  EXPECT_EQ(Number("m"), 4.0);
  EXPECT_EQ(Number("count"), 1.0);
  lua_getglobal(L, "v");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 1);
  EXPECT_EQ(Number("a"), 0.0);
  // Re-reading after damage is set to 40 shows that 'bmw_i745' picks the racer whose model is bmw.
  ASSERT_EQ(Do("d2 = GetAIDamage('bmw_i745')"), "");
  EXPECT_EQ(Number("d2"), 40.0) << "the car id names the model bmw";
  EXPECT_NEAR(Number("dx"), glm::normalize(sunward->GetRotation() * CPVector3(0, -1, 0)).x, 1e-5);

  Run(0.5f);
  CarOf(sunward)->SetControls(1.0f, 0.0f);
  CarOf(sunward)->Nitro(1.0f);
  Run(1.0f);
  // PlayerNitroAI with only the racer stops the nitro burn; with the extra arguments 1 and 2 it
  // brakes and cuts the drive to 0.
  ASSERT_EQ(Do("s = GetPlayerSpeedAI(sun) PlayerNitroAI(sun)"), "");
  EXPECT_NEAR(Number("s"), CarOf(sunward)->GetSpeed(), 1e-4);
  EXPECT_EQ(CarOf(sunward)->GetBurn(), 0.0f);
  ASSERT_EQ(Do("PlayerNitroAI(sun, 1, 2)"), "");
  EXPECT_TRUE(CarOf(sunward)->GetBrake());
  EXPECT_EQ(CarOf(sunward)->GetDrive(), 0.0f);
}

TEST_F(CarFunctions, NearestSideCarsRaysAndEnemyPlaces) {
  lua_pushnumber(L, moonward->GetPosition().x);
  lua_setglobal(L, "mx");
  lua_pushnumber(L, moonward->GetPosition().y);
  lua_setglobal(L, "my");
  ASSERT_EQ(Do("x, y, z, who, dist = GetNearestSunwardPlayer(mx, my, 0) "
                "mx2, my2, mz2, who2, d2 = GetNearestMoonwardPlayer(0, 0, 0)"),
            "");
  lua_getglobal(L, "who");
  const void *nearest = lua_touserdata(L, -1);
  lua_getglobal(L, "who2");
  EXPECT_EQ(lua_touserdata(L, -1), static_cast<CPManagedObject *>(moonward));
  lua_pop(L, 2);
  const CPVector3 from(moonward->GetPosition().x, moonward->GetPosition().y, 0.0f);
  const float toSun = glm::length(sunward->GetPosition() - from);
  const float toPlayer = glm::length(player->GetPosition() - from);
  // The nearest sunward racer is searched from moonward's x and y at height 0, and the expected
  // one is worked out the same way here.
  EXPECT_EQ(nearest, static_cast<CPManagedObject *>(toSun < toPlayer ? sunward : static_cast<CPRacer *>(player)));
  EXPECT_NEAR(Number("dist"), std::min(toSun, toPlayer), 1e-3);

  // A ray from (0,0,50) down to (0,0,10) hits nothing, and the returned point is its end.
  ASSERT_EQ(Do("free, rx, ry, rz = CrossPlayerRay(0, 0, 50, 0, 0, 10)"), "");
  lua_getglobal(L, "free");
  EXPECT_TRUE(lua_toboolean(L, -1)) << "the sky is empty";
  lua_pop(L, 1);
  EXPECT_EQ(Number("rz"), 10.0);

  // The player stands still: candidates lie on the square of side 40 about it.
  level->playerSpeed = 0.0f;
  ASSERT_EQ(Do("ok, ex, ey = GetPositionForEnemy('rat', 40)"), "");
  const CPVector3 p = player->GetPosition();
  const float dx = std::abs(static_cast<float>(Number("ex")) - p.x), dy = std::abs(static_cast<float>(Number("ey")) - p.y);
  // With the player at speed 0, the candidate lies 20 from it in x or y, on the edge of the square
  // of side 40.
  EXPECT_TRUE(std::abs(dx - 20.0f) < 1e-3f || std::abs(dy - 20.0f) < 1e-3f) << dx << " " << dy;
  ASSERT_EQ(Do("ok, ex, ey = GetPositionForEnemy('rat', 40, true, 10, 20)"), "");
  // With an explicit position of (10, 20), the result comes back 2 further along each axis.
  EXPECT_EQ(Number("ex"), 12.0);
  EXPECT_EQ(Number("ey"), 22.0);
  lua_getglobal(L, "ok");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_pop(L, 1);
  ASSERT_EQ(Do("ok, ex, ey = GetPositionForEnemy('rat', 40, true, 500, 0)"), "");
  lua_getglobal(L, "ok");
  EXPECT_FALSE(lua_toboolean(L, -1)) << "outside the level";
  lua_pop(L, 1);
}

} // namespace

namespace {

TEST_F(CarFunctions, AnOverturnedRacerIsPutBackOnTheRoadAndTheSpeedStored) {
  Run(0.5f);
  CarOf(player)->SetControls(1.0f, 0.0f);
  Run(1.0f);
  ASSERT_EQ(Do("speed = GetPlayerSpeed()"), "");
  EXPECT_GT(Number("speed"), 5.0);
  EXPECT_FLOAT_EQ(Number("speed"), CarOf(player)->GetSpeed());

  // Dropped upside down beside the road.
  const CPPathNode &node = *level->GetCentrePath()->GetNodes()[6];
  moonward->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.14159265f));
  moonward->SetPosition(node.centre + CPVector3(0, 4, 3));
  moonward->UpdateTransform();
  // Within 0.2 s the overturned moonward beside the road is upright, on the road and above its
  // surface.
  Run(0.2f);
  const CPVector3 up = moonward->GetRotation() * CPVector3(0, 0, 1);
  EXPECT_GT(up.z, 0.95f);
  EXPECT_LT(OffCentre(moonward->GetPosition()), kRoadHalfWidth);
  EXPECT_GT(moonward->GetPosition().z, 1.5f) << "placed above the road";

  // A locked racer stays as it lies.
  sunward->locked = true;
  sunward->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.14159265f));
  sunward->UpdateTransform();
  Run(0.2f);
  EXPECT_LT((sunward->GetRotation() * CPVector3(0, 0, 1)).z, -0.5f);
}

} // namespace

namespace {

TEST_F(CarFunctions, PlayerNameGoesToTheGameData) {
  TempDir folder;
  CPGameData data;
  // The CPGameData made above receives the name; GetPlayerName with nil reads the same name as
  // with no argument.
  ASSERT_EQ(Do("SetPlayerName('Vera') n = GetPlayerName() m = GetPlayerName(nil)"), "");
  EXPECT_EQ(data.playerName, "Vera");
  lua_getglobal(L, "n");
  EXPECT_STREQ(lua_tostring(L, -1), "Vera");
  lua_getglobal(L, "m");
  EXPECT_STREQ(lua_tostring(L, -1), "Vera") << "nil is no racer";
  lua_pop(L, 2);
  ASSERT_EQ(Do("InitPlayer()"), "") << "loading a missing player file leaves the game data standing";
}

} // namespace

TEST_F(CarFunctions, EnemySourcesWithinTheRingAroundThePlayer) {
  TempDir dir;
  // Each source line gives an object name, a source name, a flag and a weighted type list; the
  // lookup below places those objects relative to the player.
  TempDir::Write(dir.Path() / "Data/Levels/m.txt", "0.5 1 2 3 rocket,100 7 jeep,60;truck,40\n"
                                                   "1.5 4 5 6 nitro,100 0 bus,10\n"
                                                   "sources\n"
                                                   "p251 ring 1 0 jeep,0;truck,100\n"
                                                   "p249 inner 1 0 jeep,100\n"
                                                   "p399 ring2 1 0 jeep,100\n"
                                                   "p401 outer 1 0 jeep,100\n"
                                                   "p30 north 0 0 bus,100\n");
  CPGameData data;
  const CPVector3 p = player->GetPosition();
  data.SetLevelObjectLookup([p](const std::string &name, float (&at)[3]) {
    const std::map<std::string, CPVector3> offsets = {{"p251", {25.1f, 0, 0}}, {"p249", {0, 24.9f, 0}},
                                                      {"p399", {-39.9f, 0, 0}}, {"p401", {0, -40.1f, 0}},
                                                      {"p30", {30, 0, 0}}};
    const CPVector3 v = p + offsets.at(name);
    at[0] = v.x, at[1] = v.y, at[2] = v.z;
    return true;
  });
  ASSERT_TRUE(data.LoadMissionInfo("m.txt"));

  struct Case {
    const char *call;
    bool near;
  };
  // The offsets place the sources at 24.9, 25.1, 39.9, 40.1 and 30 from the player, and only 25.1
  // and 39.9 count as near, so the ring lies between 25 and 40. The boolean must also match the
  // source's flag: ring answers only to true and north only to false.
  for (const Case &c : {Case{"true, 'ring'", true}, Case{"false, 'ring'", false}, Case{"true, 'inner'", false},
                        Case{"true, 'ring2'", true}, Case{"true, 'outer'", false}, Case{"false, 'north'", true},
                        Case{"true, 'north'", false}, Case{"true, 'nowhere'", false}, Case{"true, nil", false}}) {
    ASSERT_EQ(Do(std::string("near = IsEnemySourceNear(") + c.call + ")"), "");
    lua_getglobal(L, "near");
    EXPECT_EQ(lua_toboolean(L, -1) != 0, c.near) << c.call;
    lua_pop(L, 1);
  }

  // A point in the ring: its type by the percentage ranges (jeep has none).
  ASSERT_EQ(Do("t, src, x, y = GetEnemyType('ring', true)"), "");
  // jeep has a weight of 0 and truck 100, so truck is always drawn.
  ASSERT_EQ(Do("assert(t == 'truck' and src == true, tostring(t))"), "");
  EXPECT_NEAR(Number("x"), p.x + 25.1, 1e-3);
  EXPECT_NEAR(Number("y"), p.y, 1e-3);
  // None: the name read as a mission number, at the player.
  ASSERT_EQ(Do("t, src, x, y = GetEnemyType('2', false)"), "");
  ASSERT_EQ(Do("assert(t == 'nitro' and src == false, tostring(t))"), "");
  EXPECT_NEAR(Number("x"), p.x, 1e-3);
  EXPECT_NEAR(Number("y"), p.y, 1e-3);
  // north is asked with the wrong flag, and neither 7 nor nil names a mission or a source, so each
  // returns an empty type and false.
  for (const char *call : {"GetEnemyType('north', true)", "GetEnemyType('7', true)", "GetEnemyType(nil, true)"}) {
    ASSERT_EQ(Do(std::string("t, src = ") + call), "");
    ASSERT_EQ(Do("assert(t == '' and src == false, tostring(t))"), "") << call;
  }
}

TEST_F(CarFunctions, NearestSideCarsSkipWrecksAndCountTrafficOnlyWhenAsked) {
  auto add = [&](int type, const CPVector3 &at) {
    auto *r = new CPRacer;
    r->type = type;
    r->SetPosition(at);
    r->UpdateTransform();
    level->AddRacer(r);
    return r;
  };
  auto nearest = [&](const std::string &args) -> const void * {
    EXPECT_EQ(Do("n = select('#', GetNearestMoonwardPlayer(" + args + ")) "
                 "x, y, z, who, d = GetNearestMoonwardPlayer(" + args + ")"),
              "");
    lua_getglobal(L, "who");
    const void *who = lua_touserdata(L, -1);
    lua_pop(L, 1);
    // A found racer returns five values and none returns zero, so n must agree with who.
    EXPECT_EQ(Number("n"), who ? 5.0 : 0.0) << args;
    return who;
  };
  const CPVector3 m = moonward->GetPosition();
  const std::string at = std::to_string(m.x) + ", " + std::to_string(m.y) + ", " + std::to_string(m.z);
  EXPECT_EQ(nearest(at), static_cast<CPManagedObject *>(moonward));

  moonward->damage = 100.0f;
  EXPECT_EQ(nearest(at), nullptr) << "a wreck is no target";
  CPRacer *traffic = add(CPRacer::kTraffic, m + CPVector3(3, 0, 0));
  EXPECT_EQ(nearest(at), nullptr);
  EXPECT_EQ(nearest(at + ", true"), static_cast<CPManagedObject *>(traffic));

  // Only the first five racers count, twenty with the flag.
  add(CPRacer::kSunward, m);
  add(CPRacer::kSunward, m);
  CPRacer *sixth = add(CPRacer::kMoonward, m + CPVector3(1, 0, 0));
  EXPECT_EQ(nearest(at), nullptr);
  EXPECT_EQ(nearest(at + ", true"), static_cast<CPManagedObject *>(sixth));
  EXPECT_NEAR(Number("d"), 1.0, 1e-3);

  // The player counts by its type bit alone, and nothing lies 10000 away.
  player->type |= CPRacer::kMoonward;
  EXPECT_EQ(nearest(at), static_cast<CPManagedObject *>(player));
  EXPECT_EQ(nearest("20000, 0, 0"), nullptr);
  EXPECT_EQ(nearest("0/0, 0, 0"), nullptr);
}
