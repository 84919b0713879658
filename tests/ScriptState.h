#pragma once

#include "script/CPLuaScript.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

#include <string>

// A script state with every registered API function, for tests that call
// them from Lua.
class ScriptState {
public:
  ScriptState() : L(CPLuaScript::OpenScriptState(ScriptTables())) {}
  ~ScriptState() { lua_close(L); }
  ScriptState(const ScriptState &) = delete;
  ScriptState &operator=(const ScriptState &) = delete;

  // Runs a chunk; an error's message, or "" on success.
  std::string Run(const std::string &code) {
    if (luaL_dostring(L, code.c_str()) != 0) {
      std::string e = lua_tostring(L, -1);
      lua_pop(L, 1);
      return e;
    }
    return "";
  }

  lua_State *L;
};
