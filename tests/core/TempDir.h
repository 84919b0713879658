/*
 * Creates a unique folder under the system temporary directory with mkdtemp and makes it the
 * current directory for the object's lifetime. On destruction it switches back and deletes the
 * folder with everything in it. Read and Write move whole files as raw bytes, and Write first
 * creates any missing parent folders.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// A fresh folder that becomes the current directory (the game folder) for
// the test's lifetime.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velbrook-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    // The old directory is restored first, so the process is not left inside the folder being
    // removed.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path &Path() const { return path_; }

  static std::string Read(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::filesystem::path &p, const std::string &bytes) {
    std::filesystem::create_directories(p.parent_path().empty() ? "." : p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

private:
  std::filesystem::path path_;
  std::filesystem::path old_;
};
