// Script updates through the task loop against bare coroutine resumes, and
// command posting and taking.
#include "core/CPKernel.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScripts = 1000;
constexpr int kCommands = 100000;
const char *kLoop = "while true do Update() end\n";

// A game folder with kScripts looping scripts, made once.
void MakeGameFolder() {
  static bool made = false;
  if (made)
    return;
  std::string tmpl = (std::filesystem::temp_directory_path() / "velbrook-bench-XXXXXX").string();
  std::filesystem::path dir = ::mkdtemp(tmpl.data());
  std::filesystem::create_directories(dir / "Data" / "Scripts");
  std::ofstream list(dir / "Data" / "Scripts" / "list.dat");
  for (int i = 0; i < kScripts; ++i) {
    std::string name = "s" + std::to_string(i);
    std::ofstream(dir / "Data" / "Scripts" / (name + ".lua")) << kLoop;
    list << name << " t_system all\n";
  }
  list.close();
  std::filesystem::current_path(dir);
  std::atexit([] {
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(here);
  });
  made = true;
}

// One pass of the task loop updates every script once.
void BM_ScriptUpdatesThroughTaskLoop(benchmark::State &state) {
  MakeGameFolder();
  CPKernel kernel;
  CPScriptManager manager;
  if (!manager.LoadScriptList()) {
    state.SkipWithError("script list did not load");
    return;
  }
  for (int i = 0; i < kScripts; ++i)
    kernel.AddTask(manager.FindScript("s" + std::to_string(i)));
  for (auto _ : state)
    kernel.RunTasks(1.0f / 60);
  state.SetItemsProcessed(state.iterations() * kScripts);
}
BENCHMARK(BM_ScriptUpdatesThroughTaskLoop)->Unit(benchmark::kMicrosecond);

int BareYield(lua_State *L) {
  lua_pushnumber(L, 7);
  return lua_yield(L, 1);
}

// The baseline: a bare lua_resume loop over coroutines that yield through a
// C function. With one state per coroutine, as each script has its own.
void BareResume(benchmark::State &state, bool stateEach) {
  std::vector<lua_State *> states;
  std::vector<lua_State *> threads;
  const char *loop = "while true do Y() end";
  for (int i = 0; i < kScripts; ++i) {
    if (stateEach || states.empty()) {
      lua_State *L = luaL_newstate();
      luaL_openlibs(L);
      lua_register(L, "Y", BareYield);
      states.push_back(L);
    }
    lua_State *L = states.back();
    lua_State *co = lua_newthread(L);
    luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_loadbuffer(co, loop, std::strlen(loop), "bare");
    threads.push_back(co);
  }
  for (auto _ : state)
    for (lua_State *co : threads) {
      lua_resume(co, 0);
      lua_settop(co, 0);
    }
  state.SetItemsProcessed(state.iterations() * kScripts);
  for (lua_State *L : states)
    lua_close(L);
}
void BM_BareResumeStatePerCoroutine(benchmark::State &state) { BareResume(state, true); }
void BM_BareResumeSharedState(benchmark::State &state) { BareResume(state, false); }
BENCHMARK(BM_BareResumeStatePerCoroutine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareResumeSharedState)->Unit(benchmark::kMicrosecond);

// Posting 100,000 commands to a script by name, then taking them all.
void BM_PostAndTakeCommands(benchmark::State &state) {
  MakeGameFolder();
  CPKernel kernel;
  CPScriptManager manager;
  manager.LoadScriptList();
  CPLuaScript *script = manager.FindScript("s0");
  kernel.AddTask(script);
  std::size_t taken = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCommands; ++i)
      manager.PostToScript("s0", "update_game_interface", "12, 3,\"a,b\"");
    while (script->NextCommand())
      ++taken;
  }
  benchmark::DoNotOptimize(taken);
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_PostAndTakeCommands)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
