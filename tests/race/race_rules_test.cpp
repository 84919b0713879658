#include "LevelWriter.h"

#include "core/CPFileWriter.h"
#include "gamedata/CPGameData.h"
#include "race/CPLevel.h"
#include "race/CPLevelFunctions.h"
#include "race/CPRaceFunctions.h"
#include "race/CPRaceState.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "script/ScriptFixture.h"

#include <cmath>

namespace {

// A round circuit of radius 100 about the origin, driven anticlockwise from
// the start line at (0, -100); four checkpoints at the quarters. Three
// enemies wait behind the line beside the player.
std::string Circuit(bool checkpoints = true) {
  std::string text = R"([level]
header = 0, 0, 300, 0
[objects]
player = -8, -100, 0
enemy1 = -8, -104, 0
enemy2 = -16, -100, 0
enemy3 = -16, -104, 0
stolb_start_left = 0, -92, 0
stolb_start_right = 0, -108, 0
)";
  if (checkpoints)
    text += R"("checkpoint1,6" = 100, 0, 0
"checkpoint2,6" = 0, 100, 0
"checkpoint3,6" = -100, 0, 0
"checkpoint4,6" = 0, -100, 0
)";
  for (const char *name : {"c_path", "left", "right"}) {
    const float r = std::string(name) == "c_path" ? 100.0f : std::string(name) == "left" ? 97.0f : 103.0f;
    text += std::string("[path ") + name + "]\nclosed = 1\n";
    for (int i = 0; i < 16; ++i) {
      const float a = -1.5707963f + 6.2831853f * static_cast<float>(i) / 16.0f;
      text += "point = " + std::to_string(r * std::cos(a)) + ", " + std::to_string(r * std::sin(a)) + ", 0\n";
    }
  }
  return text;
}

// A point on the circuit, `metres` along it from the start line.
CPVector3 OnCircuit(float metres) {
  const float a = -1.5707963f + metres / 100.0f;
  return CPVector3(100.0f * std::cos(a), 100.0f * std::sin(a), 0.0f);
}

// Starts the race from a level script and records what the race tells the
// interface, the jeep and the main scripts.
class RaceRules : public ScriptFixture {
protected:
  void SetUp() override {
    CPRaceState::Get().Reset();
    RegisterLevelFunctions();
    RegisterRaceFunctions();
    // Models are empty objects; a checkpoint is a gate 12 wide and 6 high.
    CPRacer::SetObjectLoader([](const std::string &name, int) -> CPGameObject * {
      auto *object = new CPGameObject(name);
      if (name.rfind("checkpoint", 0) == 0)
        object->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(6.0f, 6.0f, 3.0f)));
      return object;
    });
  }
  void TearDown() override {
    delete CPLevel::Instance();
    CPRacer::SetObjectLoader(nullptr);
    CPRaceState::Get().Reset();
  }

  void WriteLevel(const std::string &name, const std::string &source) { WriteLevelSource(name, source); }

  // The recorders, then the level script running `setup` once.
  void Start(const std::string &setup) {
    WriteScript("game_interface", kCommandRecorder);
    WriteScript("jeep", kCommandRecorder);
    WriteScript("main", kCommandRecorder);
    WriteScript("level", setup + "\nwhile true do Update() end\n");
    WriteList("game_interface t_interface\njeep t_system\nmain t_system main\nlevel t_level\n");
    ASSERT_TRUE(manager->LoadScriptList()) << log;
    for (const char *name : {"game_interface", "jeep", "main", "level"})
      ASSERT_TRUE(StartScript(name));
    Pass(0.0f);
    level = CPLevel::Instance();
    ASSERT_NE(level, nullptr) << log;
    player = level->GetPlayer();
    ASSERT_NE(player, nullptr);
  }

  static void Place(CPGameObject *object, const CPVector3 &at) {
    object->SetPosition(at);
    object->UpdateTransform();
  }

  // Moves the player from `from` to `to` metres along the circuit, a frame
  // for each metre.
  void Drive(float from, float to) {
    const float step = to > from ? 1.0f : -1.0f;
    for (float m = from; step > 0 ? m <= to : m >= to; m += step) {
      Place(player, OnCircuit(m));
      Pass();
    }
  }

  std::string Got(const char *script) { return Text(script, "got"); }
  void Forget(const char *script) {
    lua_State *L = Script(script)->GetState();
    lua_pushstring(L, "");
    lua_setglobal(L, "got");
  }
  int Round() { return CPRaceState::Get().currentRound; }

  CPLevel *level = nullptr;
  CPRacer *player = nullptr;
};

