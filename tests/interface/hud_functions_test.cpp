// The "Race HUD, scores and global timers" family, driven by scripts.
#include "core/CPFrameTimer.h"
#include "gamedata/CPGameData.h"
#include "interface/CPInterface.h"
#include "interface/CPRaceHud.h"
#include "race/CPLevel.h"
#include "race/CPRaceState.h"
#include "race/CPRacer.h"
#include "script/CPScriptArgs.h"
#include "script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A HUD of a few elements of the vocabulary, and its labels.
const char *const kHud = "hudscript\n"
                         "hud.png,256,256\n"
                         "light,off,0,0,0,0,0,0,flat\n"
                         "window\nslot1 10,700,32,32,0,0,32,32\n"
                         "window\nslot2 50,700,32,32,0,0,32,32\n"
                         "window\ngauss 0,0,32,32,0,0,32,32,false\n"
                         "window\ngauss_off 0,0,32,32,0,0,32,32,false\n"
                         "window\nsuper1 0,0,8,8,0,0,8,8\nwindow\nsuper2 0,0,8,8,0,0,8,8\n"
                         "window\nnosuper1 0,0,8,8,0,0,8,8\nwindow\nnosuper2 0,0,8,8,0,0,8,8\n"
                         "window\nbullet1 0,0,8,8,0,0,8,8\nwindow\nbullet2 0,0,8,8,0,0,8,8\n"
                         "window\noverheat1 0,0,8,8,0,0,8,8\nwindow\noverheat2 0,0,8,8,0,0,8,8\n"
                         "window\nkrest 0,0,8,8,0,0,8,8\nwindow\ntitan 0,0,8,8,0,0,8,8\n"
                         "window\nengine2 0,0,8,8,0,0,8,8\nwindow\nnoequipment2 0,0,8,8,0,0,8,8\n"
                         "window\nlaser2 0,0,8,8,0,0,8,8\n"
                         "text\nlife f,0,0,none\ntext\nscore f,0,0,none\ntext\ntime f,0,0,none\n"
                         "text\nkills f,0,0,none\ntext\nmines f,0,0,none\n";

// Registers the race HUD functions and writes kHud as hud1024.int in the test folder. It also
// commits a car with gauss in slot 1, laser as second equipment in slot 4, engine2 in slot 6,
// titan armour in slot 7, and one super weapon charge.
class HudFunctionsTest : public ScriptFixture {
protected:
  HudFunctionsTest() {
    RegisterRaceHudFunctions();
    TempDir::Write(dir.Path() / "Data" / "Interface" / "hud1024.int", kHud);
    data->committedCar.values[1] = "gauss";
    data->committedCar.values[7] = "titan";
    data->committedCar.values[6] = "engine2";
    data->committedCar.values[4] = "laser";
    data->committedCar.superWeaponCount = 1;
  }
  // Interfaces made by Create and the race state singleton outlive the fixture, so both are
  // cleared here to keep the tests apart.
  ~HudFunctionsTest() override {
    CPInterface::DestroyCreated();
    CPRaceState::Get().Reset();
  }

  // Runs the body once as a script with the HUD in the global "hud"; the body
  // checks itself with assert().
  void Run(const std::string &body) {
    // The HUD is created only after the script loads, and it is published as light userdata, the
    // kind of handle the functions take. A failing assert() in the body shows up as HasFailed
    // after the single Pass.
    ASSERT_TRUE(LoadScripts({{"t", body}}));
    hud = CPInterface::Create("hud", 0);
    lua_State *L = Script("t")->GetState();
    lua_pushlightuserdata(L, hud);
    lua_setglobal(L, "hud");
    ASSERT_TRUE(StartScript("t"));
    Pass();
    EXPECT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  }

  // Both helpers look an element up by name, so they only serve names that kHud declares.
  bool Shows(const char *name) const { return hud->FindElement(name)->IsVisible(); }
  std::string TextOf(const char *name) const { return hud->FindText(name)->text; }

  std::unique_ptr<CPGameData> data = std::make_unique<CPGameData>();
  CPInterface *hud = nullptr;
};

