#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Runs a shell command of the test's own and returns what it printed.
inline std::string Capture(const std::string &command) {
  std::string out;
  if (FILE *p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
      out += buf;
    ::pclose(p);
  }
  return out;
}

// The screen as `import -window root -depth 8 ppm:FILE` saved it.
struct CapturedScreen {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::string &ppm) {
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255)
      return false;
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    in.read(reinterpret_cast<char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(in);
  }
  // Black outside the screen.
  const unsigned char *At(int x, int y) const {
    static const unsigned char none[3] = {};
    if (x < 0 || y < 0 || x >= width || y >= height)
      return none;
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};
