/*
 * Decodes Windows bitmap data into 32-bit 0xRRGGBB pixels, top row first. DecodeBitmapFile checks
 * the 14-byte file header and splits the rest into header block and pixel bits; DecodeDib
 * validates the header through ParseInfo, then takes either the run-length path or the row-by-row
 * path. Failed checks and failed allocations return false rather than throwing. ReadWholeFile and
 * ReadPaletteFile are plain file helpers.
 */
#include "KVBitmapReader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace kv {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;
// Caps images at 2^26 pixels, about 67 million, before any buffer is sized from the header.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // shift counts the zero bits below the mask and bits its run of ones: 0x03E0 gives shift 5,
    // bits 5.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!(m & 1u)) {
            m >>= 1;
            ++shift;
        }
        while (m & 1u) {
            m >>= 1;
            ++bits;
        }
    }
    // Scales to 8 bits: a 5-bit 31 gives (31 * 255 + 15) / 31 = 255 and 16 gives 132; channels of
    // 8 bits or more keep their top eight.
    uint32_t Get(uint32_t v) const {
        if (!bits) return 0;
        uint32_t c = (v & mask) >> shift;
        if (bits >= 8) return c >> (bits - 8);
        uint32_t maxv = (1u << bits) - 1u;
        return (c * 255u + maxv / 2) / maxv;
    }
};

struct Header {
    int32_t width = 0, height = 0;
    uint16_t bitCount = 0;
    uint32_t compression = kBiRgb;
    uint32_t clrUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    uint32_t palette[256] = {};
    int paletteCount = 0;
};

// Reads the information header, masks and colour table.
bool ParseInfo(const uint8_t* info, size_t size, Header& h) {
    if (size < 4) return false;
    const uint32_t hsize = U32(info);
    size_t entrySize = 4;
    size_t pos;
    // A 12-byte core header has 16-bit sizes and 3-byte colour entries; headers from 40 bytes have
    // 32-bit sizes and 4-byte entries.
    if (hsize == 12) {
        if (size < 12) return false;
        h.width = U16(info + 4);
        h.height = U16(info + 6);
        h.bitCount = U16(info + 10);
        entrySize = 3;
        pos = 12;
    } else if (hsize >= 40 && hsize <= 4096) {
        if (size < hsize) return false;
        h.width = static_cast<int32_t>(U32(info + 4));
        h.height = static_cast<int32_t>(U32(info + 8));
        h.bitCount = U16(info + 14);
        h.compression = U32(info + 16);
        h.clrUsed = U32(info + 32);
        pos = hsize;
        if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
            // Headers of 52 bytes or more hold the masks; shorter ones are followed by 12 mask
            // bytes, or 16 with an alpha mask, before the colour table.
            if (hsize >= 52) {
                for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + 40 + 4 * i);
            } else {
                const size_t n = h.compression == kBiAlphaBitfields ? 16 : 12;
                if (size < pos + n) return false;
                for (int i = 0; i < 3; ++i) h.masks[i] = U32(info + pos + 4 * i);
                pos += n;
            }
            if (h.bitCount != 16 && h.bitCount != 32) return false;
        }
    } else {
        return false;
    }
    // The planes field sits at offset 8 in the core header and 12 in the longer ones.
    if (U16(info + (hsize == 12 ? 8 : 12)) != 1) return false;  // planes
    // A negative height means top-down rows; INT32_MIN is refused because it cannot be negated.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (h.compression == kBiRle8 && h.bitCount != 8) return false;
    if (h.compression == kBiRle4 && h.bitCount != 4) return false;
    if (h.compression != kBiRgb && h.compression != kBiRle8 && h.compression != kBiRle4 &&
        h.compression != kBiBitfields && h.compression != kBiAlphaBitfields)
        return false;
    if ((h.compression == kBiRle8 || h.compression == kBiRle4) && h.height < 0) return false;
    const int64_t pixels = static_cast<int64_t>(h.width) * (h.height < 0 ? -static_cast<int64_t>(h.height) : h.height);
    if (pixels > kMaxPixels) return false;

    if (h.bitCount <= 8) {
        // The count is clrUsed or 2 to the bit count, capped at 256, and stops where the header
        // data ends; unread entries stay 0. Each entry is stored B, G, R and becomes 0xRRGGBB.
        uint32_t count = h.clrUsed ? h.clrUsed : (1u << h.bitCount);
        if (count > 256) count = 256;
        for (uint32_t i = 0; i < count && pos + entrySize <= size; ++i, pos += entrySize) {
            const uint8_t* e = info + pos;
            h.palette[i] = (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
            h.paletteCount = static_cast<int>(i + 1);
        }
    }
    // Uncompressed 16-bit pixels default to 5-5-5 masks, 32-bit ones to 8-8-8.
    if (h.compression == kBiRgb) {
        if (h.bitCount == 16) {
            h.masks[0] = 0x7C00;
            h.masks[1] = 0x03E0;
            h.masks[2] = 0x001F;
        } else if (h.bitCount == 32) {
            h.masks[0] = 0xFF0000;
            h.masks[1] = 0xFF00;
            h.masks[2] = 0xFF;
        }
    }
    return true;
}

