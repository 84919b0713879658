#pragma once

#include "core/CPTaskBase.h"
#include "script/CPScriptCommand.h"

#include <deque>
#include <string>

struct lua_State;
class CPScriptTables;

// One game script: a task whose own Lua state holds the script API, with the
// main chunk running as a coroutine resumed once per update. The script gives
// control back by calling the global "Update"; returning, yielding anything
// else or failing ends it.
class CPLuaScript : public CPTaskBase {
public:
  // The value the global "Update" yields; any other yield ends the script.
  static constexpr int kYieldMark = 7;
  static constexpr int kPriority = 5000;
  enum Type { kUnset = 0, kLevel = 1, kInterface = 2, kSystem = 3 };

  CPLuaScript();
  ~CPLuaScript() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPLuaScript); }
  std::string GetTypeName() const override { return "CPLuaScript-" + name_; }

  // Loads Data\Scripts\<name>.lua and builds the script's state with the
  // process-wide API tables. Negative: the file was not found. A script that
  // does not compile stays loaded and fails on its first update.
  int Load(const std::string &name);
  // As Load, with the given tables (tests build their own).
  int Load(const std::string &name, const CPScriptTables &tables);

  bool Start() override;
  void Update() override;
  void Stop() override;
  int GetType() const override { return type; }
  void SetType(int value) { type = value; }

  const std::string &GetName() const { return name_; }
  bool IsFinished() const { return finished_; }
  // The script ended on an error (it did not compile, or a run-time error).
  bool HasFailed() const { return failed_; }
  // The last error message, "" when none.
  const std::string &GetLastError() const { return lastError_; }

  // Queues a command (newest at the front) when the script is running.
  void PostCommand(const std::string &command, std::vector<std::string> params);
  // Drops the current command and takes the oldest waiting one; false when
  // none is left.
  bool NextCommand();
  const CPScriptCommand *GetCurrentCommand() const { return current_; }
  std::size_t QueuedCommands() const { return queue_.size(); }

  lua_State *GetState() const { return state_; }

  // Wall time every script has spent in its updates since the process
  // started, the engine functions it called included.
  static double TotalRunSeconds() { return totalRunSeconds_; }

  // A new Lua state with the standard libraries, the panic handler, the
  // global "Update" and every function of the tables.
  static lua_State *OpenScriptState(const CPScriptTables &tables);

private:
  void Fail(const std::string &message, bool killable);
  void Resume();

  static double totalRunSeconds_;
  void CloseState();

  std::string name_;
  std::string source_;
  lua_State *state_ = nullptr;
  lua_State *thread_ = nullptr;
  int threadRef_ = 0;
  bool finished_ = true;
  bool failed_ = false;
  bool compiled_ = false;
  // The coroutine returned or failed; resuming it again is an error.
  bool threadDone_ = false;
  std::string compileError_;
  std::string lastError_;
  std::deque<CPScriptCommand> queue_;
  CPScriptCommand *current_ = nullptr;
};
