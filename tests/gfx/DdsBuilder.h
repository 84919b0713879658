#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// DDS files built in memory: a header for the given format and size, then
// the payload as given.
struct DdsLayout {
  std::uint32_t width = 4, height = 4;
  std::uint32_t mips = 1; // written into the header when > 1
  const char *fourCC = "DXT1"; // null: 32-bit BGRA
  bool alpha = true;           // for 32-bit: an alpha mask
  bool cube = false;
  std::uint32_t cubeFaces = 0xFC00;
};

inline void PutU32(std::string &s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string DdsHeader(const DdsLayout &layout) {
  std::string h(128, '\0');
  std::memcpy(h.data(), "DDS ", 4);
  PutU32(h, 4, 124);
  PutU32(h, 8, 0x1007 | (layout.mips > 1 ? 0x20000 : 0));
  PutU32(h, 12, layout.height);
  PutU32(h, 16, layout.width);
  PutU32(h, 28, layout.mips);
  PutU32(h, 76, 32);
  if (layout.fourCC) {
    PutU32(h, 80, 0x4);
    std::memcpy(h.data() + 84, layout.fourCC, 4);
  } else {
    PutU32(h, 80, 0x40 | (layout.alpha ? 0x1 : 0));
    PutU32(h, 88, 32);
    PutU32(h, 92, 0xFF0000);
    PutU32(h, 96, 0xFF00);
    PutU32(h, 100, 0xFF);
    PutU32(h, 104, layout.alpha ? 0xFF000000u : 0);
  }
  PutU32(h, 108, 0x1000);
  if (layout.cube)
    PutU32(h, 112, 0x200 | layout.cubeFaces);
  return h;
}

// Bytes one face of the layout's chain takes.
inline std::size_t DdsFaceBytes(const DdsLayout &layout) {
  std::size_t total = 0;
  for (std::uint32_t l = 0; l < layout.mips; ++l) {
    std::uint32_t w = std::max(1u, layout.width >> l), h = std::max(1u, layout.height >> l);
    if (layout.fourCC) {
      const std::size_t block = std::strcmp(layout.fourCC, "DXT1") == 0 ? 8 : 16;
      total += ((w + 3) / 4) * ((h + 3) / 4) * block;
    } else {
      total += std::size_t(w) * h * 4;
    }
  }
  return total;
}

// A whole file whose payload bytes count up from `seed`.
inline std::string DdsFile(const DdsLayout &layout, std::uint8_t seed = 1) {
  std::string file = DdsHeader(layout);
  const std::size_t n = DdsFaceBytes(layout) * (layout.cube ? 6 : 1);
  for (std::size_t i = 0; i < n; ++i)
    file += static_cast<char>(static_cast<std::uint8_t>(seed + i));
  return file;
}
