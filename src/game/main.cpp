/*
 * Parses the arguments after the program name. Exits 2 on a bad one, 0 after printing the usage,
 * and otherwise with GameMain's status.
 */
#include "game/CPGame.h"

#include <cstdio>

// Runs in the current directory, the game folder.
int main(int argc, char **argv) {
  GameOptions options;
  std::string why;
  if (!ParseGameOptions(std::vector<std::string>(argv + 1, argv + argc), options, why)) {
    std::fprintf(stderr, "vbrally: %s (see --help)\n", why.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(GameUsage(), stdout);
    return 0;
  }
  return GameMain(options);
}
