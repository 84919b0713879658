/*
 * Holds the process-wide ordered list of registered packages. A file's bytes are read from the
 * first package whose index has its lower-case path and whose file opens as a regular file. The
 * package is reopened for each lookup and read with pread at the entry's offset, then the bytes
 * are unscrambled in place.
 */
#include "core/CPPackage.h"

#include "core/CPPath.h"
#include "core/CPScrambler.h"

#include "core/CPFileReader.h"

#include <cerrno>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

struct Package {
  std::string path;
  CPPackageIndex index;
};

std::vector<Package> &Packages() {
  static std::vector<Package> packages;
  return packages;
}

} // namespace

void RegisterPackage(const std::string &packagePath, CPPackageIndex index) {
  Packages().push_back({packagePath, std::move(index)});
}

void ClearPackages() { Packages().clear(); }

bool LoadFromPackages(const std::string &lowerPath, std::string &image) {
  for (const Package &package : Packages()) {
    auto hit = package.index.find(lowerPath);
    if (hit == package.index.end())
      continue;
    std::string why;
    int fd = OpenRegularFile(ResolvePath(package.path), why);
    // An unopenable package is skipped and the search continues; a failed read ends the search
    // with false.
    if (fd < 0)
      continue;
    const CPPackageEntry &entry = hit->second;
    bool ok = true;
    try {
      image.resize(entry.size);
    } catch (const std::bad_alloc &) {
      ok = false;
    }
    std::size_t done = 0;
    while (ok && done < image.size()) {
      ssize_t n = ::pread(fd, image.data() + done, image.size() - done, static_cast<off_t>(entry.offset + done));
      if (n < 0 && errno == EINTR)
        continue;
      // A return of 0 before all size bytes have arrived counts as a failure.
      ok = n > 0;
      done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    if (!ok) {
      image.clear();
      return false;
    }
    Unscramble(reinterpret_cast<std::uint8_t *>(image.data()), image.size());
    return true;
  }
  return false;
}
