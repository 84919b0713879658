/*
 * Scrambles and unscrambles buffers in place: byte i gains or loses key byte (i mod key size),
 * wrapping mod 256. Each call starts at key byte 0, so scrambling and unscrambling must split the
 * data at the same points.
 */
#include "core/CPScrambler.h"

namespace {
constexpr std::array<std::uint8_t, kScrambleKeySize> kKey = {
#include "core/CPScrambleKey.inc"
};
} // namespace

const std::array<std::uint8_t, kScrambleKeySize> &ScrambleKey() { return kKey; }

void Scramble(std::uint8_t *data, std::size_t size) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<std::uint8_t>(data[i] + kKey[k]);
    if (++k == kScrambleKeySize)
      k = 0;
  }
}

void Unscramble(std::uint8_t *data, std::size_t size) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < size; ++i) {
    data[i] = static_cast<std::uint8_t>(data[i] - kKey[k]);
    if (++k == kScrambleKeySize)
      k = 0;
  }
}
