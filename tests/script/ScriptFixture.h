#pragma once

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/CPScriptTables.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <string>

// A script that records every command it gets in "got" as name(p1|p2...).
inline const char *const kCommandRecorder = R"LUA(
  got = ""
  while true do
    while SetNextCommand(globalObject) do
      got = got .. GetCurrentCommand(globalObject) .. "(" .. table.concat({GetCurrentParams(globalObject)}, "|") .. ")"
    end
    Update()
  end)LUA";

// A game folder of its own, a kernel, a script manager and the log captured.
class ScriptFixture : public ::testing::Test {
public:
  ScriptFixture() {
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    CPSettings::RestoreDefaults();
  }
  ~ScriptFixture() override {
    // The kernel goes first: it holds the manager's scripts by pointer.
    kernel.reset();
    manager.reset();
    GetLog().SetListener(nullptr);
  }

  void WriteScript(const std::string &name, const std::string &source) {
    TempDir::Write(dir.Path() / "Data" / "Scripts" / (name + ".lua"), source);
  }
  void WriteList(const std::string &text) {
    TempDir::Write(dir.Path() / "Data" / "Scripts" / "list.dat", text);
  }

  // Writes the scripts, lists them as system scripts in this order, loads.
  bool LoadScripts(const std::vector<std::pair<std::string, std::string>> &scripts) {
    std::string list;
    for (auto &[name, source] : scripts) {
      WriteScript(name, source);
      list += name + " t_system\n";
    }
    WriteList(list);
    return manager->LoadScriptList();
  }

  CPLuaScript *Script(const std::string &name) { return manager->FindScript(name); }
  bool StartScript(const std::string &name) { return kernel->AddTask(Script(name)); }
  void Pass(float dt = 1.0f / 60) { kernel->RunTasks(dt); }

  // A global of the script's state as a number (0 when not a number).
  double Number(const std::string &script, const char *global) {
    lua_State *L = Script(script)->GetState();
    lua_getglobal(L, global);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::string Text(const std::string &script, const char *global) {
    lua_State *L = Script(script)->GetState();
    lua_getglobal(L, global);
    std::string v = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return v;
  }

  TempDir dir;
  std::string log;
  std::unique_ptr<CPScriptManager> manager = std::make_unique<CPScriptManager>();
  std::unique_ptr<CPKernel> kernel = std::make_unique<CPKernel>();
};
