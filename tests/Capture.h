#pragma once

#include <cstdio>
#include <string>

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
