#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KVTypes.h"

namespace kv {

// A decoded bitmap: colours as 0x00RRGGBB, rows top-down.
struct KVDib {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes a whole Windows bitmap file (file header, information header, colour
// table or masks, bits; uncompressed, RLE8, RLE4 or bit fields).
bool DecodeBitmapFile(const uint8_t* data, size_t size, KVDib& out);

// Decodes an in-memory device-independent bitmap: an information header with its
// colour table or masks, and the bits. Both sizes bound what is read.
bool DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, KVDib& out);

// The 256 colour entries of a palette file (a Windows bitmap file: 14-byte file
// header, 40-byte information header, then the entries), red and blue swapped
// into place. Entries the file does not hold stay black.
bool ReadPaletteFile(const std::string& path, KVPaletteEntry (&out)[256]);

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace kv
