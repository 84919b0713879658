/*
 * Parses DDS textures held in memory. ReadHeader validates the 128-byte header and derives the
 * size, pixel format, mip level count and cube flag. PGfxReadDdsInfo returns just that
 * description. PGfxReadDds uses it to copy every face and level into an image. Only DXT1, DXT3,
 * DXT5 and 32-bit RGB, with or without alpha, are accepted; anything else makes the read fail.
 */
#include "core/CPLog.h"
#include "platform/gfx/PGfxImageData.h"
#include "platform/gfx/PGfxResources.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kPixelFourCC = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelAlpha = 0x1;
constexpr std::uint32_t kCaps2Cube = 0x200;
constexpr std::uint32_t kCaps2AllFaces = 0xFC00;
constexpr std::uint32_t kMaxEdge = 8192;

// Little-endian read, the byte order of DDS header fields, whatever the host's order.
std::uint32_t U32(const std::uint8_t *p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Packs four characters with the first in the low byte, so the result equals U32 of the same four
// bytes in the file.
constexpr std::uint32_t FourCC(const char (&s)[5]) {
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

struct Header {
  PGfxImageInfo info;
  bool alphaMasked = false; // 32-bit RGB whose alpha channel carries data
};

bool ReadHeader(const std::uint8_t *p, std::size_t size, Header *h) {
  // Requires the magic and the two structure-size fields to hold the values the format fixes; a
  // buffer shorter than the header fails before any field is read.
  if (size < kHeaderSize || std::memcmp(p, "DDS ", 4) != 0 || U32(p + 4) != 124 || U32(p + 76) != 32)
    return false;
  const std::uint32_t flags = U32(p + 8), height = U32(p + 12), width = U32(p + 16);
  const std::uint32_t pfFlags = U32(p + 80), fourCC = U32(p + 84), bits = U32(p + 88);
  const std::uint32_t caps2 = U32(p + 112);
  if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge)
    return false;
  PGfxImageInfo &info = h->info;
  info.width = width;
  info.height = height;
  if (pfFlags & kPixelFourCC) {
    if (fourCC == FourCC("DXT1"))
      info.format = PGfxFormat::DXT1;
    else if (fourCC == FourCC("DXT3"))
      info.format = PGfxFormat::DXT3;
    else if (fourCC == FourCC("DXT5"))
      info.format = PGfxFormat::DXT5;
    else
      return false;
  } else if ((pfFlags & kPixelRgb) && bits == 32 && U32(p + 92) == 0xFF0000 && U32(p + 96) == 0xFF00 &&
             U32(p + 100) == 0xFF) {
    // Alpha counts only when the alpha flag is set and the alpha mask covers the top byte;
    // otherwise that byte is treated as padding.
    h->alphaMasked = (pfFlags & kPixelAlpha) && U32(p + 104) == 0xFF000000u;
    info.format = h->alphaMasked ? PGfxFormat::A8R8G8B8 : PGfxFormat::X8R8G8B8;
  } else {
    return false;
  }
  const std::uint32_t full = PGfxFullChainLevels(width, height);
  // Without the mip-count flag the file holds only the top level, and a stored count of 0 is also
  // taken as 1.
  std::uint32_t levels = (flags & kFlagMipCount) ? U32(p + 28) : 1;
  if (levels == 0)
    levels = 1;
  // More levels than the full chain allows is treated as a bad header.
  if (levels > full)
    return false;
  info.levels = levels;
  if (caps2 & kCaps2Cube) {
    // A cube map must store all six faces and have square faces; partial cubes are refused.
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height)
      return false;
    info.cube = true;
  }
  return true;
}

} // namespace

bool PGfxReadDdsInfo(const void *bytes, std::size_t size, PGfxImageInfo *info) {
  // info is written only after the header validates.
  Header h;
  if (!bytes || !ReadHeader(static_cast<const std::uint8_t *>(bytes), size, &h))
    return false;
  *info = h.info;
  return true;
}

bool PGfxReadDds(const void *bytes, std::size_t size, PGfxImageData *image) {
  const auto *p = static_cast<const std::uint8_t *>(bytes);
  Header h;
  if (!p || !ReadHeader(p, size, &h))
    return false;
  const PGfxImageInfo &info = h.info;
  const std::uint32_t faces = info.cube ? 6 : 1;
  std::size_t total = 0;
  for (std::uint32_t l = 0; l < info.levels; ++l)
    total += std::size_t(PGfxRowPitch(info.format, PGfxLevelSize(info.width, l))) *
             PGfxRowCount(info.format, PGfxLevelSize(info.height, l));
  // ReadHeader guaranteed size is at least the header size, so the subtraction cannot wrap;
  // trailing bytes beyond the data are ignored.
  if (total * faces > size - kHeaderSize)
    return false;
  // Filled in a local and moved into image only at the end, so a failed read leaves image
  // untouched.
  PGfxImageData out(info);
  // Face-major order as in the file, every level of one face before the next face: entry f ×
  // levels + l, so face 1, level 2 of a 3-level cube is entry 5.
  out.data.resize(std::size_t(faces) * info.levels);
  const std::uint8_t *at = p + kHeaderSize;
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t l = 0; l < info.levels; ++l) {
      const std::size_t n = std::size_t(PGfxRowPitch(info.format, PGfxLevelSize(info.width, l))) *
                            PGfxRowCount(info.format, PGfxLevelSize(info.height, l));
      std::vector<std::uint8_t> &level = out.data[std::size_t(f) * info.levels + l];
      level.assign(at, at + n);
      // Sets the fourth byte of every 4-byte pixel to 0xFF, so the padding byte reads as fully
      // opaque.
      if (info.format == PGfxFormat::X8R8G8B8)
        for (std::size_t i = 3; i < n; i += 4)
          level[i] = 0xFF;
      at += n;
    }
  *image = std::move(out);
  return true;
}