constexpr float kLap = 628.3185f;

TEST_F(RaceRules, ALapCountsOnlyAfterGoingRoundThePathPastEveryCheckpoint) {
  WriteLevel("ring", Circuit());
  Start("InitLevel('ring', false) SetNumRounds(3) StartLevel() SetUpdateTime(true) SetLevelStarted(true)");
  // Over the line and back again: no lap.
  Drive(-8, 30);
  Drive(30, -8);
  EXPECT_EQ(Round(), 1);
  // Over the line, then a jump across the infield to three quarters round
  // and on to the line: the jump counts backwards, so no lap either.
  Drive(-8, 20);
  Drive(3 * kLap / 4, kLap + 5);
  EXPECT_EQ(Round(), 1);
  EXPECT_EQ(Got("game_interface").find("krug_proiden!"), std::string::npos);

  // Back behind the line, then a whole lap in order.
  Place(player, OnCircuit(-8));
  level->StartLevel();
  Forget("game_interface");
  Drive(-8, kLap + 3);
  EXPECT_EQ(Round(), 2);
  const std::string got = Got("game_interface");
  // The checkpoints in order: the first of the race says 0, the rest 1; the
  // start line's checkpoint is the fourth and last.
  const std::size_t first = got.find("checkpoint(checkpoint!|0)");
  ASSERT_NE(first, std::string::npos) << got;
  EXPECT_NE(got.find("checkpoint(checkpoint!|1)", first), std::string::npos);
  EXPECT_EQ(level->currentCheckpoint, 3) << got;
  // Later checkpoints reached in time give the time left as a bonus.
  EXPECT_NE(got.find("bonus_points(time|"), std::string::npos);
  EXPECT_NE(got.find("show_message(krug_proiden!)"), std::string::npos) << got;
  EXPECT_EQ(level->checkpointsPassed, 1) << "five passes wrap to 1";
  ASSERT_EQ(player->lapEnds.size(), 1u);

  // The second lap makes the third the last.
  Drive(3, kLap + 3);
  EXPECT_EQ(Round(), 3);
  EXPECT_NE(Got("game_interface").find("show_message(posledniy_krug!)"), std::string::npos);
}

TEST_F(RaceRules, ACheckpointPassedTwiceInARowCountsOnce) {
  WriteLevel("ring", Circuit());
  Start("InitLevel('ring', false) StartLevel() SetUpdateTime(true) SetLevelStarted(true)");
  Drive(130, 170);
  EXPECT_EQ(level->checkpointsPassed, 1);
  Drive(170, 130);
  Drive(130, 170);
  EXPECT_EQ(level->checkpointsPassed, 1);
  EXPECT_EQ(level->currentCheckpoint, 0);
  // Out of order still counts each new one.
  Place(player, OnCircuit(3 * kLap / 4));
  Pass();
  EXPECT_EQ(level->checkpointsPassed, 2);
  EXPECT_EQ(level->currentCheckpoint, 2);
}

