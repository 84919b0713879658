#include "script/CPScriptTables.h"

#include <algorithm>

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

void CPScriptTables::Register(lua_State *L) const {
  for (const auto &table : tables_)
    for (const ScriptFunction &f : table)
      lua_register(L, f.name, f.function);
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
