/*
 * Runs level loading through the Lua functions InitLevel, StartLevel, StopLevel, DeleteLevel and
 * the camera calls, with a stub object loader that checks the resource kind asked for each model
 * name. One source, kFullLevel, holds every record kind and is written under several names, or
 * with lines removed, to cover level numbers, single, time and no-racer modes, and each failure
 * message. Failed loads must leave no new level, and must not disturb one already loaded.
 * StopLevel empties the level but keeps the instance, and DeleteLevel removes it. The last tests
 * drive the game camera frame by frame.
 */
#include "LevelWriter.h"

#include "core/CPFileWriter.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "race/CPLevel.h"
#include "race/CPLevelFunctions.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "script/CPScriptTables.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>

namespace {

// src_north appears twice, and the test expects the later position. ghost names the model the
// loader refuses.
const char *kFullLevel = R"(
[level]
header = 0, 0, 40, 0
light = 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0
[objects]
player = 0, -5, 0.5, 0, 0, -0.7071068, 0.7071068
enemy1 = 4, -5, 0.5
enemy_a = 8, -5, 0.5
"checkpoint7,6" = 50, 0, 0
checkpoint03 = 0, 50, 0
chk12_gate = 10, 10, 0
src_north = 1, 2, 3
src_north = 4, 5, 6
crate2 = 20, 20, 0
arrow_blue = 30, 30, 0
ghost = 1, 1, 1
stolb_start_left = -6, 0, 0
stolb_start_right = 6, 0, 0
[path c_path]
closed = 1
point = 0, 0, 0
point = 50, 0, 0
point = 50, 50, 0
point = 0, 50, 0
[path extra]
point = 0, 0, 0
point = 5, 0, 0
[path left]
closed = 1
point = 2, 2, 0
point = 48, 2, 0
point = 48, 48, 0
point = 2, 48, 0
[path right]
closed = 1
point = -2, -2, 0
point = 52, -2, 0
point = 52, 52, 0
point = -2, 52, 0
)";

class LevelLoad : public ::testing::Test {
protected:
  void SetUp() override {
    // Every log line is appended, so each case can clear it and search its own messages.
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    CPSettings::RestoreDefaults();
    RegisterLevelFunctions();
    RegisterCameraFunctions();
    // Every model loads except "ghost.rdf", which stands for a file the
    // resource manager cannot give.
    CPRacer::SetObjectLoader([this](const std::string &name, int kind) -> CPGameObject * {
      loaded.push_back(name);
      // The expected kind is chosen by name: "road_phys" prefix for roads, "land.rdf" for terrain,
      // a "level" prefix or "test.rdf" for the level mesh, and any other name for a model.
      const int expected = name.rfind("road_phys", 0) == 0 ? CPLevel::kRoadResourceKind
                           : name == "land.rdf"             ? CPLevel::kTerrainResourceKind
                           : name.rfind("level", 0) == 0 || name == "test.rdf" ? CPLevel::kLevelMeshResourceKind
                                                                                : CPLevel::kModelResourceKind;
      EXPECT_EQ(kind, expected) << name;
      return name == "ghost.rdf" ? nullptr : new CPGameObject(name);
    });
    L = luaL_newstate();
    luaL_openlibs(L);
    ScriptTables().Register(L);
  }
  void TearDown() override {
    lua_close(L);
    delete CPLevel::Instance();
    CPRacer::SetObjectLoader(nullptr);
    GetLog().SetListener(nullptr);
  }

  void WriteLevel(const std::string &name, const std::string &source) { WriteLevelSource(name, source); }
  void WriteBytes(const std::string &name, const std::string &bytes) {
    TempDir::Write(dir.Path() / "Data" / "Levels" / (name + ".lvl"), bytes);
  }

