// Level files from their readable source, and back:
//   vblevel build <source.txt> <level.lvl>
//   vblevel dump <level.lvl>
#include "CPLevelSource.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Exit code 2 marks wrong arguments, while 1 marks a failed read, parse or write.
int Usage() {
  std::fprintf(stderr, "usage: vblevel build <source.txt> <level.lvl>\n       vblevel dump <level.lvl>\n");
  return 2;
}

} // namespace

// build parses the whole source text, warns about missing records, and then writes the level
// anyway. dump loads the binary level and prints it back as source text.
int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vblevel: cannot read %s\n", argv[2]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    CPLevelFile level;
    std::string error;
    if (!ParseLevelSource(text.str(), argv[2], level, error)) {
      std::fprintf(stderr, "vblevel: %s\n", error.c_str());
      return 1;
    }
    // These warnings do not stop the build.
    for (const std::string &name : level.MissingRecords())
      std::fprintf(stderr, "vblevel: warning: %s has no \"%s\" record; it will not load as a race level\n", argv[2],
                   name.c_str());
    CPFileWriter out(argv[3], false);
    level.Write(out);
    if (out.Save() != 0) {
      std::fprintf(stderr, "vblevel: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    CPFileReader in(argv[2], false);
    CPLevelFile level;
    if (in.Load() != 0 || !level.Read(in)) {
      std::fprintf(stderr, "vblevel: cannot read the level file %s\n", argv[2]);
      return 1;
    }
    std::fputs(FormatLevelSource(level).c_str(), stdout);
    return 0;
  }
  return Usage();
}
