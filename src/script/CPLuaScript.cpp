/*
 * Runs each game script as a Lua coroutine in a state of its own. Load reads the source, builds
 * the state through OpenScriptState and loads the main chunk onto a new thread anchored in the
 * registry; a compile error is kept and reported again on the first Update instead of failing the
 * load. Update times Resume, which continues the coroutine and keeps the script alive only while
 * it yields kYieldMark. Commands go in at the queue's front through PostCommand and come out at
 * the back through NextCommand, which points current_ at the command being handled; commands
 * posted before Start are dropped.
 */
#include "script/CPLuaScript.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

#include <chrono>
#include <cmath>

namespace {

// Bound as the global "Update": it yields kYieldMark as the coroutine's single result, which
// Resume reads as "run again next update".
int YieldToEngine(lua_State *L) {
  lua_pushnumber(L, CPLuaScript::kYieldMark);
  return lua_yield(L, 1);
}

// Called by Lua for an error outside any protected call; Lua ends the process
// when this returns, so the report is the only trace left.
int Panic(lua_State *L) {
  // Tries the bottom stack slot first and falls back to the top, so the report carries whichever
  // slot holds text.
  const char *message = lua_tostring(L, 1);
  if (!message)
    message = lua_tostring(L, -1);
  ReportScriptError(message ? message : "(error object is not a string)");
  return 0;
}

// Reads the error object on top of the stack; a non-string, such as a table passed to error, gives
// a text naming its type, e.g. "(error object is a table value)".
std::string ErrorText(lua_State *L) {
  if (lua_gettop(L) < 1)
    return "(no error message)";
  if (lua_isstring(L, -1))
    return lua_tostring(L, -1);
  return std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
}

void OpenLibrary(lua_State *L, lua_CFunction open, const char *name) {
  // Through lua_call: the io library needs the environment a call gives it.
  lua_pushcfunction(L, open);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

} // namespace

CPLuaScript::CPLuaScript() { priority = kPriority; }

CPLuaScript::~CPLuaScript() { CloseState(); }

// Closing the state also frees the coroutine thread, which lives inside it, so thread_ must be
// cleared at the same time or Update would resume freed memory.
void CPLuaScript::CloseState() {
  if (state_)
    lua_close(state_);
  state_ = nullptr;
  thread_ = nullptr;
}

lua_State *CPLuaScript::OpenScriptState(const CPScriptTables &tables) {
  // luaL_newstate gives null when the allocation fails; Load turns that into a deferred failure.
  lua_State *L = luaL_newstate();
  if (!L)
    return nullptr;
  OpenLibrary(L, luaopen_base, "");
  OpenLibrary(L, luaopen_io, LUA_IOLIBNAME);
  OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
  OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
  OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
  OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
  lua_atpanic(L, Panic);
  lua_register(L, "Update", YieldToEngine);
  tables.Register(L);
  return L;
}

int CPLuaScript::Load(const std::string &name) { return Load(name, ScriptTables()); }

int CPLuaScript::Load(const std::string &name, const CPScriptTables &tables) {
  // The name is stored first so that error reports carry it even when the load stops early.
  name_ = name;
  // Names come from the script list: files outside Data\Scripts stay out.
  if (!AcceptScriptFileName("script", name))
    return E_FAIL;
  CPFileReader file("Data\\Scripts\\" + name + ".lua", false);
  HRESULT result = file.Load();
  // A negative HRESULT is handed back unchanged; the script list treats any negative result as a
  // reason to stop loading.
  if (FAILED(result))
    return result;
  source_.assign(reinterpret_cast<const char *>(file.Data()), file.Size());
  // Every per-load field is reset so that Load can run again on the same object; current_ is
  // cleared with queue_ because it points into it.
  CloseState();
  queue_.clear();
  current_ = nullptr;
  compiled_ = false;
  threadDone_ = false;
  compileError_.clear();

  // The syntax check compiles into a scratch state, so a failed compile
  // leaves nothing behind in the script's own state.
  if (lua_State *scratch = luaL_newstate()) {
    if (luaL_loadbuffer(scratch, source_.data(), source_.size(), name_.c_str()) != 0)
      compileError_ = ErrorText(scratch);
    lua_close(scratch);
  }

  state_ = OpenScriptState(tables);
  // Returns 0 rather than a negative value, so the script is kept; with compiled_ false, its first
  // update fails with this message.
  if (!state_) {
    compileError_ = "not enough memory for the script's state";
    ReportScriptError(name_ + ": " + compileError_);
    return 0;
  }
  // luaL_ref pops the new thread from state_'s stack and anchors it in the registry, so the
  // collector never frees the coroutine between updates.
  thread_ = lua_newthread(state_);
  threadRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);