// Finds SetPlayersPanel and checks that at least 16 entries follow it. Then it requires the whole
// family, in exactly this order, starting there.
TEST_F(HudFunctionsTest, TheFamilyStandsInTheMainTableInOrder) {
  const auto &main = ScriptTables().Entries(ScriptTable::Main);
  const char *names[] = {"SetPlayersPanel", "GetHelthBarCoord", "IsDamageMsg",      "AddScore",
                         "GetScore",        "IsInTable",        "SetScoreLine",     "GetScoreLine",
                         "EngineState",     "UpdateScore",      "UpdateTime",       "InitGameInterface",
                         "UpdateGameInterface", "StopGlobalTimer", "StartGlobalTimer", "ClearGlobalTimer"};
  auto first = std::find_if(main.begin(), main.end(),
                            [](const ScriptFunction &f) { return std::strcmp(f.name, "SetPlayersPanel") == 0; });
  ASSERT_GE(main.end() - first, 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_STREQ(first[i].name, names[i]);
}

// Damage 12.5 leaves 100 − 12.5 = 87.5, shown as "087", and 125.7 seconds of level time read
// "02:05". Weapon kind 7 picks the "plazma" cursor, and EngineState(hud, false) hides the
// committed engine2. Laser as second equipment shows laser2, and the gauss of car slot 1 is drawn
// at slot2's x.
TEST_F(HudFunctionsTest, AScriptFillsTheHudFromTheCarAndThePlayer) {
  CPLevel level;
  auto *player = new CPRacer;
  player->damage = 12.5f;
  player->weapons.current = 1;
  player->weapons.ammunition[1] = 1.0f;
  player->weapons.kind = 7;
  player->overheat = 0.5f;
  level.SetPlayer(player);
  level.levelTime = 125.7f;
  CPRaceState::Get().kills = 3;
  Run("InitGameInterface(hud)\n"
      "UpdateGameInterface(hud)\n"
      "UpdateScore(hud, 42)\n"
      "UpdateTime(hud)\n"
      "EngineState(hud, false)\n");
  EXPECT_TRUE(Shows("titan"));
  EXPECT_FALSE(Shows("krest"));
  EXPECT_FALSE(Shows("engine2"));
  EXPECT_TRUE(Shows("laser2"));
  EXPECT_FALSE(Shows("noequipment2"));
  EXPECT_TRUE(Shows("gauss"));
  EXPECT_FALSE(Shows("gauss_off"));
  EXPECT_EQ(hud->FindElement("gauss")->GetX(), hud->FindElement("slot2")->GetX());
  EXPECT_TRUE(Shows("slot1"));
  // One committed super weapon lights super1 and leaves nosuper2. Full ammunition lights every
  // bullet bar, and an overheat of 0.5 lights six of the twelve bars, overheat1 among them.
  EXPECT_TRUE(Shows("super1"));
  EXPECT_TRUE(Shows("nosuper2"));
  EXPECT_TRUE(Shows("bullet2"));
  EXPECT_TRUE(Shows("overheat1"));
  EXPECT_EQ(TextOf("life"), "087");
  EXPECT_EQ(TextOf("score"), "00042");
  EXPECT_EQ(TextOf("time"), "02:05");
  EXPECT_EQ(TextOf("kills"), "00003");
  EXPECT_EQ(TextOf("mines"), "00");
  EXPECT_EQ(hud->GetCursorName(), "plazma");
}

// A nil handle and an address made from a string that names no created interface are both ignored.
// With no level, UpdateTime leaves the time text empty and IsDamageMsg is false. SetPlayersPanel
// returns nil, and GetHelthBarCoord answers -100, -100 with length 0.
TEST_F(HudFunctionsTest, NullAndStaleHandlesAndNoLevelDoNothing) {
  Run("InitGameInterface(nil)\nUpdateGameInterface(nil)\nUpdateScore(nil, 5)\nEngineState(nil, true)\n"
      "UpdateGameInterface(StringToPointer('12345678'))\n"
      "UpdateTime(hud)\n"
      "assert(IsDamageMsg() == false)\n"
      "assert(SetPlayersPanel() == nil)\n"
      "local x, y, l = GetHelthBarCoord(nil)\n"
      "assert(x == -100 and y == -100 and l == 0)\n");
  EXPECT_EQ(TextOf("time"), "") << "UpdateTime needs a level";
}

// Racers "0" and "1" have progress 10 and 30 and the player has 20, so the order from last place
// is: the missing "2", "3" and "4", then "0" at 10, the player "10" at 20, and "1" at 30. Passing
// in a table fills that table and returns a new empty one. AddScore returns its last argument, and
// score lines are not kept.
TEST_F(HudFunctionsTest, StandingsScoresAndTheTableThatIsNotKept) {
  CPLevel level;
  level.SetPlayer(new CPRacer);
  CPRaceState &race = CPRaceState::Get();
  race.Reset();
  race.racerProgress["0"] = {1, 10};
  race.racerProgress["1"] = {1, 30};
  race.raceProgress = 20;
  race.currentRound = 1;
  race.kills = 9;
  Run("local t = SetPlayersPanel()\n"
      "assert(table.concat(t, ' ') == '2 3 4 0 10 1', table.concat(t, ' '))\n"
      "local mine = {}\n"
      "local fresh = SetPlayersPanel(mine)\n"
      "assert(table.getn(mine) == 6 and mine[6] == '1' and fresh[1] == nil)\n"
      "assert(GetScore() == 9)\n"
      "assert(AddScore(5) == 5)\n"
      "assert(AddScore(1, 2, 'x') == 'x')\n"
      "assert(IsInTable(3) == false)\n"
      "SetScoreLine('a', 1, 2)\n"
      "local s, n = GetScoreLine(1)\n"
      "assert(s == '' and n == 0)\n"
      "assert(IsDamageMsg() == false)\n");
  // Looking racers up by key inserts entries for "2" to "4", each with progress -1, which is why
  // they rank last.
  EXPECT_EQ(race.racerProgress.count("2"), 1u) << "the lookup made the missing entries";
  EXPECT_EQ(race.racerProgress["2"].progress, -1);
  // The flag is read from the level at call time, so a second script started after it is set sees
  // true.
  level.damageMessage = true;
  ASSERT_TRUE(LoadScripts({{"u", "assert(IsDamageMsg() == true)\n"}}));
  ASSERT_TRUE(StartScript("u"));
  Pass();
  EXPECT_FALSE(Script("u")->HasFailed()) << Script("u")->GetLastError();
}

// The eye at (0, 0, 2) looks along +x toward (10, 0, 0), so the damaged racer at x = 10 is in
// front and the one at x = -10 is behind the eye. On a 640 by 480 screen the bar starts at the
// box's projected top left, inside the upper left quarter.
TEST_F(HudFunctionsTest, TheHealthBarGoesOverARacerInView) {
  CPCamera camera;
  camera.fov = 60.0f;
  CPPerspectiveCamera *view = camera.GetMainCamera();
  view->SetEye(CPVector3(0, 0, 2));
  view->SetTarget(CPVector3(10, 0, 0));
  view->SetFov(1.0f);
  view->Update();
  CPLevel level;
  level.camera = &camera;
  auto *racer = new CPRacer;
  racer->SetBoundingBox(CPBoundingBox(CPVector3(0), CPVector3(1, 2, 1)));
  racer->SetPosition(10, 0, 0);
  racer->UpdateTransform();
  racer->damage = 20;
  level.AddRacer(racer);
  auto *behind = new CPRacer;
  behind->SetPosition(-10, 0, 0);
  behind->UpdateTransform();
  level.AddRacer(behind);
  const CPHealthBar bar = HealthBarOver(*racer, &camera, 640, 480);
  EXPECT_GT(bar.x, 0.0f);
  EXPECT_LT(bar.x, 320.0f) << "the box's left edge, left of the centre";
  EXPECT_GT(bar.y, 0.0f);
  EXPECT_LT(bar.y, 240.0f) << "its top, above the centre";
  EXPECT_FLOAT_EQ(bar.length, 80 * 0.47001317f);

  // Calling through a Lua function lets the loop count results as the change in stack top. Either
  // racer gives three numbers, with the one behind getting -100 and length 0, and a null pointer
  // gives none. lua_settop drops the results before the next call.
  ASSERT_TRUE(LoadScripts({{"t", "function Bar(r) return GetHelthBarCoord(r) end\n"}}));
  lua_State *L = Script("t")->GetState();
  ASSERT_TRUE(StartScript("t"));
  Pass();
  for (auto [object, results] : {std::pair<void *, int>{racer, 3}, {behind, 3}, {nullptr, 0}}) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "Bar");
    lua_pushlightuserdata(L, object);
    ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0);
    EXPECT_EQ(lua_gettop(L) - top, results);
    if (object == behind) {
      EXPECT_EQ(lua_tonumber(L, top + 1), -100);
      EXPECT_EQ(lua_tonumber(L, top + 3), 0);
    }
    lua_settop(L, top);
  }
}

