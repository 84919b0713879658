/*
 * Tests the registration tables that map global names to engine C functions for script states. The
 * checks cover which names each table holds, how a state built by OpenScriptState exposes them,
 * which Lua libraries it opens, and how C++ exceptions thrown by a registered function become Lua
 * errors. Some tests read the shared ScriptTables, while others build a private CPScriptTables
 * with AddFamily to check shadowing and exceptions. The last test forks a child with a capped
 * address space to run SplitString out of memory.
 */
#include "script/CPLuaScript.h"
#include "script/CPScriptTables.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <new>
#include <set>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Returns the names in the order Entries gives them.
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
  // A name repeated across tables would shrink the set below 39.
  EXPECT_EQ(names.size(), 39u);
  for (const std::string &n : names) {
    lua_getglobal(L, n.c_str());
    EXPECT_TRUE(lua_iscfunction(L, -1)) << n;
    lua_pop(L, 1);
  }
  lua_close(L);
}

// Functions that do nothing are expected to be one C function, so the pointers from the System and
// Main tables must be equal.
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
  // The repeated family is dropped entirely, so Again is neither counted nor registered.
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

// The six listed libraries are present, while debug and package stay absent.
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

namespace {

// Counts destructions, so the test can see that a C++ local inside a throwing engine function is
// unwound.
struct Kept {
  ~Kept() { ++destroyed; }
  static int destroyed;
};
int Kept::destroyed = 0;

// Pushes a value and then throws bad_alloc, which must surface as Lua's "not enough memory"
// message.
int Starve(lua_State *L) {
  Kept kept;
  lua_pushstring(L, "half done");
  throw std::bad_alloc();
}
// Any other std::exception surfaces with its what() text.
int Refuse(lua_State *) { throw std::length_error("too long for the engine"); }

// Runs chunk in L; "" when it ran, else the error.
std::string RunChunk(lua_State *L, const char *chunk) {
  // Load errors and run errors both leave one message on the stack, which is popped here so the
  // stack stays balanced.
  if (luaL_loadstring(L, chunk) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  return "";
}

} // namespace

TEST(ScriptTablesTest, EngineExceptionsBecomeLuaErrorsThatPcallCatches) {
  CPScriptTables tables;
  tables.AddFamily(ScriptTable::Main, "failing", {{"Starve", Starve}, {"Refuse", Refuse},
                                                 {"Fine", MainWindowPosition}});
  lua_State *L = CPLuaScript::OpenScriptState(tables);
  Kept::destroyed = 0;
  EXPECT_EQ(RunChunk(L, R"LUA(
    local ok, err = pcall(Starve, 1, 2)
    assert(not ok and err == "not enough memory", tostring(err))
    ok, err = pcall(Refuse)
    assert(not ok and err == "too long for the engine", tostring(err))
    assert(Fine() == "main")
  )LUA"),
            "");
  EXPECT_EQ(Kept::destroyed, 1) << "the engine function's objects are released";
  EXPECT_EQ(RunChunk(L, "Starve()"), "not enough memory") << "uncaught, it is an ordinary script error";
  // Neither the caught errors nor the uncaught one leave stray values on the stack.
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

// The engine's own SplitString running out of memory under a small address
// space limit, in a child: before, the process ended with std::terminate.
TEST(ScriptTablesTest, RunningOutOfMemoryInAnEngineFunctionLeavesTheScriptGoing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than any small limit allows";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer reserves more address space than any small limit allows";
#endif
#endif
  // Forked so that the address-space limit, and any crash, stay in the child; the parent only
  // reads the exit status.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);
    lua_State *L = CPLuaScript::OpenScriptState(ScriptTables());
    std::size_t vmKiB = 0;
    // VmSize is read in KiB, and the limit allows 96 MiB more: with VmSize 200000 the cap is
    // (200000 + 98304) * 1024 = 305463296 bytes.
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmSize: %zu kB", &vmKiB) == 1)
          break;
      std::fclose(f);
    }
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (vmKiB + 96 * 1024) * 1024;
    // Exit code 3 marks a limit that could not be read or set, distinct from 1 for a failed chunk.
    if (vmKiB == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
      ::_exit(3);
    // A string of 4 * 2^20 = 4194304 commas gives far more pieces than the cap allows, so the
    // split must fail with Lua's memory message, and a small split made afterwards must still
    // work.
    std::string error = RunChunk(L, R"LUA(
      local ok, err = pcall(SplitString, string.rep(",", 4 * 2^20), ",")
      assert(not ok and err == "not enough memory", tostring(err))
      local a, b = SplitString("x,y", ",")
      assert(a == "x" and b == "y")
    )LUA");
    ::_exit(error.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A signal means the child crashed, or was ended by the 60-second alarm, instead of exiting.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
