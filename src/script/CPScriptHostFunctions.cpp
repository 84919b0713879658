// The script host's own functions: time, references, commands between
// scripts, pointers as text, string helpers and task control.
#include "core/CPKernel.h"
#include "core/CPTokenizer.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptHooks.h"
#include "script/CPScriptManager.h"
#include "script/CPScriptTables.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Gives 0 when no kernel exists, so a script running without one sees no time passing.
int GetDeltaTime(lua_State *L) {
  CPKernel *kernel = CPKernel::Instance();
  lua_pushnumber(L, kernel ? kernel->GetFrameTime() : 0.0);
  return 1;
}

// Both reference calls act only on a live managed object; nil or a stale pointer is silently
// ignored.
int AddRef(lua_State *L) {
  if (CPManagedObject *object = ObjectArg<CPManagedObject>(L, 1))
    object->AddRef();
  return 0;
}

int Release(lua_State *L) {
  if (CPManagedObject *object = ObjectArg<CPManagedObject>(L, 1))
    object->Release();
  return 0;
}

// Reads its argument and drops it; nothing is saved.
int SaveLog(lua_State *L) {
  (void)TextArg(L, 1);
  return 0;
}

// Both text checks come first, before any object with a destructor exists in this frame, as
// CheckTextArg requires; a missing third argument posts empty parameters.
int SendCommandByName(lua_State *L) {
  const char *name = CheckTextArg(L, 1);
  const char *command = CheckTextArg(L, 2);
  const char *params = TextArg(L, 3);
  if (CPScriptManager *manager = CPScriptManager::Instance())
    manager->PostToScript(name, command, params ? params : "");
  return 0;
}

// Every script listed under the category gets the command; PostCommand itself drops it for those
// that are not running.
int SendCommandByCategory(lua_State *L) {
  const char *category = CheckTextArg(L, 1);
  const char *command = CheckTextArg(L, 2);
  const char *params = TextArg(L, 3);
  if (CPScriptManager *manager = CPScriptManager::Instance())
    manager->PostToCategory(category, command, params ? params : "");
  return 0;
}

int SendCommandByObject(lua_State *L) {
  // A first argument that is not a live object returns before the command is checked, so no error
  // is raised for a bad command then.
  CPManagedObject *object = ObjectArg<CPManagedObject>(L, 1);
  if (!object)
    return 0;
  const char *command = CheckTextArg(L, 2);
  const char *params = TextArg(L, 3);
  auto *holder = dynamic_cast<CPScriptHolder *>(object);
  if (!holder)
    return 0;
  // The attached script is checked again for liveness, because the holder may still point at a
  // script that has been freed.
  CPLuaScript *script = CPManagedObject::FromPointer<CPLuaScript>(holder->GetAttachedScript());
  if (!script)
    return 0;
  CPScriptManager::PostToObject(script, command, params ? params : "");
  return 0;
}

int SetNextCommand(lua_State *L) {
  CPLuaScript *script = ObjectArg<CPLuaScript>(L, 1);
  if (!script)
    return 0;
  // Returns false once the queue is empty; a first argument that is not a live script returns
  // nothing.
  lua_pushboolean(L, script->NextCommand());
  return 1;
}

int GetCurrentCommand(lua_State *L) {
  CPLuaScript *script = ObjectArg<CPLuaScript>(L, 1);
  // Nothing is returned (nil in the script) before the first SetNextCommand or after one has
  // returned false.
  if (!script || !script->GetCurrentCommand())
    return 0;
  const std::string &name = script->GetCurrentCommand()->name;
  lua_pushlstring(L, name.data(), name.size());
  return 1;
}

int GetCurrentParams(lua_State *L) {
  CPLuaScript *script = ObjectArg<CPLuaScript>(L, 1);
  if (!script || !script->GetCurrentCommand())
    return 0;
  const auto &params = script->GetCurrentCommand()->params;
  // luaL_checkstack raises its error before anything is pushed when the parameters would not fit
  // on the stack.
  luaL_checkstack(L, static_cast<int>(params.size()), "too many command parameters");
  for (const std::string &p : params)
    lua_pushlstring(L, p.data(), p.size());
  return static_cast<int>(params.size());
}

