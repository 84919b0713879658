// Files and web addresses. Paths from scripts stay inside the game folder and
// only web addresses reach the shell, so a script cannot start programs or
// open files elsewhere on the machine.
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "platform/PShell.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

bool HasParentStep(const std::string &path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2)
      return true;
    start = end + 1;
  }
  return false;
}

std::string RealPath(const std::string &path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// A readable regular file inside the game folder (the current directory), as
// its full path; "" otherwise. Symbolic links that lead out are refused too.
std::string GameFile(const char *path) {
  if (!path || !*path)
    return {};
  std::string p = path;
  if (p[0] == '/' || p[0] == '\\' || (p.size() > 1 && p[1] == ':') || HasParentStep(p))
    return {};
  std::string real = RealPath(ResolvePath(p));
  std::string root = RealPath(".");
  if (real.empty() || root.empty())
    return {};
  if (root != "/" && (real.size() <= root.size() || real.compare(0, root.size(), root) != 0 ||
                      real[root.size()] != '/'))
    return {};
  struct stat st;
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  std::FILE *f = std::fopen(real.c_str(), "rb");
  if (!f)
    return {};
  std::fclose(f);
  return real;
}


int IsFileExists(lua_State *L) {
  const char *path = TextArg(L, 1);
  bool exists = !GameFile(path).empty();
  lua_pushboolean(L, exists);
  return 1;
}

int GoURL(lua_State *L) {
  const char *path = TextArg(L, 1);
  std::string file = GameFile(path);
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
