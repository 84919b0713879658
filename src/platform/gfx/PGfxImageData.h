#pragma once

#include "platform/gfx/PGfxImage.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded texture file: every face and level in the texture's own format
// (A8R8G8B8 and X8R8G8B8 as bytes B, G, R, A; DXT as its blocks).
struct PGfxImageData {
  PGfxImageInfo info; // what the file said
  PGfxFormat format = PGfxFormat::Unknown;
  std::uint32_t width = 0, height = 0, levels = 0, faces = 0;
  std::vector<std::vector<std::uint8_t>> data; // face * levels + level

  // Takes format, size and levels from what the file said.
  explicit PGfxImageData(const PGfxImageInfo &fileInfo = {})
      : info(fileInfo), format(fileInfo.format), width(fileInfo.width), height(fileInfo.height),
        levels(fileInfo.levels), faces(fileInfo.cube ? 6 : 1) {}

  const std::vector<std::uint8_t> &Level(std::uint32_t face, std::uint32_t level) const {
    return data[std::size_t(face) * levels + level];
  }
  void KeepFirstFace();
  void KeepLevels(std::uint32_t count);
  // Box-filtered levels down to 1 x 1; compressed images keep their one level.
  void BuildMipChain();
};

bool PGfxDecodeImageFile(const void *bytes, std::size_t size, PGfxImageData *image);

// DDS files: DXT1, DXT3, DXT5 and 32-bit RGB(A), with mip chains and cube
// maps. False for anything damaged or of another format; never reads past
// size bytes.
bool PGfxReadDds(const void *bytes, std::size_t size, PGfxImageData *image);
bool PGfxReadDdsInfo(const void *bytes, std::size_t size, PGfxImageInfo *info);
