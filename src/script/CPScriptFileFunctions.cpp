// Files and web addresses. Paths from scripts stay inside the game folder and
// only web addresses reach the shell, so a script cannot start programs or
// open files elsewhere on the machine.
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "platform/PShell.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <cstdio>

namespace {

int IsFileExists(lua_State *L) {
  const char *path = TextArg(L, 1);
  bool exists = !ScriptGameFile(path).empty();
  lua_pushboolean(L, exists);
  return 1;
}

int GoURL(lua_State *L) {
  const char *path = TextArg(L, 1);
  std::string file = ScriptGameFile(path);
  std::string why;
  if (!file.empty() && !ShellOpen(file, &why))
    GetLog().Print(0, "GoURL: cannot open \"%s\": %s\n", file.c_str(), why.c_str());
  return 0;
}

int GoURLlink(lua_State *L) {
  const char *url = TextArg(L, 1);
  std::string target = url ? url : "";
  if (!IsWebAddress(target)) {
    GetLog().Print(0, "GoURLlink: refused \"%s\": only http: and https: addresses are opened\n",
                   target.c_str());
    return 0;
  }
  std::string why;
  if (!ShellOpenWebAddress(target, &why))
    GetLog().Print(0, "GoURLlink: cannot open \"%s\": %s\n", target.c_str(), why.c_str());
  return 0;
}

} // namespace

void RegisterScriptFileFunctions(CPScriptTables &tables) {
  tables.AddFamily(ScriptTable::Main, "files and web",
                   {
                       {"IsFileExists", IsFileExists},
                       {"GoURL", GoURL},
                       {"GoURLlink", GoURLlink},
                   });
}