bool DecodeRle(const Header& h, const uint8_t* bits, size_t size, KVDib& out) {
    const int w = h.width, height = h.height;
    std::vector<uint8_t> idx(static_cast<size_t>(w) * height, 0);
    int x = 0, y = 0;  // y counts rows from the bottom
    size_t p = 0;
    const bool four = h.compression == kBiRle4;
    // Pixels past a row's end are dropped; rows past the top are skipped while x still advances.
    auto put = [&](uint8_t v) {
        if (x >= w) return;
        if (y < height) idx[static_cast<size_t>(height - 1 - y) * w + x] = v;
        ++x;
    };
    while (p + 2 <= size && y < height) {
        const uint8_t count = bits[p], val = bits[p + 1];
        p += 2;
        if (count) {
            for (int i = 0; i < count; ++i) put(four ? static_cast<uint8_t>((i & 1) ? (val & 0x0F) : (val >> 4)) : val);
            continue;
        }
        // Escapes: 0 ends the row, 1 ends the bitmap, 2 moves right and up by the next two bytes,
        // larger values start a literal run of that many pixels.
        if (val == 0) {
            x = 0;
            ++y;
        } else if (val == 1) {
            break;
        } else if (val == 2) {
            if (p + 2 > size) break;
            x = x + bits[p] > w ? w : x + bits[p];
            y += bits[p + 1];
            p += 2;
        } else {
            const size_t bytes = four ? (val + 1u) / 2u : val;
            if (p + bytes > size) break;
            for (int i = 0; i < val; ++i) {
                const uint8_t b = bits[p + (four ? i / 2 : i)];
                put(four ? static_cast<uint8_t>((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Literal runs are padded to an even byte count: 5 pixels in 4-bit mode take 3 bytes
            // and advance p by 4.
            p += (bytes + 1) & ~size_t{1};
        }
    }
    // Data that ends without an end code still gives an image; pixels no run reached, and indexes
    // past the entries read, come out 0.
    out.width = w;
    out.height = height;
    out.pixels.resize(idx.size());
    for (size_t i = 0; i < idx.size(); ++i) out.pixels[i] = h.palette[idx[i]];
    return true;
}

}  // namespace

bool DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize, KVDib& out) {
    Header h;
    if (!info || !ParseInfo(info, infoSize, h)) return false;
    if (!bits) return false;
    try {
        if (h.compression == kBiRle8 || h.compression == kBiRle4) return DecodeRle(h, bits, bitsSize, out);

        const bool topDown = h.height < 0;
        const int w = h.width, height = topDown ? -h.height : h.height;
        // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, rounded to 96, a pitch of
        // 12.
        const size_t pitch = ((static_cast<size_t>(w) * h.bitCount + 31) / 32) * 4;
        // Dividing rather than multiplying pitch by height keeps the size check free of overflow.
        if (bitsSize / pitch < static_cast<size_t>(height)) return false;
        out.width = w;
        out.height = height;
        out.pixels.assign(static_cast<size_t>(w) * height, 0);
        const Channel r(h.masks[0]), g(h.masks[1]), b(h.masks[2]);
        for (int row = 0; row < height; ++row) {
            // Bottom-up data stores the last screen row first, so the source row is flipped.
            const uint8_t* s = bits + pitch * static_cast<size_t>(topDown ? row : height - 1 - row);
            uint32_t* d = out.pixels.data() + static_cast<size_t>(row) * w;
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                switch (h.bitCount) {
                case 1: v = h.palette[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: v = h.palette[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
                case 8: v = h.palette[s[x]]; break;
                case 24: v = (static_cast<uint32_t>(s[3 * x + 2]) << 16) | (static_cast<uint32_t>(s[3 * x + 1]) << 8) | s[3 * x]; break;
                case 16: {
                    const uint32_t p = U16(s + 2 * x);
                    v = (r.Get(p) << 16) | (g.Get(p) << 8) | b.Get(p);
                    break;
                }
                default: {
                    const uint32_t p = U32(s + 4 * x);
                    v = (r.Get(p) << 16) | (g.Get(p) << 8) | b.Get(p);
                    break;
                }
                }
                d[x] = v;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool DecodeBitmapFile(const uint8_t* data, size_t size, KVDib& out) {
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t offBits = U32(data + 10);
    if (offBits < 14 + 12 || offBits > size) return false;
    const uint32_t hsize = U32(data + 14);
    // The colour table lies between the header and the bits.
    size_t infoSize = offBits - 14;
    // When the header claims more than the gap before the bits, the rest of the file is passed so
    // ParseInfo checks it against the real data.
    if (hsize > infoSize) infoSize = size - 14;
    return DecodeDib(data + 14, infoSize, data + offBits, size - offBits, out);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    // Reads in 64 KiB chunks; false when the file cannot be opened, a read fails or memory runs
    // out, the latter two leaving what was read in out.
    uint8_t buf[65536];
    size_t n;
    bool ok = true;
    try {
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (std::ferror(f)) ok = false;
    std::fclose(f);
    return ok;
}

bool ReadPaletteFile(const std::string& path, KVPaletteEntry (&out)[256]) {
    // Entries are reset first, so a short file leaves defaults. The table is taken from byte 54,
    // past a 14-byte file header and an assumed 40-byte info header; each entry's first three
    // bytes are reversed.
    for (auto& e : out) e = KVPaletteEntry{};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[14 + 40 + 256 * 4];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (n < 54) return false;
    for (size_t i = 0; i < 256 && 54 + 4 * i + 4 <= n; ++i) {
        const uint8_t* e = buf + 54 + 4 * i;
        out[i] = KVPaletteEntry{e[2], e[1], e[0], e[3]};
    }
    return true;
}

}  // namespace kv
