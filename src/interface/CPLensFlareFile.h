#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One element of a lens flare: one line of a flare file.
struct CPFlareRecord {
  std::string texture;
  // Along the line from the source through the screen centre, in steps of
  // 1/50: 0 at the source, 50 at the centre, 100 mirrored through it.
  std::int32_t factor = 0;
  float scaleX = 0.0f, scaleY = 0.0f;
  std::uint32_t colour = 0; // ARGB
  // Sizes and texture offsets scaled to the screen when read.
  std::int32_t sizeWidth = 0, sizeHeight = 0;
  std::int32_t halfWidth = 0, halfHeight = 0;
  std::int32_t textureX = 0, textureY = 0;
};

// "Data\Interface\<name>.int"
std::string FlareFilePath(const std::string &name);

// Every meaningful line of the file image is one record: TAB-separated
// texture, factor, scale x, scale y, colour, size w, size h, texture x,
// texture y. Numbers are in units of a 1024 x 768 screen times 2.4 and come
// out scaled to the screen given; missing or malformed ones read as 0.
// Half sizes are left to the flare, which scales the sizes first.
std::vector<CPFlareRecord> ReadFlareRecords(const void *data, std::size_t size, int screenWidth,
                                            int screenHeight);