  // Runs Lua and answers the global "result" as text.
  std::string Run(const std::string &code) {
    // On a Lua error the message on the stack top is printed with the failure.
    EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    lua_getglobal(L, "result");
    // Booleans become "true" or "false". Numbers and strings go through lua_tostring, and anything
    // else gives "nil".
    std::string out = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                           : (lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil");
    lua_pop(L, 1);
    return out;
  }

  TempDir dir;
  std::string log;
  std::vector<std::string> loaded;
  lua_State *L = nullptr;
};

TEST_F(LevelLoad, ALevelWithEveryRecordKind) {
  WriteLevel("test", kFullLevel);
  ASSERT_EQ(Run("result = InitLevel('test', false)"), "true") << log;
  CPLevel *level = CPLevel::Instance();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(Run("local w, d = GetLevelSize() result = w .. 'x' .. d"), "3000x3000");
  EXPECT_EQ(level->levelNumber, 0);

  ASSERT_EQ(level->checkpoints.size(), 2u);
  // The two checkpoint records get different radii, 15 and 9.
  EXPECT_EQ(level->checkpoints[0].radius, 15.0f);
  EXPECT_EQ(level->checkpoints[1].radius, 9.0f);
  EXPECT_EQ(level->checkpoints[1].position, CPVector3(0, 50, 0));
  ASSERT_NE(level->checkpoints[0].object, nullptr);
  EXPECT_EQ(level->checkpoints[0].object->GetName(), "checkpoint.rdf");

  // chk12_gate becomes gate 12, loaded from "gate.rdf" and hidden at first.
  ASSERT_EQ(level->gates.count(12), 1u);
  EXPECT_EQ(level->gates[12]->GetName(), "gate.rdf");
  EXPECT_FALSE(level->gates[12]->IsVisible());
  EXPECT_EQ(level->enemySources.at("north"), CPVector3(4, 5, 6));
  ASSERT_EQ(level->arrows.size(), 1u);
  EXPECT_EQ(level->arrows[0]->GetName(), "arrow_blue.rdf");

  // Scene objects: two checkpoints, crate and arrow; the ghost did not load
  // and the poles are positions only.
  ASSERT_EQ(level->Objects().size(), 4u);
  EXPECT_EQ(level->Objects()[2]->GetName(), "crate.rdf");
  EXPECT_EQ(level->Objects()[2]->GetPosition(), CPVector3(20, 20, 0));
  EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()).count("stolb_start_left.rdf"), 0u);
  // startLine is the left pole minus the right: (-6, 0, 0) - (6, 0, 0) = (-12, 0, 0). The midpoint
  // of the two poles is the origin.
  EXPECT_EQ(level->startLine, CPVector3(-12, 0, 0));
  EXPECT_EQ(level->startMidpoint, CPVector3(0, 0, 0));

  ASSERT_NE(level->GetCentrePath(), nullptr);
  EXPECT_EQ(level->GetCentrePath()->GetPathName(), "c_path");
  EXPECT_EQ(level->GetLeftPath()->GetPathName(), "left");
  EXPECT_EQ(level->GetRightPath()->GetPathName(), "right");
  EXPECT_FALSE(level->GetCentrePath()->GetNodes().empty());
  EXPECT_EQ(level->firstNode, level->GetCentrePath()->GetFirstNode());

  // Both "enemy1" and "enemy_a" are spawn points; a level not named levelN
  // gives its enemies no model name.
  EXPECT_EQ(level->racerNames, (std::vector<std::string>{"1", "2"}));
  ASSERT_EQ(level->Racers().size(), 2u);
  // Racers are placed 2 above their record: z 0.5 becomes 2.5.
  EXPECT_EQ(level->Racers()[1]->GetPosition(), CPVector3(8, -5, 2.5f));
  // The enemy model name is built from the racer name "2".
  EXPECT_EQ(level->Racers()[1]->carModelName, "2_enemy.rdf");
  CPRacer *player = level->GetPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->HasType(CPRacer::kPlayer));
  EXPECT_EQ(player->GetPosition(), CPVector3(0, -5, 2.5f));
  EXPECT_EQ(player->carModelName, "zil_130_.rdf");
  // Stored (0, 0, -s, c) is placed as a quarter turn about +z.
  EXPECT_NEAR(player->GetRotation().z, 0.7071068f, 1e-6f);
  EXPECT_NEAR(player->GetRotation().w, 0.7071068f, 1e-6f);
}

