// Script functions of the player profile, progress, records and saves, and of
// the action bindings.
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "gamedata/CPGameData.h"
#include "gamedata/CPInputManager.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <cstdio>

// RegisterGameDataFunctions calls this last with the same tables, so the shop's script functions
// are registered after the two families here.
void RegisterShopFunctions(CPScriptTables &tables);

namespace {

// Every script function below fetches the game data through this and does nothing, or returns no
// results, when no instance exists.
CPGameData *Data() { return CPGameData::Instance(); }

// Pushes three numbers in the order minutes, seconds, hundredths, so a caller that uses it returns
// 3 results.
void PushTime(lua_State *L, const CPSplitTime &t) {
  lua_pushnumber(L, t.minutes);
  lua_pushnumber(L, t.seconds);
  lua_pushnumber(L, t.hundredths);
}

// Each function returns how many values it pushed, as Lua C functions do; this one pushes none and
// skips the load when there is no game data or the first argument gives no text.
int LoadMissionInfo(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *d = Data(); d && name)
    d->LoadMissionInfo(name);
  return 0;
}

int GetCurrentMission(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  lua_pushnumber(L, d->currentMission);
  return 1;
}

int SetCurrentMission(lua_State *L) {
  if (CPGameData *d = Data())
    d->currentMission = IntArg(L, 1);
  return 0;
}

int SaveGame(lua_State *) {
  if (CPGameData *d = Data())
    d->SaveGame();
  return 0;
}

int LoadGame(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *d = Data(); d && name)
    d->LoadGame(name);
  return 0;
}

// Returns two results: the number of names, then a table holding them at keys 1 upwards in slot
// order, so an empty slot shows as an empty string at its own key.
int GetSaves(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  const std::vector<std::string> names = d->GetSaves();
  lua_pushnumber(L, static_cast<double>(names.size()));
  lua_newtable(L);
  for (std::size_t i = 0; i < names.size(); ++i) {
    lua_pushstring(L, names[i].c_str());
    // rawseti stores the string on top into the table just below it and pops the string, leaving
    // the table on top for the next name.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 2;
}

int DeleteSave(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *d = Data(); d && name)
    d->DeleteSave(name);
  return 0;
}

int GetDifficult(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  // The flag reaches the script as the number 1 or 0, not as a Lua boolean.
  lua_pushnumber(L, d->GetDifficult() ? 1 : 0);
  return 1;
}

int SetDifficult(lua_State *L) {
  if (CPGameData *d = Data())
    d->SetDifficult(BoolArg(L, 1));
  return 0;
}

int NewPlayer(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *d = Data(); d && name)
    d->NewPlayer(name);
  return 0;
}

int SetProfileName(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *d = Data(); d && name)
    d->SetProfileName(name);
  return 0;
}

int GetProfileName(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  lua_pushstring(L, d->profileName.c_str());
  return 1;
}

int GetNumRacesPassed(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  lua_pushnumber(L, d->racesPassed);
  return 1;
}

int SetNumRacesPassed(lua_State *L) {
  if (CPGameData *d = Data())
    d->racesPassed = IntArg(L, 1);
  return 0;
}

// Argument 1 picks a record table counting from 1 to kRecordTables; any other value returns
// nothing. The result is an array of {name, time} pairs, with time as two digits per part (1
// minute, 5 seconds, 7 hundredths gives "01:05:07") and left as an empty text for an entry without
// a name.
int GetRecords(lua_State *L) {
  CPGameData *d = Data();
  const int table = IntArg(L, 1);
  if (!d || table < 1 || table > CPGameData::kRecordTables)
    return 0;
  lua_newtable(L);
  int key = 1;
  for (const CPRecordEntry &e : d->Records(table - 1)) {
    char time[48] = "";
    if (!e.name.empty())
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", e.minutes, e.seconds, e.hundredths);
    lua_newtable(L);
    lua_pushstring(L, e.name.c_str());
    lua_rawseti(L, -2, 1);
    lua_pushstring(L, time);
    lua_rawseti(L, -2, 2);
    lua_rawseti(L, -2, key++);
  }
  return 1;
}

int CheckPlayerRecords(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  // Tables count from 1; anything below names no table (and INT_MIN - 1 would overflow).
  const int table = IntArg(L, 1);
  lua_pushboolean(L, d->CheckPlayerRecords(table >= 1 ? table - 1 : -1));
  return 1;
}

int SaveScore(lua_State *) {
  if (CPGameData *d = Data())
    d->SaveScores();
  return 0;
}

