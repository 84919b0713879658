// Level files from arbitrary bytes: the read either fails or gives records
// whose counts match what the bytes held, and the level written back reads
// again to the same records.
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "race/CPLevelFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  CPFileReader in("Data\\Levels\\fuzz.lvl", false);
  in.SetImage(std::string(reinterpret_cast<const char *>(bytes), size));
  CPLevelFile level;
  if (!level.Read(in))
    return 0;
  if (level.objects.size() * 44 > size || level.paths.size() * 12 > size)
    __builtin_trap();
  level.MissingRecords();
  for (const CPLevelObjectRecord &r : level.objects)
    LevelModelName(r.name);
  // Extra lights are skipped, not kept: write at most what was read.
  CPFileWriter out("unused.lvl", false);
  level.Write(out);
  CPFileReader again("Data\\Levels\\again.lvl", false);
  again.SetImage(std::string(out.Buffer().begin(), out.Buffer().end()));
  CPLevelFile back;
  if (!back.Read(again) || back.objects.size() != level.objects.size() || back.paths.size() != level.paths.size())
    __builtin_trap();
  return 0;
}
