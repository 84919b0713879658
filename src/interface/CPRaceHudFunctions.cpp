// The "Race HUD, scores and global timers" family.
#include "interface/CPInterfaceHud.h"
#include "interface/CPRaceHud.h"

#include "core/CPFrameTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "gamedata/CPGameData.h"
#include "race/CPLevel.h"
#include "race/CPRaceState.h"
#include "race/CPRacer.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Copies the HUD fields of a racer into a CPHudRacer; a null racer gives a default-constructed
// one, so callers can pass Player() unchecked. The ammunition copy writes as many elements as the
// racer holds, so r.ammunition must have room for all of them.
CPHudRacer ReadRacer(const CPRacer *racer) {
  CPHudRacer r;
  if (!racer)
    return r;
  const CPRacerWeapons &w = racer->weapons;
  r.life = racer->GetHealth();
  r.currentWeapon = w.current;
  std::copy(w.ammunition.begin(), w.ammunition.end(), r.ammunition);
  r.weaponKind = w.kind;
  r.carriesMines = w.HasMines();
  r.mineCount = w.mineCount;
  r.mineFactor = w.mineFactor;
  r.mineName = w.mineName;
  r.overheat = racer->overheat;
  return r;
}

int Kills() { return CPRaceState::Get().kills; }

// Always hands out a reference: with no game data it is a function-local static default config,
// which lives for the whole program, so the reference stays valid after the call.
const CPCarConfig &CommittedCar() {
  static const CPCarConfig none;
  const CPGameData *data = CPGameData::Instance();
  return data ? data->committedCar : none;
}

// Null when no level is loaded; otherwise the level's player as GetPlayer gives it.
CPRacer *Player() {
  CPLevel *level = CPLevel::Instance();
  return level ? level->GetPlayer() : nullptr;
}

// Each HUD binding takes its target from argument 1 and does nothing when that is missing; none of
// them return Lua values.
int InitGameInterface(lua_State *L) {
  if (auto hud = HudTargetArg(L, 1))
    ::InitGameInterface(*hud, CommittedCar());
  return 0;
}

int UpdateGameInterface(lua_State *L) {
  if (auto hud = HudTargetArg(L, 1))
    ::UpdateGameInterface(*hud, CommittedCar(), ReadRacer(Player()));
  return 0;
}

int UpdateScore(lua_State *L) {
  const double score = NumberArg(L, 2);
  if (auto hud = HudTargetArg(L, 1))
    ::UpdateScore(*hud, score);
  return 0;
}

// Returns without updating when either the target or the level is missing; a level without a
// player still updates, with an overheat of zero.
int UpdateTime(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  auto hud = HudTargetArg(L, 1);
  if (!hud || !level)
    return 0;
  const CPRacer *player = level->GetPlayer();
  ::UpdateTime(*hud, level->levelTime, player ? player->overheat : 0.0f, Kills());
  return 0;
}

int EngineState(lua_State *L) {
  const bool visible = BoolArg(L, 2);
  if (auto hud = HudTargetArg(L, 1))
    ::EngineState(*hud, CommittedCar(), visible);
  return 0;
}

// Pushes true when the level's or the player's damage message flag is set; with no level it pushes
// false, so scripts always get one boolean.
int IsDamageMsg(lua_State *L) {
  const CPLevel *level = CPLevel::Instance();
  const CPRacer *player = level ? level->GetPlayer() : nullptr;
  lua_pushboolean(L, level && (level->damageMessage || (player && player->damageMessage)));
  return 1;
}

int GetHelthBarCoord(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  const CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  // A level with no racer in argument 1 returns nothing; with no level at all the default bar's
  // three numbers are pushed whatever the argument.
  if (level && !racer)
    return 0;
  CPHealthBar bar;
  if (level)
    bar = HealthBarOver(*racer, level->camera.Get(), g_screenWidth, g_screenHeight);
  lua_pushnumber(L, bar.x);
  lua_pushnumber(L, bar.y);
  lua_pushnumber(L, bar.length);
  return 3;
}

int SetPlayersPanel(lua_State *L) {
  if (!CPLevel::Instance())
    return 0;
  CPRaceState &race = CPRaceState::Get();
  std::int64_t keys[5];
  // Racers are looked up by the keys "0" to "4"; each sort key is laps times progress, so 2 laps
  // at progress 350 give 700, computed in 64 bits.
  for (int i = 0; i < 5; ++i) {
    const CPRacerProgress &p = race.racerProgress[std::to_string(i)];
    keys[i] = static_cast<std::int64_t>(p.laps) * p.progress;
  }
  const std::vector<std::string> order =
      Standings(keys, static_cast<std::int64_t>(race.raceProgress) * race.currentRound);
  lua_newtable(L);
  const int answer = lua_gettop(L);
  // Without an argument position 1 is the new table itself.
  int into = answer;
  // With at least one argument, a table in position 1 receives the names in place while the fresh
  // table pushed back stays empty; any other argument is logged and the fresh table gets them.
  if (answer > 1) {
    if (lua_istable(L, 1))
      into = 1;
    else
      GetLog().Print(0, "SetPlayersPanel: the argument is not a table; the standings go into the answer\n");
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    lua_pushstring(L, order[i].c_str());
    lua_rawseti(L, into, static_cast<int>(i + 1));
  }
  lua_pushvalue(L, answer);
  return 1;
}