TEST_F(LevelLoad, SingleAndTimeModes) {
  WriteLevel("level3", kFullLevel);
  ASSERT_EQ(Run("result = InitLevel('level3', false)"), "true") << log;
  CPLevel *level = CPLevel::Instance();
  // A name of the form levelN gives level number N and named enemy models.
  EXPECT_EQ(level->levelNumber, 3);
  EXPECT_EQ(level->racerNames, (std::vector<std::string>{"subaru1", "subaru2"}));

  // Time mode, the second argument, drops the checkpoints and leaves only the crate and the arrow
  // as scene objects.
  ASSERT_EQ(Run("result = InitLevel('level3', true)"), "true");
  EXPECT_TRUE(level->checkpoints.empty());
  EXPECT_EQ(level->Objects().size(), 2u);
  EXPECT_EQ(level->racerNames, (std::vector<std::string>{"zil_130_1", "zil_130_2"}));

  // The third argument loads no racers but keeps the checkpoints.
  ASSERT_EQ(Run("result = InitLevel('level3', false, true)"), "true");
  EXPECT_TRUE(level->racerNames.empty());
  EXPECT_TRUE(level->Racers().empty());
  EXPECT_EQ(level->checkpoints.size(), 2u);
}

TEST_F(LevelLoad, FailedLoadsLeaveNoLevelBehind) {
  std::string full = kFullLevel;
  // Removes the first occurrence only, and the line must be present in the source.
  auto without = [&](const std::string &line) {
    std::string text = full;
    text.erase(text.find(line), line.size());
    return text;
  };
  WriteLevel("noplayer", without("player = 0, -5, 0.5, 0, 0, -0.7071068, 0.7071068\n"));
  WriteLevel("nopoles", without("stolb_start_left = -6, 0, 0\nstolb_start_right = 6, 0, 0\n"));
  std::string renamed = full;
  // 13 is the length of "[path c_path]", so the centre path loses its required name.
  renamed.replace(renamed.find("[path c_path]"), 13, "[path centre]");
  WriteLevel("nocentre", renamed);
  // Thirty zero bytes: a file that exists but cannot hold the required records.
  WriteBytes("short", std::string(30, '\0'));
  struct Case {
    const char *script, *logged;
  } cases[] = {
      {"result = InitLevel('missing', false)", "Data\\Levels\\missing.lvl: the level file does not read"},
      {"result = InitLevel('../Levels/test', false)", "../Levels/test"},
      {"result = InitLevel('noplayer', false)", "Data\\Levels\\noplayer.lvl: the level has no \"player\" record"},
      {"result = InitLevel('nopoles', false)",
       "the level has no \"stolb_start_left\", \"stolb_start_right\" record"},
      {"result = InitLevel('short', false)", "Data\\Levels\\short.lvl"},
  };
  for (const Case &c : cases) {
    log.clear();
    EXPECT_EQ(Run(c.script), "false") << c.script;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.script << "\n" << log;
    // No case may leave an instance behind.
    EXPECT_EQ(CPLevel::Instance(), nullptr) << c.script;
  }
  log.clear();
  EXPECT_EQ(Run("result = InitLevel('nocentre', false)"), "false");
  EXPECT_NE(log.find("\"c_path\""), std::string::npos) << log;

  // A level already loaded stays as it was.
  WriteLevel("test", kFullLevel);
  ASSERT_EQ(Run("result = InitLevel('test', false)"), "true");
  CPLevel *level = CPLevel::Instance();
  CPRacer *player = level->GetPlayer();
  EXPECT_EQ(Run("result = InitLevel('noplayer', false)"), "false");
  // A failed reload keeps the same instance and its player, objects and racers.
  EXPECT_EQ(CPLevel::Instance(), level);
  EXPECT_EQ(level->GetPlayer(), player);
  EXPECT_EQ(level->Objects().size(), 4u);
  EXPECT_EQ(level->Racers().size(), 2u);
}

