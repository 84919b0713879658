// Cloud and cloud group files from arbitrary bytes: reads stay in the image,
// no entry is made without its lines, and what a cloud keeps is finite where
// its file was.
#include "DynamicSky/CPSkyFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  float scale = 1.0f, angle = 0.0f;
  if (size >= 2) {
    scale = static_cast<float>(data[0]) / 16.0f;
    angle = static_cast<float>(data[1]) / 40.0f;
  }
  const std::size_t lines = size / 2 + 1;
  CPCloudFile cloud;
  ReadCloudFile(data, size, "fuzz.cld", scale, angle, cloud);
  if (cloud.puffs.size() * 5 > lines)
    __builtin_trap();
  for (const CPPuff &p : cloud.puffs) {
    const float n = glm::length(p.shading);
    if (std::isfinite(n) && std::fabs(n - 1.0f) > 1e-3f)
      __builtin_trap();
  }
  CPCloudGroupFile group;
  ReadCloudGroupFile(data, size, "fuzz.grp", group);
  if (group.clouds.size() * 5 > lines)
    __builtin_trap();
  return 0;
}
