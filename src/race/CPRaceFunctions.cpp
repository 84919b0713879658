/*
 * Lua functions through which race scripts read and set race rules, rounds, timers, checkpoints,
 * points and results, and check whether racers are dead. Most of them work on the CPRaceState
 * singleton and on the current CPLevel. When there is no level, setters do nothing and getters
 * push a default, with IsRaceStarted the only one that pushes nothing. Every time goes to the
 * script as three numbers (minutes, seconds, hundredths) built by SplitTime. RegisterRaceFunctions
 * and RegisterRaceDemoFunctions put the functions into two families of the main script table.
 */
#include "race/CPRaceFunctions.h"

#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "gamedata/CPGameData.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceState.h"
#include "race/CPRacer.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

#include <algorithm>

namespace {

CPLevel *Level() { return CPLevel::Instance(); }
CPRaceState &State() { return CPRaceState::Get(); }

// Returns 3 so the script gets all three parts of the time as separate return values.
int PushTime(lua_State *L, float seconds) {
  const CPSplitTime t = SplitTime(seconds);
  lua_pushnumber(L, t.minutes);
  lua_pushnumber(L, t.seconds);
  lua_pushnumber(L, t.hundredths);
  return 3;
}

// Rounds are 1-based here, and any round outside the recorded times reads as 0. With times {61.5,
// 58.2}, round 2 gives 58.2, while rounds 0 and 3 give 0.
float RoundTime(int round) {
  const std::vector<float> &times = State().RoundTimes();
  return round >= 1 && static_cast<std::size_t>(round) <= times.size() ? times[static_cast<std::size_t>(round - 1)]
                                                                       : 0.0f;
}

int SetKills(lua_State *L) {
  State().kills = IntArg(L, 1);
  return 0;
}

// The mission index is 0-based, unlike round numbers. A missing game data or an index out of range
// returns no values, so the script sees nil. Otherwise the mission's numbers are pushed in order,
// then its chance.
int GetCheckPointInfo(lua_State *L) {
  const CPGameData *data = CPGameData::Instance();
  const int index = IntArg(L, 1);
  if (!data || index < 0 || static_cast<std::size_t>(index) >= data->Missions().size())
    return 0;
  const CPMission &m = data->Missions()[static_cast<std::size_t>(index)];
  for (int n : m.numbers)
    lua_pushnumber(L, n);
  lua_pushnumber(L, m.chance);
  return 4;
}

int GetCheckPointsCount(lua_State *L) {
  const CPGameData *data = CPGameData::Instance();
  lua_pushnumber(L, data ? static_cast<double>(data->Missions().size()) : 0.0);
  return 1;
}

// The script's seconds are scaled by the game data's time coefficient, so 90 with a coefficient of
// 1.5 stores 135. Without game data the value is stored unscaled, and without a level nothing is
// stored.
int SetLevelTime(lua_State *L) {
  const double seconds = NumberArg(L, 1);
  if (CPLevel *level = Level()) {
    const CPGameData *data = CPGameData::Instance();
    level->levelTime = static_cast<float>(seconds) * (data ? data->TimeCoefficient() : 1.0f);
  }
  return 0;
}

// Only the gate that ShowCheckPoint made current moves, and it is placed at height 0.
// UpdateTransform refreshes its placement after the move.
int ChangeCheckpointPosition(lua_State *L) {
  const double x = NumberArg(L, 1), y = NumberArg(L, 2);
  CPLevel *level = Level();
  if (level && CPManagedObject::IsLive(level->shownCheckpoint)) {
    level->shownCheckpoint->SetPosition(static_cast<float>(x), static_cast<float>(y), 0.0f);
    level->shownCheckpoint->UpdateTransform();
  }
  return 0;
}

// Shows the numbered gate of the level file (a "chk" record) and hides the one
// shown before; a number without a gate hides it.
int ShowCheckPoint(lua_State *L) {
  const int number = IntArg(L, 1);
  CPLevel *level = Level();
  if (!level)
    return 0;
  // The old gate is hidden and forgotten before the lookup, so a number with no gate leaves no
  // checkpoint shown at all.
  if (CPManagedObject::IsLive(level->shownCheckpoint))
    level->shownCheckpoint->SetVisible(false);
  level->shownCheckpoint = nullptr;
  if (auto it = level->gates.find(number); it != level->gates.end() && CPManagedObject::IsLive(it->second)) {
    it->second->SetVisible(true);
    level->shownCheckpoint = it->second;
  }
  return 0;
}

int GetRoundsNumber(lua_State *L) {
  lua_pushnumber(L, State().numRounds);
  return 1;
}

int GetCurrentRound(lua_State *L) {
  lua_pushnumber(L, State().currentRound);
  return 1;
}

int SetNumRounds(lua_State *L) {
  State().numRounds = IntArg(L, 1);
  return 0;
}

// Returns 40 and a table with keys 1 to 40 covering rounds 1 to 10. For round r, keys 4r-3 to 4r-1
// hold minutes, seconds and hundredths, and key 4r says whether the current round has reached r.
// For round 3 that means keys 9, 10 and 11 hold the time and key 12 holds the flag. Rounds with no
// recorded time come out as zeros.
int UpdateRoundsTime(lua_State *L) {
  lua_pushnumber(L, 40);
  lua_newtable(L);
  for (int round = 1; round <= 10; ++round) {
    const CPSplitTime t = SplitTime(RoundTime(round));
    const double values[3] = {static_cast<double>(t.minutes), static_cast<double>(t.seconds),
                              static_cast<double>(t.hundredths)};
    for (int k = 0; k < 3; ++k) {
      lua_pushnumber(L, 4 * round - 3 + k);
      lua_pushnumber(L, values[k]);
      lua_settable(L, -3);
    }
    lua_pushnumber(L, 4 * round);
    lua_pushboolean(L, State().currentRound >= round);
    lua_settable(L, -3);
  }
  return 2;
}

int GetTime(lua_State *L) { return PushTime(L, RoundTime(State().currentRound)); }

int GetTimeAttack(lua_State *L) { return PushTime(L, RoundTime(1)); }

// Only rounds before the current one are compared, and zero entries are skipped as unrecorded.
// With currentRound 4 and times {70, 0, 65}, the best is 65. With nothing recorded the result is
// 0.
int GetTimeBest(lua_State *L) {
  float best = 0.0f;
  for (int round = 1; round < State().currentRound; ++round)
    if (const float t = RoundTime(round); t > 0.0f && (best == 0.0f || t < best))
      best = t;
  return PushTime(L, best);
}

int GetCheckpointTime(lua_State *L) {
  const CPLevel *level = Level();
  return PushTime(L, level ? level->checkpointTime : 0.0f);
}

int GetFullTime(lua_State *L) {
  const CPKernel *kernel = CPKernel::Instance();
  lua_pushnumber(L, kernel ? kernel->GetGameTime() : 0.0);
  return 1;
}

// The race clock is cleared only when a level exists.
int ClearLevelTimers(lua_State *) {
  if (Level())
    State().raceTime = 0.0f;
  return 0;
}

int ClearTimer(lua_State *) {
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->ClearFrameTime();
  return 0;
}

// True gives kMoonward|kPlayer (2+8=10), false gives kSunward|kPlayer (1+8=9). The next load hands
// these bits to the player's racer.
int SetPlayerType(lua_State *L) {
  State().playerType = BoolArg(L, 1) ? 10 : 9;
  return 0;
}

int ClearGameData(lua_State *) {
  if (CPGameData *data = CPGameData::Instance())
    data->ClearSources();
  return 0;
}

int SetRoundTime(lua_State *L) {
  State().roundTime = static_cast<float>(NumberArg(L, 1));
  return 0;
}

int GetRoundTime(lua_State *L) {
  lua_pushnumber(L, State().roundTime);
  return 1;
}

// The physics world is given the same flag, because it only burns nitro while the level has
// started.
int SetLevelStarted(lua_State *L) {
  State().levelStarted = BoolArg(L, 1);
  if (CPPhysicWorld *world = CPPhysicWorld::Instance())
    world->SetLevelStarted(State().levelStarted);
  return 0;
}

int IsLevelStarted(lua_State *L) {
  lua_pushboolean(L, State().levelStarted);
  return 1;
}

// A racer argument gets a fixed bonus of 4, which the racer update counts down. An argument that
// is not a racer is ignored.
int SetTimeBonus(lua_State *L) {
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    racer->timeBonus = 4.0f;
  return 0;
}

// Without a level this returns no value, so the script sees nil rather than false.
int IsRaceStarted(lua_State *L) {
  const CPLevel *level = Level();
  if (!level)
    return 0;
  lua_pushboolean(L, level->raceStarted);
  return 1;
}

// Despite its name, this sets the level's raceStarted flag that IsRaceStarted reads.
int SetUpdateTime(lua_State *L) {
  if (CPLevel *level = Level())
    level->raceStarted = BoolArg(L, 1);
  return 0;
}

int SetPlaceToFinish(lua_State *L) {
  if (CPLevel *level = Level())
    level->placeToFinish = IntArg(L, 1);
  return 0;
}

int GetPoints(lua_State *L) {
  lua_pushnumber(L, State().Points());
  return 1;
}

// Writes through the reference from CPRaceState::Points, so the value lands in the game data when
// there is one and in the state otherwise.
int SetPoints(lua_State *L) {
  State().Points() = IntArg(L, 1);
  return 0;
}

int IsSingleMode(lua_State *L) {
  const CPLevel *level = Level();
  lua_pushboolean(L, level && level->singleMode);
  return 1;
}

int IsTimeMode(lua_State *L) {
  const CPLevel *level = Level();
  lua_pushboolean(L, level && level->timeMode);
  return 1;
}

CPRacer *Player() {
  const CPLevel *level = Level();
  return level ? level->GetPlayer() : nullptr;
}

int GetPlayerDamage(lua_State *L) {
  const CPRacer *player = Player();
  lua_pushnumber(L, player ? player->damage : 0.0);
  return 1;
}

// With no id this checks the player. With an id, the car id is mapped to a model name and matched
// against each live racer's name or car model. The player is tried last. A racer that cannot be
// found reads as not dead. Dead here means damage has reached 100.
int IsPlayerDead(lua_State *L) {
  const char *id = TextArg(L, 1);
  const CPLevel *level = Level();
  const CPRacer *racer = nullptr;
  if (!id) {
    racer = Player();
  } else if (level) {
    const std::string model = CPCar::ModelNameForCarId(id);
    auto named = [&](const CPRacer *r) {
      return r && (r->GetName() == model || r->carModelName == model);
    };
    for (const CPRacer *r : level->Racers())
      if (CPManagedObject::IsLive(r) && named(r)) {
        racer = r;
        break;
      }
    if (!racer && named(level->GetPlayer()))
      racer = level->GetPlayer();
  }
  lua_pushboolean(L, racer && racer->IsDestroyed());
  return 1;
}

// No level at all reads as dead. With a level, the result is the player's dead flag, and a missing
// player reads as alive.
int IsDead(lua_State *L) {
  const CPLevel *level = Level();
  const CPRacer *player = Player();
  lua_pushboolean(L, !level || (player && player->dead));
  return 1;
}

int SetReversed(lua_State *L) {
  if (CPLevel *level = Level())
    level->reversed = BoolArg(L, 1);
  return 0;
}

// The level's racers with the player, each as {name, place, kills, laps =
// {lap times}}; place 0 for a racer still on its way.
int GetRaceResults(lua_State *L) {
  // The result table is pushed first, so the script always gets a table, and it stays empty when
  // there is no level.
  lua_newtable(L);
  const CPLevel *level = Level();
  if (!level)
    return 1;
  std::vector<const CPRacer *> racers;
  for (const CPRacer *r : level->Racers())
    if (CPManagedObject::IsLive(r))
      racers.push_back(r);
  // The player is added only when Racers() did not already hold it, so the player never gets two
  // rows.
  if (const CPRacer *player = level->GetPlayer(); player && std::find(racers.begin(), racers.end(), player) == racers.end())
    racers.push_back(player);
  int row = 0;
  for (const CPRacer *r : racers) {
    lua_pushnumber(L, ++row);
    lua_newtable(L);
    lua_pushstring(L, "name");
    lua_pushstring(L, r->GetName().c_str());
    lua_settable(L, -3);
    lua_pushstring(L, "place");
    lua_pushnumber(L, r->finishPlace);
    lua_settable(L, -3);
    lua_pushstring(L, "kills");
    lua_pushnumber(L, r->kills);
    lua_settable(L, -3);
    lua_pushstring(L, "player");
    lua_pushboolean(L, r == level->GetPlayer());
    lua_settable(L, -3);
    lua_pushstring(L, "laps");
    lua_newtable(L);
    // Each lap time is the difference between consecutive lap-end clocks. lapEnds {62, 121, 183}
    // gives laps {62, 59, 62}.
    float start = 0.0f;
    for (std::size_t i = 0; i < r->lapEnds.size(); ++i) {
      lua_pushnumber(L, static_cast<double>(i + 1));
      lua_pushnumber(L, r->lapEnds[i] - start);
      lua_settable(L, -3);
      start = r->lapEnds[i];
    }
    // The first settable stores the laps table into the row. The second stores the row into the
    // results under its index. Swapping or dropping either one leaves the stack unbalanced.
    lua_settable(L, -3);
    lua_settable(L, -3);
  }
  return 1;
}

// Takes effect at the next InitLevel: the player's car is then an enemy's
// model driven by an AI driver.
int SetRollingMode(lua_State *L) {
  g_rolling = BoolArg(L, 1) ? 1 : 0;
  return 0;
}

} // namespace