TEST_F(LevelLoad, StopReleasesTheContentAndDeleteTheLevel) {
  WriteLevel("test", kFullLevel);
  ASSERT_EQ(Run("result = InitLevel('test', false)"), "true");
  CPLevel *level = CPLevel::Instance();
  CPRacer *player = level->GetPlayer();
  Run("StartLevel()");
  // Starting sets the level clock to 600.
  EXPECT_EQ(level->levelTime, 600.0f);
  Run("StopLevel()");
  // Stopping keeps the instance but releases its content and paths.
  EXPECT_EQ(CPLevel::Instance(), level);
  EXPECT_TRUE(level->Objects().empty());
  EXPECT_TRUE(level->Racers().empty());
  EXPECT_EQ(level->GetPlayer(), nullptr);
  EXPECT_FALSE(CPManagedObject::IsLive(player));
  EXPECT_EQ(level->GetCentrePath(), nullptr);
  // A stopped level loads again.
  ASSERT_EQ(Run("result = InitLevel('test', false)"), "true");
  EXPECT_NE(level->GetPlayer(), nullptr);
  Run("DeleteLevel()");
  EXPECT_EQ(CPLevel::Instance(), nullptr);
  // Once the level is deleted, the size reports zero.
  EXPECT_EQ(Run("local w, d = GetLevelSize() result = w .. 'x' .. d"), "0x0");
}

} // namespace

namespace {

TEST_F(LevelLoad, TheGameCameraFollowsThePlayer) {
  WriteLevel("test", kFullLevel);
  ASSERT_EQ(Run("result = InitLevel('test', false)"), "true");
  CPCamera *camera = CPLevel::Instance()->camera.Get();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(CPPerspectiveCamera::GetCurrent(), camera->GetMainCamera());
  // The player faces +x: its heading is 0.
  EXPECT_NEAR(camera->heading, 0.0f, 1e-5f);
  // The camera starts 7 behind its target.
  EXPECT_EQ(camera->targetDistance, 7.0f);

  Run("SetFOV(60)");
  EXPECT_EQ(camera->fov, 60.0f);
  Run("SetFOV(80)");
  // The second call only sets a target: fov stays 60 and moves towards 80 over the following
  // updates.
  EXPECT_EQ(camera->fov, 60.0f);
  // The race update places the camera on the player every frame.
  for (int i = 0; i < 200; ++i) {
    Run("SetCameraPos(10, 20, 3)");
    camera->Update(0.05f);
  }
  EXPECT_NEAR(camera->fov, 80.0f, 0.01f);
  // Behind the followed point along the chase direction, at its height.
  const CPVector3 eye = camera->GetMainCamera()->GetEye();
  // The chase direction is +x, so the eye sits 7 back along x at the followed point's height.
  EXPECT_NEAR(eye.x, 10.0f - 7.0f, 0.01f);
  EXPECT_NEAR(eye.y, 20.0f, 0.01f);
  EXPECT_NEAR(eye.z, 3.0f, 0.01f);
  EXPECT_EQ(Run("local ex, ey, ez, px, py, pz = GetCameraPositions() result = string.format('%.1f %.1f %.1f', px, py, pz)"),
            "10.0 20.0 3.0");

  // Turned to chase along +y, the eye swings round behind.
  camera->chaseDirection = CPVector3(0, 1, 0);
  for (int i = 0; i < 200; ++i) {
    // Set each frame so the camera recomputes its place with the new chase direction.
    camera->changed = true;
    camera->Update(0.05f);
  }
  const CPVector3 turned = camera->GetMainCamera()->GetEye();
  EXPECT_NEAR(turned.x, 10.0f, 0.01f);
  EXPECT_NEAR(turned.y, 20.0f - 7.0f, 0.01f);
  // The point followed is in view, a point behind the camera is not.
  EXPECT_TRUE(camera->GetMainCamera()->IsBoxVisible(CPVector3(9, 19, 2), CPVector3(11, 21, 4)));
  EXPECT_FALSE(camera->GetMainCamera()->IsBoxVisible(CPVector3(9, -19, 2), CPVector3(11, -17, 4)));
}

TEST_F(LevelLoad, ALargeFrameStepActsAsATenthOfASecond) {
  CPCamera a, b;
  for (CPCamera *c : {&a, &b}) {
    c->targetDistance = 7.0f;
    // Two calls, as above, so the fov has a target to move towards during the update.
    c->SetFOV(50);
    c->SetFOV(90);
    c->position = CPVector3(1, 2, 3);
  }
  // Steps longer than a tenth of a second are cut to 0.1, so both cameras end in the same state.
  a.Update(0.5f);
  b.Update(0.1f);
  EXPECT_EQ(a.fov, b.fov);
  EXPECT_EQ(a.distance, b.distance);
  EXPECT_EQ(a.GetMainCamera()->GetEye(), b.GetMainCamera()->GetEye());
}

} // namespace
