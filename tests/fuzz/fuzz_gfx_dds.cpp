// DDS files and other image bytes: whatever the header says, the reader
// never reads past the bytes, and what it accepts has every level whole.
#include "platform/gfx/PGfxImageData.h"
#include "platform/gfx/PGfxResources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // A copy of exactly `size` bytes, so the sanitizer sees any read past them.
  std::vector<std::uint8_t> bytes(data, data + size);
  PGfxImageData image;
  if (PGfxReadDds(bytes.data(), bytes.size(), &image)) {
    if (image.data.size() != std::size_t(image.faces) * image.levels)
      std::abort();
    for (std::uint32_t f = 0; f < image.faces; ++f)
      for (std::uint32_t l = 0; l < image.levels; ++l)
        if (image.Level(f, l).size() != std::size_t(PGfxRowPitch(image.format, PGfxLevelSize(image.width, l))) *
                                            PGfxRowCount(image.format, PGfxLevelSize(image.height, l)))
          std::abort();
    image.KeepFirstFace();
    image.BuildMipChain();
  }
  PGfxImageInfo info;
  PGfxGetImageInfo(bytes.data(), bytes.size(), &info);
  return 0;
}
