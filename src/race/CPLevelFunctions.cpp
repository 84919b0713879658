/*
 * Binds the level's lifecycle to Lua. Each function reads its arguments by position, acts on the
 * single CPLevel instance if one exists, and pushes its results. RegisterLevelFunctions installs
 * them under the "levels" family.
 */
#include "race/CPLevelFunctions.h"

#include "race/CPLevel.h"
#include "race/CPRaceState.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

namespace {

// A level that fails to load on its first try is not kept: scripts see no
// level rather than an empty one. Answers whether the level loaded.
int InitLevel(lua_State *L) {
  const char *name = TextArg(L, 1);
  CPLevel *level = CPLevel::Instance();
  const bool fresh = level == nullptr;
  if (fresh)
    level = new CPLevel;
  // Arguments 2 and 3 become the single and time modes. A missing name is passed on as an empty
  // string.
  const bool loaded = level->LoadLevel(name ? name : "", BoolArg(L, 2), BoolArg(L, 3));
  // An instance that existed before the call is kept on failure. LoadLevel rejects a bad name or
  // file before it releases anything.
  if (!loaded && fresh)
    delete level;
  lua_pushboolean(L, loaded);
  return 1;
}

int StartLevel(lua_State *) {
  if (CPLevel *level = CPLevel::Instance())
    level->StartLevel();
  return 0;
}

int StopLevel(lua_State *) {
  if (CPLevel *level = CPLevel::Instance())
    level->StopLevel();
  return 0;
}

int DeleteLevel(lua_State *) {
  delete CPLevel::Instance();
  return 0;
}

int GetLevelSize(lua_State *L) {
  const CPLevel *level = CPLevel::Instance();
  // Without a level both answers are 0.
  lua_pushnumber(L, level ? level->width : 0.0);
  lua_pushnumber(L, level ? level->depth : 0.0);
  return 2;
}

int SetLevelTransportCount(lua_State *L) {
  // Takes effect at the next LoadLevel, which clamps a negative count to zero.
  CPRaceState::Get().transports = IntArg(L, 1);
  return 0;
}

} // namespace

void RegisterLevelFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "levels",
                           {
                               {"InitLevel", InitLevel},
                               {"StartLevel", StartLevel},
                               {"StopLevel", StopLevel},
                               {"DeleteLevel", DeleteLevel},
                               {"GetLevelSize", GetLevelSize},
                               {"SetLevelTransportCount", SetLevelTransportCount},
                           });
}