// GetRaceResults and SetRollingMode are not in this family. RegisterRaceDemoFunctions adds them.
void RegisterRaceFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "race rules",
                           {
                               {"SetKills", SetKills},
                               {"GetCheckPointInfo", GetCheckPointInfo},
                               {"GetCheckPointsCount", GetCheckPointsCount},
                               {"SetLevelTime", SetLevelTime},
                               {"ChangeCheckpointPosition", ChangeCheckpointPosition},
                               {"GetRoundsNumber", GetRoundsNumber},
                               {"GetCurrentRound", GetCurrentRound},
                               {"SetNumRounds", SetNumRounds},
                               {"UpdateRoundsTime", UpdateRoundsTime},
                               {"GetTime", GetTime},
                               {"ClearLevelTimers", ClearLevelTimers},
                               {"SetPlayerType", SetPlayerType},
                               {"ClearGameData", ClearGameData},
                               {"SetRoundTime", SetRoundTime},
                               {"GetRoundTime", GetRoundTime},
                               {"SetLevelStarted", SetLevelStarted},
                               {"SetTimeBonus", SetTimeBonus},
                               {"GetFullTime", GetFullTime},
                               {"IsRaceStarted", IsRaceStarted},
                               {"IsLevelStarted", IsLevelStarted},
                               {"SetPlaceToFinish", SetPlaceToFinish},
                               {"GetTimeBest", GetTimeBest},
                               {"GetCheckpointTime", GetCheckpointTime},
                               {"GetPoints", GetPoints},
                               {"SetPoints", SetPoints},
                               {"IsSingleMode", IsSingleMode},
                               {"IsTimeMode", IsTimeMode},
                               {"GetTimeAttack", GetTimeAttack},
                               {"ClearTimer", ClearTimer},
                               {"ShowCheckPoint", ShowCheckPoint},
                               {"SetUpdateTime", SetUpdateTime},
                               {"GetPlayerDamage", GetPlayerDamage},
                               {"IsPlayerDead", IsPlayerDead},
                               {"IsDead", IsDead},
                               {"SetReversed", SetReversed},
                           });
}

void RegisterRaceDemoFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "race demonstration",
                           {
                               {"GetRaceResults", GetRaceResults},
                               {"SetRollingMode", SetRollingMode},
                           });
}
