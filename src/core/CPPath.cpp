#include "core/CPPath.h"

#include "core/CPLog.h"

#include <cerrno>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

bool Exists(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Finds an entry of folder whose name equals name ignoring ASCII case.
bool FindFolded(const std::string &folder, const std::string &name, std::string &found) {
  DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return false;
  bool ok = false;
  while (struct dirent *e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}

std::string Resolve(const std::string &gamePath, bool createFolders) {
  std::string p = gamePath;
  for (char &c : p)
    if (c == '\\')
      c = '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t slash = p.find('/', start);
    if (slash == std::string::npos)
      slash = p.size();
    std::string part = p.substr(start, slash - start);
    if (!part.empty() && part != ".")
      parts.push_back(part);
    start = slash + 1;
  }
  std::string result = (!p.empty() && p[0] == '/') ? "/" : "";
  bool missing = false; // once a component is missing, the rest are too
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string &part = parts[i];
    std::string folder = result.empty() ? "" : result;
    std::string joined = folder.empty() ? part : (folder.back() == '/' ? folder + part : folder + "/" + part);
    if (!missing && part != ".." && !Exists(joined)) {
      std::string found;
      if (FindFolded(folder.empty() ? "." : folder, part, found))
        joined = folder.empty() ? found : (folder.back() == '/' ? folder + found : folder + "/" + found);
      else
        missing = true;
    }
    result = joined;
    if (createFolders && i + 1 < parts.size() && !Exists(result)) {
      if (::mkdir(result.c_str(), 0777) != 0 && errno != EEXIST)
        createFolders = false; // the open that follows reports the failure
      else
        missing = false;
    }
  }
  return result;
}

} // namespace

std::string ResolvePath(const std::string &gamePath) { return Resolve(gamePath, false); }

std::string ResolvePathForWrite(const std::string &gamePath) { return Resolve(gamePath, true); }

bool AcceptScriptFileName(const char *what, const std::string &name) {
  if (IsPlainFileName(name))
    return true;
  GetLog().Print(0, "%s: file name refused: %s\n", what, name.c_str());
  return false;
}

bool IsPlainFileName(const std::string &name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0')
      return false;
  return true;
}
