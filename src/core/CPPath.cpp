#include "core/CPPath.h"

#include "core/CPLog.h"
#include "core/CPStringUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <map>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

bool Exists(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string &folder, const std::string &name) {
  if (folder.empty())
    return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A folder's entries as last listed, with the folder's times then.
struct Listing {
  timespec modified{}, changed{};
  std::vector<std::string> names;
};

// Listings of folders that have stood unchanged a while: a miss for an
// optional file (every model load probes a few) then costs a stat instead of
// a whole listing. A folder changed in the last seconds is listed again each
// time, as its time may not yet tell one change from the next.
template <class Visit> void ForEachEntry(const std::string &folder, Visit visit) {
  static std::mutex lock;
  static std::map<std::pair<dev_t, ino_t>, Listing> listings;
  constexpr time_t kSettledSeconds = 2;
  const char *path = folder.empty() ? "." : folder.c_str();
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
    return;
  auto same = [](const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  const bool settled = st.st_mtim.tv_sec + kSettledSeconds < ::time(nullptr) &&
                       st.st_ctim.tv_sec + kSettledSeconds < ::time(nullptr);
  const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
  if (settled) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = listings.find(key);
    if (it != listings.end() && same(it->second.modified, st.st_mtim) && same(it->second.changed, st.st_ctim)) {
      for (const std::string &name : it->second.names)
        visit(name);
      return;
    }
  }
  Listing listing{st.st_mtim, st.st_ctim, {}};
  DIR *dir = ::opendir(path);
  if (!dir)
    return;
  while (struct dirent *e = ::readdir(dir))
    listing.names.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string &name : listing.names)
    visit(name);
  std::lock_guard<std::mutex> hold(lock);
  if (settled)
    listings[key] = std::move(listing);
  else
    listings.erase(key);
}

// The entries of folder whose names equal name ignoring ASCII case, in byte
// order, whatever order the listing gives.
std::vector<std::string> FoldedMatches(const std::string &folder, const std::string &name) {
  std::vector<std::string> found;
  ForEachEntry(folder, [&](const std::string &entry) {
    if (::strcasecmp(entry.c_str(), name.c_str()) == 0)
      found.push_back(entry);
  });
  std::sort(found.begin(), found.end());
  return found;
}

struct Match {
  std::string path;
  std::size_t existing = 0; // how many components, from the first, exist
};

// When letter case alone tells entries apart ("Data" beside "DATA"), the one
// in which more of the rest of the path exists wins, the exact name on a tie:
// a read finds what is there, and a write goes where that read will look.
Match ResolveFrom(const std::string &folder, const std::vector<std::string> &parts, std::size_t i) {
  if (i == parts.size())
    return {folder, 0};
  const std::string &part = parts[i];
  std::vector<std::string> names;
  if (part == ".." || Exists(Join(folder, part)))
    names.push_back(part);
  if (part != "..")
    for (std::string &name : FoldedMatches(folder, part))
      if (name != part)
        names.push_back(std::move(name));
  if (names.empty()) {
    std::string path = folder;
    for (std::size_t k = i; k < parts.size(); ++k)
      path = Join(path, parts[k]);
    return {path, 0};
  }
  Match best;
  bool first = true;
  for (const std::string &name : names) {
    Match m = ResolveFrom(Join(folder, name), parts, i + 1);
    m.existing += 1;
    if (first || m.existing > best.existing)
      best = std::move(m);
    first = false;
    if (best.existing == parts.size() - i)
      break;
  }
  return best;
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
  const std::string root = (!p.empty() && p[0] == '/') ? "/" : "";
  std::string exact = root;
  for (const std::string &part : parts)
    exact = Join(exact, part);
  // The common case: the path exists exactly as written.
  std::string result = !parts.empty() && Exists(exact) ? exact : ResolveFrom(root, parts, 0).path;
  if (createFolders) {
    std::size_t slash = result.find('/', root.size());
    while (slash != std::string::npos) {
      std::string folder = result.substr(0, slash);
      if (!folder.empty() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        break; // the open that follows reports the failure
      slash = result.find('/', slash + 1);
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

} // namespace

bool IsGameDataPath(const std::string &path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos ||
      path.find('\0') != std::string::npos || HasParentStep(path))
    return false;
  const std::size_t end = path.find_first_of("/\\");
  return end != std::string::npos && end + 1 < path.size() && Lowered(path.substr(0, end)) == "data";
}

bool AcceptDataPath(const std::string &from, const std::string &path) {
  if (IsGameDataPath(path))
    return true;
  GetLog().Print(0, "%s: path outside the data folder refused: %s\n", from.c_str(), path.c_str());
  return false;
}

std::string ScriptGameFile(const char *path) {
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
