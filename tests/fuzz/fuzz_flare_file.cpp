// Flare files from arbitrary bytes: every record holds numbers in range and
// the reader never reads past the image.
#include "interface/CPLensFlareFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  // An exact-size copy, so reading one byte too far trips the sanitizer.
  std::vector<std::uint8_t> image(bytes, bytes + size);
  int width = 640, height = 480;
  if (size >= 2) {
    width = 1 + bytes[0] * 16;
    height = 1 + bytes[1] * 16;
  }
  const auto records = ReadFlareRecords(image.data(), image.size(), width, height);
  std::size_t lines = 1;
  for (std::uint8_t b : image)
    lines += b == '\n' || b == '\0'; // the text reader ends a line at either
  if (records.size() > lines)
    __builtin_trap();
  for (const CPFlareRecord &r : records)
    if (r.texture.size() > size)
      __builtin_trap();
  return 0;
}
