#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The data scrambler: byte i of a buffer gains key byte (i mod 1933), mod 256.
//
// The key is data of the game's own, generated once by this rule and kept in
// CPScrambleKey.inc: s = 0x56454C42; for each byte, s ^= s << 13; s ^= s >> 17;
// s ^= s << 5 (32-bit); the key byte is s >> 24.
constexpr std::size_t kScrambleKeySize = 1933;

const std::array<std::uint8_t, kScrambleKeySize> &ScrambleKey();
void Scramble(std::uint8_t *data, std::size_t size);
void Unscramble(std::uint8_t *data, std::size_t size);
