#pragma once

#include "core/CPResult.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture in memory: rows top-down, 4 bytes a pixel, R, G, B, A.
struct PGfxImage {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;

  const std::uint8_t *Pixel(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};

// What an image file holds, as read from its header.
struct PGfxImageInfo {
  std::uint32_t width = 0, height = 0;
  std::uint32_t levels = 0; // mip levels stored in the file (1 for PNG, BMP, TGA, JPG)
  PGfxFormat format = PGfxFormat::Unknown;
  bool cube = false;
};

// Reads PNG, BMP, TGA, JPG and DDS headers. False for anything else.
bool PGfxGetImageInfo(const void *bytes, std::size_t size, PGfxImageInfo *info);

// Decodes PNG, BMP, TGA or JPG into RGBA (DDS is not decoded to pixels).
bool PGfxDecodeRgba(const void *bytes, std::size_t size, PGfxImage *image);

// PNG of the image; false when the file cannot be written.
bool PGfxWritePng(const std::string &path, const PGfxImage &image);
