#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// A package: one file on disk holding the scrambled images of many data files,
// with an index from lower-case game path to the entry's place in it.
struct CPPackageEntry {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

using CPPackageIndex = std::unordered_map<std::string, CPPackageEntry>;

// Appends a package to the process-wide list searched by file readers.
void RegisterPackage(const std::string &packagePath, CPPackageIndex index);
void ClearPackages();

// Looks a lower-case path up in each package in list order and reads the first
// hit that opens into image, unscrambled. False when no package has it or the
// read fails.
bool LoadFromPackages(const std::string &lowerPath, std::string &image);