// Uses currentLevel counting from 1; a level outside 1 to kLevelRecords reports a best time of 0,
// still as three numbers.
int GetBestTimeAttack(lua_State *L) {
  CPGameData *d = Data();
  if (!d)
    return 0;
  const int level = d->currentLevel;
  float best = 0.0f;
  if (level >= 1 && level <= CPGameData::kLevelRecords)
    best = d->levelRecords[level - 1].bestTime;
  PushTime(L, SplitTime(best));
  return 3;
}

// Action bindings.

CPInputManager *Input() { return CPInputManager::Instance(); }

// The frame time is cleared whenever a kernel exists, even when there is no input manager to
// switch.
int SetActions(lua_State *L) {
  if (CPInputManager *input = Input())
    input->actionsEnabled = BoolArg(L, 1);
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->ClearFrameTime();
  return 0;
}

// Returns the action count, a table of key texts and a table of captions, both keyed from 1 in
// ActionList order. LoadActions adds a name to the action list only together with its binding, so
// the lookup below finds one for each name.
int GetActionNames(lua_State *L) {
  CPInputManager *input = Input();
  if (!input)
    return 0;
  const auto &actions = input->ActionList();
  lua_pushnumber(L, static_cast<double>(actions.size()));
  // Pass 0 builds the key text table and pass 1 the caption table, so they arrive in that order
  // after the count.
  for (int field = 0; field < 2; ++field) {
    lua_newtable(L);
    int key = 1;
    for (const std::string &action : actions) {
      const CPBinding *b = input->Binding(action);
      lua_pushstring(L, field == 0 ? b->keyText.c_str() : b->caption.c_str());
      lua_rawseti(L, -2, key++);
    }
  }
  return 3;
}

// Only turns assign mode on; while it is on IsActionDown reports every action as up.
int SetAssignKey(lua_State *) {
  if (CPInputManager *input = Input())
    input->assignKeyMode = true;
  return 0;
}

// Argument 3 becomes the byCode flag; the call is skipped unless both the action and the key name
// are given as text.
int SetAction(lua_State *L) {
  const char *action = TextArg(L, 1);
  const char *key = TextArg(L, 2);
  if (CPInputManager *input = Input(); input && action && key)
    input->SetAction(action, key, BoolArg(L, 3));
  return 0;
}

int SaveActions(lua_State *) {
  if (CPInputManager *input = Input())
    input->SaveActions();
  return 0;
}

int LoadActions(lua_State *L) {
  const char *name = TextArg(L, 1);
  CPInputManager *input = Input();
  if (!input || !name)
    return 0;
  // The name goes through AcceptScriptFileName before any file is read; a rejected name leaves the
  // current bindings as they are.
  if (!AcceptScriptFileName("LoadActions", name))
    return 0;
  input->LoadActions(name);
  return 0;
}

// Writes the current bindings to kActionsFile and loads that file back, which rebuilds the key
// slots from the bindings that SetAction changed.
int UpdateActions(lua_State *) {
  if (CPInputManager *input = Input()) {
    input->SaveActions();
    input->LoadActions(CPInputManager::kActionsFile);
  }
  return 0;
}

} // namespace

// Adds two families to the Main script table; GetCurrentRace and SetCurrentRace map to the same
// functions as the mission getter and setter.
void RegisterGameDataFunctions() {
  CPScriptTables &tables = ScriptTables();
  tables.AddFamily(ScriptTable::Main, "profile",
                   {
                       {"LoadMissionInfo", LoadMissionInfo},
                       {"GetCurrentMission", GetCurrentMission},
                       {"SetCurrentMission", SetCurrentMission},
                       {"SaveGame", SaveGame},
                       {"LoadGame", LoadGame},
                       {"GetSaves", GetSaves},
                       {"DeleteSave", DeleteSave},
                       {"GetDifficult", GetDifficult},
                       {"NewPlayer", NewPlayer},
                       {"SetProfileName", SetProfileName},
                       {"GetProfileName", GetProfileName},
                       {"GetNumRacesPassed", GetNumRacesPassed},
                       {"SetNumRacesPassed", SetNumRacesPassed},
                       {"GetRecords", GetRecords},
                       {"GetCurrentRace", GetCurrentMission},
                       {"SetCurrentRace", SetCurrentMission},
                       {"CheckPlayerRecords", CheckPlayerRecords},
                       {"SaveScore", SaveScore},
                       {"GetBestTimeAttack", GetBestTimeAttack},
                       {"SetDifficult", SetDifficult},
                   });
  tables.AddFamily(ScriptTable::Main, "action bindings",
                   {
                       {"SetActions", SetActions},
                       {"GetActionNames", GetActionNames},
                       {"SetAssignKey", SetAssignKey},
                       {"SetAction", SetAction},
                       {"SaveActions", SaveActions},
                       {"LoadActions", LoadActions},
                       {"UpdateActions", UpdateActions},
                   });
  RegisterShopFunctions(tables);
}
