/*
 * Checks KVSurface creation and colour matching, and the Blit and ClipPair routines. Each test
 * builds small surfaces from KVPixelFormat depths or explicit masks and writes pixels with
 * SetPixel. Results are read back with GetPixel, or by comparing the rectangles left after
 * clipping.
 */
#include <gtest/gtest.h>

#include "KVBlit.h"
#include "KVSurface.h"

#include <climits>
#include <tuple>

using namespace kv;

TEST(Surface, ColourMatchingByFormat) {
    KVPalette pal{};
    struct Case {
        KVPixelFormat format;
        uint8_t r, g, b;
        uint32_t expected;
    };
    // Fields are the bit count, then the red, green, blue and alpha masks.
    const KVPixelFormat argb4444{16, 0xF00, 0xF0, 0xF, 0xF000};
    // Channels are truncated to their field width. In the 4-4-4-4 case, 255, 0x80 and 0x10 keep
    // their top four bits F, 8 and 1, giving 0x0F81. At 16 bits, 7, 3, 7 fall below one step of
    // each field and give 0.
    const Case cases[] = {
        {KVPixelFormat::ForDepth(32), 1, 2, 3, 0x010203},
        {KVPixelFormat::ForDepth(24), 255, 128, 0, 0xFF8000},
        {KVPixelFormat::ForDepth(16), 255, 0, 0, 0xF800},
        {KVPixelFormat::ForDepth(16), 7, 3, 7, 0},  // below one step of each channel
        {argb4444, 255, 0x80, 0x10, 0x0F81},        // alpha bits stay clear
    };
    for (const Case& c : cases) {
        auto s = KVSurface::Create(1, 1, c.format, &pal, false);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->MatchColor(c.r, c.g, c.b), c.expected);
        uint8_t r, g, b;
        // For the sum to reach 765, PixelToRgb has to scale the narrow fields back up to the full
        // 0 to 255 range.
        s->PixelToRgb(s->MatchColor(255, 255, 255), r, g, b);
        EXPECT_EQ(r + g + b, 3 * 255) << "white stays white";
    }
}

TEST(Surface, SizesOutsideTheLimitsAreRefused) {
    // Refused here: a zero or negative side, a side over 32768, an area too large even with both
    // sides under that limit, and an 8-bit format with no palette.
    EXPECT_FALSE(KVSurface::Create(0, 1, KVPixelFormat::ForDepth(32), nullptr, false));
    EXPECT_FALSE(KVSurface::Create(1, -1, KVPixelFormat::ForDepth(32), nullptr, false));
    EXPECT_FALSE(KVSurface::Create(32769, 1, KVPixelFormat::ForDepth(32), nullptr, false));
    EXPECT_FALSE(KVSurface::Create(30000, 30000, KVPixelFormat::ForDepth(32), nullptr, false));
    EXPECT_FALSE(KVSurface::Create(4, 4, KVPixelFormat::ForDepth(8), nullptr, false));
}

TEST(Blit, OverlappingCopyOnOneSurfaceReadsTheSourceFirst) {
    auto s = KVSurface::Create(8, 1, KVPixelFormat::ForDepth(32), nullptr, false);
    for (int x = 0; x < 8; ++x) s->SetPixel(x, 0, static_cast<uint32_t>(x + 1));
    // Copying pixels 0 to 5 onto 2 to 7 of the same row yields 1 to 6 at x = 2 to 7 only if each
    // source pixel is read before it is overwritten.
    ASSERT_EQ(Blit(*s, KVRect{2, 0, 8, 1}, *s, KVRect{0, 0, 6, 1}, false), DD_OK);
    for (int x = 2; x < 8; ++x) EXPECT_EQ(s->GetPixel(x, 0), static_cast<uint32_t>(x - 1));
    // A destination reaching x = 9 on an 8-wide surface is rejected, not clipped.
    EXPECT_EQ(Blit(*s, KVRect{4, 0, 9, 1}, *s, KVRect{0, 0, 5, 1}, false), DDERR_INVALIDRECT);
}

TEST(Blit, KeyedRowsAtEveryDepth) {
    KVPalette pal{};
    // A width of 37 gives rows that are not a multiple of any word size at each depth.
    for (int depth : {8, 16, 24, 32}) {
        auto src = KVSurface::Create(37, 2, KVPixelFormat::ForDepth(depth), &pal, false);
        auto dst = KVSurface::Create(37, 2, KVPixelFormat::ForDepth(depth), &pal, false);
        for (int x = 0; x < 37; ++x) {
            src->SetPixel(x, 1, x % 3 ? 5u : 9u);
            dst->SetPixel(x, 1, 1u);
        }
        // Source pixels of value 9 are skipped, so every third pixel keeps the destination's 1.
        // Row 0 is never set and is expected to stay 0.
        src->SetColorKey(true, 9u);
        ASSERT_EQ(Blit(*dst, dst->Bounds(), *src, src->Bounds(), true), DD_OK);
        for (int x = 0; x < 37; ++x) EXPECT_EQ(dst->GetPixel(x, 1), x % 3 ? 5u : 1u) << depth << " bits, x " << x;
        EXPECT_EQ(dst->GetPixel(0, 0), 0u);
    }
}

// Shifts past the ends of the 32-bit range are held there, outside every
// surface, instead of wrapping (signed overflow).
TEST(Blit, ClippingNearTheEndsOfTheRangeHoldsAtTheEnds) {
    const KVRect clip{0, 0, 640, 480};
    struct Case {
        KVRect d, s;
        bool visible;
        KVRect dAfter, sAfter;
    } cases[] = {
        {{INT32_MIN + 5, 0, INT32_MIN + 15, 1}, {100, 0, 110, 1}, false, {0, 0, INT32_MIN + 15, 1}, {INT32_MAX, 0, 110, 1}},
        {{INT32_MIN, 0, 20, 1}, {0, 0, INT32_MAX, 1}, true, {0, 0, 20, 1}, {INT32_MAX, 0, INT32_MAX, 1}},
        {{0, 470, 10, INT32_MAX}, {0, INT32_MIN + 2, 10, INT32_MIN + 9}, true, {0, 470, 10, 480},
         {0, INT32_MIN + 2, 10, INT32_MIN}},
        {{-4, -4, 4, 4}, {10, 10, 18, 18}, true, {0, 0, 4, 4}, {14, 14, 18, 18}},
    };
    // Worked case: the destination −4..4 is clipped to 0..4, moving the source's left and top by
    // 4, from 10 to 14. In the first case that shift is 0 − (INT32_MIN + 5), beyond the int range,
    // so the source left is held at INT32_MAX.
    for (Case& c : cases) {
        KVRect d = c.d, s = c.s;
        EXPECT_EQ(ClipPair(d, s, clip), c.visible);
        EXPECT_EQ(std::tie(d.left, d.top, d.right, d.bottom),
                  std::tie(c.dAfter.left, c.dAfter.top, c.dAfter.right, c.dAfter.bottom));
        EXPECT_EQ(std::tie(s.left, s.top, s.right, s.bottom),
                  std::tie(c.sAfter.left, c.sAfter.top, c.sAfter.right, c.sAfter.bottom));
    }
}