  // On success the compiled chunk stays on the thread's stack, and the first lua_resume calls it.
  if (luaL_loadbuffer(thread_, source_.data(), source_.size(), name_.c_str()) != 0) {
    compileError_ = ErrorText(thread_);
    lua_settop(thread_, 0);
    ReportScriptError(name_ + ": " + compileError_);
    return 0;
  }
  // "globalObject" hands the script a pointer to its own task, which functions such as
  // SetNextCommand read back through ObjectArg.
  compiled_ = true;
  lua_pushlightuserdata(state_, this);
  lua_setglobal(state_, "globalObject");
  return result;
}

bool CPLuaScript::Start() {
  // A second Start while running is refused; a restart after the script ended clears finished_,
  // but the next resume then fails with "cannot resume dead coroutine".
  if (running)
    return false;
  finished_ = false;
  canKill = false;
  running = true;
  return true;
}

void CPLuaScript::Stop() {
  canKill = true;
  running = false;
}

// canKill is set only when killable; a failure with a non-string error object leaves it as it was.
void CPLuaScript::Fail(const std::string &message, bool killable) {
  finished_ = true;
  failed_ = true;
  lastError_ = message;
  if (killable)
    canKill = true;
  ReportScriptError(name_ + ": " + message);
}

double CPLuaScript::totalRunSeconds_ = 0.0;

void CPLuaScript::Update() {
  // Finished or never-loaded scripts return here, so they add nothing to the shared run time.
  if (finished_ || !thread_)
    return;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  Resume();
  totalRunSeconds_ += std::chrono::duration<double>(Clock::now() - start).count();
}

void CPLuaScript::Resume() {
  if (!compiled_) {
    // It never compiled: the first resume fails, as a run-time error would.
    Fail(compileError_, true);
    return;
  }
  if (threadDone_) {
    Fail("cannot resume dead coroutine", true);
    return;
  }
  // With no arguments, the first call starts the main chunk and later calls continue after the
  // last yield.
  int status = lua_resume(thread_, 0);
  // Any status other than 0 or LUA_YIELD is an error with its object on the thread's stack; only a
  // string object makes the failure killable.
  if (status != 0 && status != LUA_YIELD) {
    bool isString = lua_gettop(thread_) >= 1 && lua_isstring(thread_, -1);
    threadDone_ = true;
    Fail(ErrorText(thread_), isString);
    lua_settop(thread_, 0);
    return;
  }
  // Ending is the default: only a yield whose first value is a number truncating to kYieldMark
  // keeps the script going, so yielding 7.9 still counts, while a return or a yield of "x" ends
  // it.
  finished_ = true;
  if (status == LUA_YIELD && lua_gettop(thread_) >= 1 && lua_type(thread_, 1) == LUA_TNUMBER &&
      std::trunc(lua_tonumber(thread_, 1)) == kYieldMark)
    finished_ = false;
  if (status == 0)
    threadDone_ = true;
  // The yielded or returned values are dropped so the thread's stack does not grow from one update
  // to the next.
  lua_settop(thread_, 0);
}

void CPLuaScript::PostCommand(const std::string &command, std::vector<std::string> params) {
  if (!running)
    return;
  // Pushing at a deque's end keeps references to existing elements valid, so current_, which
  // points at the back, survives new posts.
  queue_.push_front(CPScriptCommand{command, std::move(params)});
}

bool CPLuaScript::NextCommand() {
  // The first call has no current command and drops nothing. Posting A and then B gives: A on the
  // first call, B on the second (A dropped), and false on the third (B dropped).
  if (current_) {
    queue_.pop_back();
    current_ = nullptr;
  }
  if (queue_.empty())
    return false;
  current_ = &queue_.back();
  return true;
}