// Each Update() lets the pass end, so seen1 reads the second pass's 0.03, seen2 the third pass
// with the timer stopped, and seen3 the fourth pass's 0.05. StopGlobalTimer and ClearGlobalTimer
// each zero the delta at once.
TEST_F(HudFunctionsTest, GlobalTimersStopAndStartTheGame) {
  // The frame time seen in one pass, then the timer switched.
  ASSERT_TRUE(LoadScripts({{"t", "StartGlobalTimer()\n"
                                 "Update()\n"
                                 "seen1 = GetDeltaTime()\n"
                                 "StopGlobalTimer()\n"
                                 "now = GetDeltaTime()\n"
                                 "Update()\n"
                                 "seen2 = GetDeltaTime()\n"
                                 "StartGlobalTimer()\n"
                                 "StopGlobalTimer()\n"
                                 "StartGlobalTimer()\n"
                                 "Update()\n"
                                 "seen3 = GetDeltaTime()\n"
                                 "ClearGlobalTimer()\n"
                                 "cleared = GetDeltaTime()\n"}}));
  ASSERT_TRUE(StartScript("t"));
  Pass(0.02f);
  Pass(0.03f);
  Pass(0.04f);
  Pass(0.05f);
  EXPECT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  EXPECT_FLOAT_EQ(Number("t", "seen1"), 0.03f);
  EXPECT_EQ(Number("t", "now"), 0.0);
  EXPECT_EQ(Number("t", "seen2"), 0.0) << "stopped, the game stands still";
  EXPECT_FLOAT_EQ(Number("t", "seen3"), 0.05f);
  EXPECT_EQ(Number("t", "cleared"), 0.0);
  // After a stop and two starts in one pass, the frame timer must appear exactly once among the
  // running tasks.
  EXPECT_EQ(std::count_if(kernel->RunningTasks().begin(), kernel->RunningTasks().end(),
                          [&](const auto &t) { return t.Get() == kernel->GetFrameTimer(); }),
            1)
      << "stopped and started within one pass, it is listed once";
}

} // namespace
