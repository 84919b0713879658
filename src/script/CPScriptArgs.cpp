/*
 * Reads the arguments of a Lua call by position for script functions, turning wrong types into
 * null, 0 or false instead of errors.
 */
#include "script/CPScriptArgs.h"

#include <cmath>
#include <limits>

const char *CheckTextArg(lua_State *L, int index) { return luaL_checkstring(L, index); }

const char *TextArg(lua_State *L, int index) {
  return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

double NumberArg(lua_State *L, int index) { return lua_tonumber(L, index); }

// NaN gives 0; 3.9 gives 3, -3.9 gives -3, and 3e9 saturates to the int maximum.
int TruncateToInt(double value) {
  if (std::isnan(value))
    return 0;
  double t = std::trunc(value);
  if (t >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (t <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(t);
}

int IntArg(lua_State *L, int index) { return TruncateToInt(NumberArg(L, index)); }

bool BoolArg(lua_State *L, int index) { return lua_toboolean(L, index) != 0; }

// lua_touserdata is reached only for the two user data types.
void *PointerArg(lua_State *L, int index) {
  int type = lua_type(L, index);
  if (type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA)
    return lua_touserdata(L, index);
  return nullptr;
}
