#include "script/CPLuaScript.h"
#include "script/CPScriptTables.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(ScriptTable table) {
  std::vector<std::string> names;
  for (const ScriptFunction &f : ScriptTables().Entries(table))
    names.push_back(f.name);
  return names;
}

int MainWindowPosition(lua_State *L) {
  lua_pushstring(L, "main");
  return 1;
}
int ExtraWindowPosition(lua_State *L) {
  lua_pushstring(L, "extra");
  return 1;
}

std::string Call(lua_State *L, const char *function) {
  lua_getglobal(L, function);
  if (lua_pcall(L, 0, 1, 0) != 0)
    return std::string("error: ") + lua_tostring(L, -1);
  std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
  lua_pop(L, 1);
  return result;
}

} // namespace

// Grows with each subsystem's family until the tables hold 30, 230 and 51
// entries (310 globals with "Update").
TEST(ScriptTablesTest, TheTablesHoldExactlyTheFamiliesThatExist) {
  EXPECT_EQ(Names(ScriptTable::System),
            (std::vector<std::string>{
                "GetDeltaTime", "AddRef", "DumpObjects", "Release", "SendCommandByName",
                "SendCommandByObject", "SendCommandByCategory", "SetNextCommand",
                "GetCurrentCommand", "GetCurrentParams", "PointerToString", "StringToPointer",
                "CheckString", "SplitString", "KillAllTasks", "ToInt", "StopScript", "SaveLog",
                "DumpAIInfo", "CreateArrow", "DrawArrow"}));
  EXPECT_EQ(Names(ScriptTable::Main),
            (std::vector<std::string>{
                "SetTemp", "GetSoundVolume", "SetSoundVolume", "GetMusicVolume", "SetMusicVolume",
                "GetMouse", "SetMouse", "GetBrightness", "SetBrightness", "GetCurrentResolution",
                "SetDifficulty", "IsWeather", "GetTemp", "GetDifficulty", "IsFileExists", "GoURL",
                "GoURLlink"}));
  EXPECT_TRUE(Names(ScriptTable::Extra).empty());

  // Every registered name is a C function global of a script state, plus
  // "Update": 21 + 17 distinct names so far.
  lua_State *L = CPLuaScript::OpenScriptState(ScriptTables());
  std::set<std::string> names;
  for (auto table : {ScriptTable::System, ScriptTable::Main, ScriptTable::Extra})
    for (const std::string &n : Names(table))
      names.insert(n);
  names.insert("Update");
  EXPECT_EQ(names.size(), 39u);
  for (const std::string &n : names) {
    lua_getglobal(L, n.c_str());
    EXPECT_TRUE(lua_iscfunction(L, -1)) << n;
    lua_pop(L, 1);
  }
  lua_close(L);
}

TEST(ScriptTablesTest, FunctionsSharingBehaviourShareOneFunction) {
  auto find = [](ScriptTable t, const char *name) -> lua_CFunction {
    for (const ScriptFunction &f : ScriptTables().Entries(t))
      if (std::string(f.name) == name)
        return f.function;
    return nullptr;
  };
  lua_CFunction nothing = find(ScriptTable::System, "DumpAIInfo");
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(find(ScriptTable::System, "CreateArrow"), nothing);
  EXPECT_EQ(find(ScriptTable::System, "DrawArrow"), nothing);
  EXPECT_EQ(find(ScriptTable::Main, "SetBrightness"), nothing);
}

TEST(ScriptTablesTest, ALaterTableShadowsAnEarlierOne) {
  CPScriptTables tables;
  tables.AddFamily(ScriptTable::Extra, "extra windows",
                   {{"GetWindowPosition", ExtraWindowPosition}, {"SetCursor", ExtraWindowPosition}});
  tables.AddFamily(ScriptTable::Main, "windows",
                   {{"GetWindowPosition", MainWindowPosition},
                    {"SetCursor", MainWindowPosition},
                    {"SetWindowVisible", MainWindowPosition}});
  // A family added twice stays once.
  tables.AddFamily(ScriptTable::Main, "windows", {{"Again", MainWindowPosition}});
  EXPECT_EQ(tables.Entries(ScriptTable::Main).size(), 3u);

  lua_State *L = CPLuaScript::OpenScriptState(tables);
  // The order of adding does not matter, the order of the tables does.
  EXPECT_EQ(Call(L, "GetWindowPosition"), "extra");
  EXPECT_EQ(Call(L, "SetCursor"), "extra");
  EXPECT_EQ(Call(L, "SetWindowVisible"), "main");
  lua_getglobal(L, "Again");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_close(L);
}

TEST(ScriptTablesTest, ScriptStatesOpenOnlyTheGameLibraries) {
  lua_State *L = CPLuaScript::OpenScriptState(CPScriptTables{});
  for (auto lib : {"coroutine", "io", "os", "string", "math", "table"}) {
    lua_getglobal(L, lib);
    EXPECT_TRUE(lua_istable(L, -1)) << lib;
    lua_pop(L, 1);
  }
  for (auto lib : {"debug", "package"}) {
    lua_getglobal(L, lib);
    EXPECT_TRUE(lua_isnil(L, -1)) << lib;
    lua_pop(L, 1);
  }
  lua_close(L);
}
