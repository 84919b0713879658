/*
 * Feeds hand-built BMP byte streams to kv::DecodeBitmapFile and checks either the decoded pixels
 * or the refusal. Bytes appends little-endian fields, and Headers lays down the 14-byte file
 * header and the 40-byte information header. Each test then appends its colour table and pixel
 * bits and calls Decode.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "KVBitmapReader.h"

using kv::KVDib;

namespace {

// Each helper returns *this so fields chain; u16 and u32 split values into bytes, low byte first.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(unsigned x) { v.push_back(static_cast<uint8_t>(x)); return *this; }
    Bytes& u16(unsigned x) { return u8(x & 0xFF).u8(x >> 8); }
    Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
};

// File header plus 40-byte information header; `extra` bytes of table or masks follow.
Bytes Headers(int32_t w, int32_t h, unsigned bpp, unsigned compression, unsigned extra, unsigned clrUsed = 0) {
    Bytes b;
    // The file size and reserved fields stay zero. The last field is the offset of the pixel bits,
    // just past both headers and the `extra` bytes.
    b.u8('B').u8('M').u32(0).u32(0).u32(14 + 40 + extra);
    b.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(bpp);
    // Compression, image size, resolutions, used colours and important colours follow; only
    // compression and the used-colour count are set.
    b.u32(compression).u32(0).u32(0).u32(0).u32(clrUsed).u32(0);
    return b;
}

bool Decode(const Bytes& b, KVDib& dib) { return kv::DecodeBitmapFile(b.v.data(), b.v.size(), dib); }

}  // namespace

TEST(BitmapReader, OneAndFourBitRowsArePaddedAndIndexed) {
    // Nine 1-bit pixels need two bytes, padded to a four-byte row, so the row is 0xA0, 0x80 and
    // two zero bytes.
    Bytes b = Headers(9, 1, 1, 0, 8, 2);
    b.u32(0x000000).u32(0xFFFFFF);      // black, white
    b.u8(0xA0).u8(0x80).u8(0).u8(0);    // 1010 0000 1...: pixels 0, 2 and 8 white
    KVDib dib;
    ASSERT_TRUE(Decode(b, dib));
    ASSERT_EQ(dib.width, 9);
    EXPECT_EQ(dib.pixels[0], 0xFFFFFFu);
    EXPECT_EQ(dib.pixels[1], 0u);
    EXPECT_EQ(dib.pixels[2], 0xFFFFFFu);
    EXPECT_EQ(dib.pixels[8], 0xFFFFFFu);

    Bytes c = Headers(3, 1, 4, 0, 64, 16);
    for (uint32_t i = 0; i < 16; ++i) c.u32(i * 0x010101u);
    // High nibble first: 0x1F gives indices 1 and 15, and 0x20 gives 2. Each table entry i is grey
    // i × 0x010101.
    c.u8(0x1F).u8(0x20).u8(0).u8(0);
    ASSERT_TRUE(Decode(c, dib));
    EXPECT_EQ(dib.pixels[0], 0x010101u);
    EXPECT_EQ(dib.pixels[1], 0x0F0F0Fu);
    EXPECT_EQ(dib.pixels[2], 0x020202u);
}

TEST(BitmapReader, Rle4RunsAndDeltas) {
    Bytes b = Headers(6, 2, 4, 2, 64, 16);
    // Index i maps to i << 16, so each decoded pixel shows its index in the red byte.
    for (uint32_t i = 0; i < 16; ++i) b.u32(i << 16);
    b.u8(3).u8(0x12);                    // bottom row: 1, 2, 1
    b.u8(0).u8(2).u8(1).u8(1);           // delta: one right, one up
    b.u8(0).u8(3).u8(0x45).u8(0x60);     // absolute: 4, 5, 6 (padded to a word)
    b.u8(0).u8(1);
    KVDib dib;
    ASSERT_TRUE(Decode(b, dib));
    // Top row starts at x = 4 after the delta; cut at the width.
    EXPECT_EQ(dib.pixels[6 + 0], 1u << 16);
    EXPECT_EQ(dib.pixels[6 + 1], 2u << 16);
    EXPECT_EQ(dib.pixels[6 + 2], 1u << 16);
    EXPECT_EQ(dib.pixels[4], 4u << 16);
    EXPECT_EQ(dib.pixels[5], 5u << 16);
    // Pixels 0 to 3 of the top row are skipped by the delta and stay 0.
    EXPECT_EQ(dib.pixels[0], 0u);
}

TEST(BitmapReader, CoreHeaderAnd555) {
    Bytes b;
    b.u8('B').u8('M').u32(0).u32(0).u32(14 + 12 + 6);
    // A 12-byte core header carries width, height, planes and bit count as 16-bit fields, and its
    // table has three-byte entries in blue, green, red order.
    b.u32(12).u16(1).u16(1).u16(1).u16(8);
    b.u8(0x30).u8(0x20).u8(0x10).u8(0).u8(0).u8(0);  // two three-byte entries
    b.u8(0).u8(0).u8(0).u8(0);
    KVDib dib;
    ASSERT_TRUE(Decode(b, dib));
    EXPECT_EQ(dib.pixels[0], 0x102030u);

    Bytes c = Headers(1, 1, 16, 0, 0);
    // With no compression, 16 bits decode as 5-5-5, so the full red field 0x7C00 scales to
    // 0xFF0000; the zero u16 pads the row to four bytes.
    c.u16(0x7C00).u16(0);
    ASSERT_TRUE(Decode(c, dib));
    EXPECT_EQ(dib.pixels[0], 0xFF0000u);
}

TEST(BitmapReader, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one rule: too few pixel bytes, or zero or negative size. Others give an
    // unsupported bit count or compression, run-length coding on 24 bits or top-down, a size
    // beyond the reader's limit, or a pixel offset past the data.
    std::vector<Case> cases = {
        {"bits missing", Headers(4, 4, 24, 0, 0).u32(0)},
        {"zero height", Headers(4, 0, 24, 0, 0).u32(0)},
        {"negative width", Headers(-4, 1, 24, 0, 0).u32(0).u32(0).u32(0)},
        {"odd bit count", Headers(1, 1, 7, 0, 0).u32(0)},
        {"RLE with 24 bits", Headers(1, 1, 24, 1, 0).u32(0)},
        {"top-down RLE", Headers(1, -1, 8, 1, 0).u32(0)},
        {"PNG inside", Headers(1, 1, 24, 5, 0).u32(0)},
        {"huge", Headers(1 << 20, 1 << 20, 24, 0, 0).u32(0)},
        {"bits offset past the end", Bytes{Headers(1, 1, 24, 0, 400).v}.u32(0)},
    };
    for (const Case& c : cases) {
        KVDib dib;
        EXPECT_FALSE(Decode(c.bytes, dib)) << c.what;
    }
    KVDib dib;
    // Signature bytes other than 'BM' are refused even though the buffer is long enough for the
    // headers.
    const uint8_t notBmp[40] = {'P', 'K'};
    EXPECT_FALSE(kv::DecodeBitmapFile(notBmp, sizeof notBmp, dib));
}
