#include "core/CPPackage.h"

#include "core/CPPath.h"
#include "core/CPScrambler.h"

#include <cstdio>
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
    std::FILE *f = std::fopen(ResolvePath(package.path).c_str(), "rb");
    if (!f)
      continue;
    const CPPackageEntry &entry = hit->second;
    bool ok = std::fseek(f, static_cast<long>(entry.offset), SEEK_SET) == 0;
    if (ok) {
      image.resize(entry.size);
      ok = std::fread(image.data(), 1, entry.size, f) == entry.size;
    }
    std::fclose(f);
    if (!ok) {
      image.clear();
      return false;
    }
    Unscramble(reinterpret_cast<std::uint8_t *>(image.data()), image.size());
    return true;
  }
  return false;
}