int GetScore(lua_State *L) {
  lua_pushnumber(L, Kills());
  return 1;
}

// The score table is not kept: these answer as an empty table would.
int AddScore(lua_State *L) {
  // With no arguments nothing is returned; otherwise the last argument is pushed back unchanged.
  if (lua_gettop(L) == 0)
    return 0;
  lua_pushvalue(L, -1);
  return 1;
}

int IsInTable(lua_State *L) {
  lua_pushboolean(L, false);
  return 1;
}

int SetScoreLine(lua_State *) { return 0; }

int GetScoreLine(lua_State *L) {
  lua_pushstring(L, "");
  lua_pushnumber(L, 0);
  return 2;
}

int StartGlobalTimer(lua_State *) {
  CPKernel *kernel = CPKernel::Instance();
  if (!kernel)
    return 0;
  CPSmartPointer<CPFrameTimer> timer(kernel->GetFrameTimer());
  // Stopped in this pass, it is still listed until the pass ends: revive it
  // there rather than list it twice.
  if (kernel->Contains(timer.Get()))
    timer->Start();
  else
    kernel->AddTask(timer.Get());
  return 0;
}

int StopGlobalTimer(lua_State *) {
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->GetFrameTimer()->Stop();
  return 0;
}

// Only calls ClearFrameTime; it neither starts nor stops the timer.
int ClearGlobalTimer(lua_State *) {
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->ClearFrameTime();
  return 0;
}

} // namespace

// Puts the bar at the top-left of the racer's projected bounding box, in screen pixels. The
// default bar comes back when there is no main camera, when the racer sits at the eye or the view
// is degenerate, or when it lies outside the field-of-view angle; the negated comparisons also
// reject NaN.
CPHealthBar HealthBarOver(const CPRacer &racer, const CPCamera *camera, int screenWidth, int screenHeight) {
  CPHealthBar bar;
  const CPPerspectiveCamera *view = camera ? camera->GetMainCamera() : nullptr;
  if (!view)
    return bar;
  const CPVector3 eye = view->GetEye();
  const CPVector3 look = view->GetTarget() - eye, toRacer = racer.GetPosition() - eye;
  const float lengths = glm::length(look) * glm::length(toRacer);
  if (!(lengths > 0.0f))
    return bar;
  // The clamp keeps rounding from pushing the cosine past ±1, where acos would give NaN.
  const float angle = std::acos(std::clamp(glm::dot(look, toRacer) / lengths, -1.0f, 1.0f));
  if (!(angle <= camera->fov * CPCamera::kDegrees))
    return bar;
  const CPBoundingBox &box = racer.GetOwnBox();
  const CPVector3 half = box.GetHalf() * 0.5f;
  const CPMatrix toClip = cpm::Multiply(box.GetWorld(), view->GetViewProjection());
  float xmin = 0.0f, ymin = 0.0f;
  // Bits 0, 1 and 2 of i pick the sign on x, y and z, so the eight values visit each corner once.
  for (int i = 0; i < 8; ++i) {
    const CPVector3 corner = box.GetCentre() + CPVector3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                                         i & 4 ? half.z : -half.z);
    const CPVector4 p = toClip * CPVector4(corner, 1.0f);
    // Dividing by w gives -1..1 device coordinates; y is negated because screen rows grow
    // downward, so the minima are the box's top-left.
    const float x = p.x / p.w, y = -(p.y / p.w);
    xmin = i == 0 ? x : std::min(xmin, x);
    ymin = i == 0 ? y : std::min(ymin, y);
  }
  // Maps -1..1 onto 0..width: on a 1024-pixel screen an xmin of 0 lands at 512.
  bar.x = (xmin + 1.0f) * static_cast<float>(screenWidth) * 0.5f;
  bar.y = (ymin + 1.0f) * static_cast<float>(screenHeight) * 0.5f;
  // The bar shrinks linearly with damage and reaches zero at damage 100.
  bar.length = (100.0f - racer.damage) * 0.47001317f;
  return bar;
}

void RegisterRaceHudFunctions() {
  // The quoted names are what scripts call in the Main table.
  ScriptTables().AddFamily(ScriptTable::Main, "race HUD, scores and global timers",
                           {
                               {"SetPlayersPanel", SetPlayersPanel},
                               {"GetHelthBarCoord", GetHelthBarCoord},
                               {"IsDamageMsg", IsDamageMsg},
                               {"AddScore", AddScore},
                               {"GetScore", GetScore},
                               {"IsInTable", IsInTable},
                               {"SetScoreLine", SetScoreLine},
                               {"GetScoreLine", GetScoreLine},
                               {"EngineState", EngineState},
                               {"UpdateScore", UpdateScore},
                               {"UpdateTime", UpdateTime},
                               {"InitGameInterface", InitGameInterface},
                               {"UpdateGameInterface", UpdateGameInterface},
                               {"StopGlobalTimer", StopGlobalTimer},
                               {"StartGlobalTimer", StartGlobalTimer},
                               {"ClearGlobalTimer", ClearGlobalTimer},
                           });
}
