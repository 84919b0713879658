// Skyscape and weather phase list files from arbitrary bytes: reads stay in
// the image, and no entry is made without a line of the file behind it.
#include "DynamicSky/CPSkyFiles.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::size_t lines = size / 2 + 1;
  CPSkyscapeFile sky;
  ReadSkyscapeFile(data, size, "fuzz.txt", sky);
  std::size_t entries = sky.keyframes.size() + sky.layers.size() + sky.groups.size();
  for (const CPSkyKeyframe &k : sky.keyframes) {
    entries += k.gradient.size() + k.layers.size();
    if (k.gradient.size() != static_cast<std::size_t>(sky.pointCount))
      __builtin_trap();
  }
  for (const CPSkyLayerFile &l : sky.layers)
    entries += l.lines.size();
  if (entries > lines)
    __builtin_trap();
  std::vector<CPWeatherPhase> phases;
  ReadWeatherPhaseFile(data, size, "fuzz.txt", phases);
  if (phases.size() * 15 > lines)
    __builtin_trap();
  return 0;
}
