#pragma once

#include <lua.hpp>

#include <string>
#include <vector>

// The script API is registered from three ordered tables into every script
// state, system first, then main, then extra. Registering sets a global, so a
// name that stands in two tables keeps the later table's function.
enum class ScriptTable { System = 0, Main = 1, Extra = 2 };

struct ScriptFunction {
  const char *name;
  lua_CFunction function;
};

// One set of the three tables. Each subsystem adds its family of functions to
// the table its design names, as one block in registration order.
class CPScriptTables {
public:
  // Appends a family once; adding a family of the same name again is ignored,
  // so subsystems may call this from every construction of their manager.
  void AddFamily(ScriptTable table, const std::string &family,
                 const std::vector<ScriptFunction> &functions);
  bool HasFamily(const std::string &family) const;

  const std::vector<ScriptFunction> &Entries(ScriptTable table) const {
    return tables_[static_cast<int>(table)];
  }

  // Sets every entry as a global of the state, system, main, extra in order.
  void Register(lua_State *L) const;

private:
  std::vector<ScriptFunction> tables_[3];
  std::vector<std::string> families_;
};

// The one function behind the names that are registered to do nothing.
int ScriptDoNothing(lua_State *L);

// The tables every script state gets. The script host's own families (script
// host and system, settings, files and web) are in them from the first call.
CPScriptTables &ScriptTables();