TEST_F(RaceRules, ProgressAlongThePathGivesThePlaces) {
  struct Case {
    const char *name;
    std::vector<int> order; // racer indexes finishing, 10 the player
    int placeToFinish;
    const char *interface; // what the interface hears, in order
    bool gameOver;
  };
  const Case cases[] = {
      {"second must win", {0, 10}, 0, "place(2nd)show_message(lost!)", true},
      {"second may be second", {0, 10}, 1, "place(2nd)show_message(finish!)", true},
      {"first with no bound", {10}, -1, "place(1st)", false},
      {"first", {10}, 0, "place(1st)show_message(finish!)", true},
      {"three ahead", {2, 0, 1}, 2, "show_message(lost!)", true},
  };
  WriteLevel("ring", Circuit(false));
  Start("InitLevel('ring', false) SetNumRounds(1) StartLevel() SetUpdateTime(true)");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CPRaceState::Get().racerProgress.clear();
    CPRaceState::Get().currentRound = 1;
    Place(player, OnCircuit(-8));
    for (int i = 0; i < 3; ++i)
      Place(level->Racers()[static_cast<std::size_t>(i)], OnCircuit(-8.0f - 4.0f * i));
    level->StartLevel();
    level->placeToFinish = c.placeToFinish;
    Forget("game_interface");
    Forget("jeep");
    // Everyone to the far side; the progress map orders them by distance.
    for (float m = -8; m <= kLap / 2; m += 1.0f) {
      Place(player, OnCircuit(m));
      for (int i = 0; i < 3; ++i)
        Place(level->Racers()[static_cast<std::size_t>(i)], OnCircuit(m - 10.0f * (i + 1)));
      Pass();
    }
    EXPECT_GT(CPRaceState::Get().racerProgress["0"].progress, CPRaceState::Get().racerProgress["2"].progress);
    // Then each finisher in turn over the line.
    for (int who : c.order) {
      CPGameObject *racer = who == 10 ? static_cast<CPGameObject *>(player)
                                      : level->Racers()[static_cast<std::size_t>(who)];
      for (float m = kLap / 2; m <= kLap + 3; m += 1.0f) {
        Place(racer, OnCircuit(m));
        Pass();
      }
    }
    Pass();
    std::string heard = Got("game_interface");
    std::string filtered;
    for (std::size_t at = 0; at < heard.size();) {
      const std::size_t end = heard.find(')', at) + 1;
      const std::string one = heard.substr(at, end - at);
      if (one.rfind("update_arrows", 0) != 0)
        filtered += one;
      at = end;
    }
    EXPECT_EQ(filtered, c.interface);
    EXPECT_EQ(Got("jeep"), c.gameOver ? "game_over()" : "");
    EXPECT_TRUE(level->raceOver);
    EXPECT_EQ(level->placeSlots[0], c.order[0]);
  }
}

TEST_F(RaceRules, TimeModeKeepsTheBestRunAndEndsWhenTheLevelTimeRunsOut) {
  CPGameData data;
  WriteLevel("level2", Circuit(false));
  Start("InitLevel('level2', false, true) SetNumRounds(1) StartLevel() SetUpdateTime(true)");
  EXPECT_TRUE(level->Racers().empty()) << "no enemies in time mode";
  Drive(-8, kLap + 3);
  Pass();
  const CPLevelRecord &record = data.levelRecords[1];
  EXPECT_NEAR(record.bestTime, (kLap + 3 + 8) / 60.0f, 0.1f);
  EXPECT_EQ(record.carName, level->playerCarName);
  EXPECT_GT(record.samples.size(), 100u);
  EXPECT_NE(Got("game_interface").find("show_message(finish!)"), std::string::npos);

  // The same run again is no better: lost.
  const float best = record.bestTime;
  Forget("game_interface");
  Place(player, OnCircuit(-8));
  CPRaceState::Get().currentRound = 1;
  data.roundTimes.assign(1, 0.0f);
  level->StartLevel();
  level->raceStarted = true;
  Drive(-8, kLap + 3);
  Pass();
  EXPECT_EQ(record.bestTime, best);
  EXPECT_NE(Got("game_interface").find("show_message(lost!)"), std::string::npos);

  // Out of level time: "level_failed" to the main group, once.
  level->StartLevel();
  level->levelTime = 0.5f;
  for (int i = 0; i < 60; ++i)
    Pass();
  EXPECT_EQ(Got("main"), "level_failed()");
}

TEST_F(RaceRules, ADestroyedPlayerLosesAndIsDefeatedThreeSecondsLater) {
  WriteLevel("ring", Circuit());
  Start("InitLevel('ring', false) StartLevel() dead = IsDead() and 1 or 2");
  EXPECT_EQ(Number("level", "dead"), 2.0);
  player->damage = 100.0f;
  Pass();
  Pass();
  EXPECT_NE(Got("game_interface").find("show_message(proigrish!)"), std::string::npos);
  EXPECT_EQ(Got("jeep"), "game_over()");
  EXPECT_TRUE(player->dead);
  for (int i = 0; i < 60 * 2; ++i)
    Pass();
  EXPECT_EQ(Got("main"), "");
  for (int i = 0; i < 60 * 2; ++i)
    Pass();
  for (int i = 0; i < 60 * 30; ++i)
    Pass();
  EXPECT_EQ(Got("main"), "defeat()") << "once";
  EXPECT_EQ(Got("jeep"), "game_over()") << "once";
}

} // namespace
