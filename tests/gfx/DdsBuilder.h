#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// DDS files built in memory: a header for the given format and size, then
// the payload as given.
struct DdsSpec {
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

inline std::string DdsHeader(const DdsSpec &spec) {
  std::string h(128, '\0');
  std::memcpy(h.data(), "DDS ", 4);
  PutU32(h, 4, 124);
  PutU32(h, 8, 0x1007 | (spec.mips > 1 ? 0x20000 : 0));
  PutU32(h, 12, spec.height);
  PutU32(h, 16, spec.width);
  PutU32(h, 28, spec.mips);
  PutU32(h, 76, 32);
  if (spec.fourCC) {
    PutU32(h, 80, 0x4);
    std::memcpy(h.data() + 84, spec.fourCC, 4);
  } else {
    PutU32(h, 80, 0x40 | (spec.alpha ? 0x1 : 0));
    PutU32(h, 88, 32);
    PutU32(h, 92, 0xFF0000);
    PutU32(h, 96, 0xFF00);
    PutU32(h, 100, 0xFF);
    PutU32(h, 104, spec.alpha ? 0xFF000000u : 0);
  }
  PutU32(h, 108, 0x1000);
  if (spec.cube)
    PutU32(h, 112, 0x200 | spec.cubeFaces);
  return h;
}

// Bytes one face of the spec's chain takes.
inline std::size_t DdsFaceBytes(const DdsSpec &spec) {
  std::size_t total = 0;
  for (std::uint32_t l = 0; l < spec.mips; ++l) {
    std::uint32_t w = std::max(1u, spec.width >> l), h = std::max(1u, spec.height >> l);
    if (spec.fourCC) {
      const std::size_t block = std::strcmp(spec.fourCC, "DXT1") == 0 ? 8 : 16;
      total += ((w + 3) / 4) * ((h + 3) / 4) * block;
    } else {
      total += std::size_t(w) * h * 4;
    }
  }
  return total;
}

// A whole file whose payload bytes count up from `seed`.
inline std::string DdsFile(const DdsSpec &spec, std::uint8_t seed = 1) {
  std::string file = DdsHeader(spec);
  const std::size_t n = DdsFaceBytes(spec) * (spec.cube ? 6 : 1);
  for (std::size_t i = 0; i < n; ++i)
    file += static_cast<char>(static_cast<std::uint8_t>(seed + i));
  return file;
}