// Full pointer width: a 32-bit print would cut 64-bit addresses.
int PointerToString(lua_State *L) {
  // An argument that is not a live object prints as "0", since ObjectArg gave null.
  CPManagedObject *object = ObjectArg<CPManagedObject>(L, 1);
  char text[32];
  std::snprintf(text, sizeof text, "%" PRIdPTR, reinterpret_cast<std::intptr_t>(object));
  lua_pushstring(L, text);
  return 1;
}

// Only a live object comes back; anything else reads as null.
int StringToPointer(lua_State *L) {
  // Reads back the text PointerToString makes: no text or an out-of-range number gives null,
  // strtoll stops at the first non-digit, and a value that is not a live object also gives null.
  const char *text = TextArg(L, 1);
  long long value = 0;
  if (text) {
    errno = 0;
    value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE)
      value = 0;
  }
  void *pointer = reinterpret_cast<void *>(static_cast<std::intptr_t>(value));
  lua_pushlightuserdata(L, CPManagedObject::IsLive(pointer) ? pointer : nullptr);
  return 1;
}

int CheckString(lua_State *L) {
  const char *text = CheckTextArg(L, 1);
  lua_pushstring(L, text);
  return 1;
}

int SplitString(lua_State *L) {
  const char *text = TextArg(L, 1);
  const char *separator = TextArg(L, 2);
  if (!text)
    return 0;
  int count = 0;
  bool fits = true;
  {
    std::vector<std::string> tokens;
    CPTokenizer tokenizer(text, separator ? separator : "", true);
    std::string token;
    while (tokenizer.NextToken(token))
      tokens.push_back(token);
    // Reserves room for every token plus LUA_MINSTACK free slots before anything is pushed.
    fits = lua_checkstack(L, static_cast<int>(tokens.size()) + LUA_MINSTACK) != 0;
    if (fits) {
      for (const std::string &t : tokens)
        lua_pushlstring(L, t.data(), t.size());
      count = static_cast<int>(tokens.size());
    }
  }
  if (!fits)
    return luaL_error(L, "SplitString: too many tokens");
  return count;
}

int KillAllTasks(lua_State *) {
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->KillAllTasks();
  return 0;
}

// Truncates toward zero but keeps a double with no int saturation, unlike IntArg: -2.7 gives -2,
// and 1e12 stays 1e12.
int ToInt(lua_State *L) {
  lua_pushnumber(L, std::trunc(NumberArg(L, 1)));
  return 1;
}

int StopScript(lua_State *L) {
  // Any live task can be killed, not only a script.
  if (CPTaskBase *task = ObjectArg<CPTaskBase>(L, 1))
    task->Kill();
  return 0;
}

} // namespace

// DumpObjects, DumpAIInfo, CreateArrow and DrawArrow are bound to ScriptDoNothing, so scripts
// calling them keep running.
void RegisterScriptHostFunctions(CPScriptTables &tables) {
  tables.AddFamily(ScriptTable::System, "script host and system",
                   {
                       {"GetDeltaTime", GetDeltaTime},
                       {"AddRef", AddRef},
                       {"DumpObjects", ScriptDoNothing},
                       {"Release", Release},
                       {"SendCommandByName", SendCommandByName},
                       {"SendCommandByObject", SendCommandByObject},
                       {"SendCommandByCategory", SendCommandByCategory},
                       {"SetNextCommand", SetNextCommand},
                       {"GetCurrentCommand", GetCurrentCommand},
                       {"GetCurrentParams", GetCurrentParams},
                       {"PointerToString", PointerToString},
                       {"StringToPointer", StringToPointer},
                       {"CheckString", CheckString},
                       {"SplitString", SplitString},
                       {"KillAllTasks", KillAllTasks},
                       {"ToInt", ToInt},
                       {"StopScript", StopScript},
                       {"SaveLog", SaveLog},
                       {"DumpAIInfo", ScriptDoNothing},
                       {"CreateArrow", ScriptDoNothing},
                       {"DrawArrow", ScriptDoNothing},
                   });
}
