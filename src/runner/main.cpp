#include "runner/CPRunner.h"

#include <cstdio>

int main(int argc, char **argv) {
  // Lines of script output and error reports keep their order in a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::string> args(argv + 1, argv + argc);
  RunOptions options;
  std::string why;
  if (!ParseRunOptions(args, options, why)) {
    std::fprintf(stderr, "velbrook-run: %s (see --help)\n", why.c_str());
    return kRunBadUsage;
  }
  if (options.help) {
    std::fputs(RunUsage(), stdout);
    return kRunOk;
  }
  return RunEngine(options);
}
