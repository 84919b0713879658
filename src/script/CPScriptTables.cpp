#include "script/CPScriptTables.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

void RegisterScriptHostFunctions(CPScriptTables &tables);
void RegisterScriptSettingsFunctions(CPScriptTables &tables);
void RegisterScriptFileFunctions(CPScriptTables &tables);

int ScriptDoNothing(lua_State *) { return 0; }

void CPScriptTables::AddFamily(ScriptTable table, const std::string &family,
                               const std::vector<ScriptFunction> &functions) {
  if (HasFamily(family))
    return;
  families_.push_back(family);
  auto &entries = tables_[static_cast<int>(table)];
  for (const ScriptFunction &f : functions)
    if (f.name && f.function)
      entries.push_back(f);
}

bool CPScriptTables::HasFamily(const std::string &family) const {
  return std::find(families_.begin(), families_.end(), family) != families_.end();
}

namespace {

// Lua is C: an exception that reached it would end the process, past any
// pcall. Each engine function runs behind this guard, which turns one into a
// Lua error once every C++ object of the call is gone.
int Guarded(lua_State *L) {
  auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
  char message[256] = "";
  try {
    return function(L);
  } catch (const std::bad_alloc &) {
  } catch (const std::exception &e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    std::snprintf(message, sizeof message, "unexpected engine error");
  }
  if (message[0])
    return luaL_error(L, "%s", message);
  // Bare, as Lua says it of its own allocations.
  lua_pushliteral(L, "not enough memory");
  return lua_error(L);
}

} // namespace

void CPScriptTables::Register(lua_State *L) const {
  for (const auto &table : tables_)
    for (const ScriptFunction &f : table) {
      lua_pushlightuserdata(L, reinterpret_cast<void *>(f.function));
      lua_pushcclosure(L, Guarded, 1);
      lua_setglobal(L, f.name);
    }
}

CPScriptTables &ScriptTables() {
  static CPScriptTables *tables = [] {
    auto *t = new CPScriptTables;
    RegisterScriptHostFunctions(*t);
    RegisterScriptSettingsFunctions(*t);
    RegisterScriptFileFunctions(*t);
    return t;
  }();
  return *tables;
}
