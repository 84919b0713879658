#include <gtest/gtest.h>

#include "KVGdi.h"
#include "KVSurface.h"
#include "KVText.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <unistd.h>

using namespace kv;

namespace {

// The plain definition of a line: the all-octant Bresenham walk up to but not
// including the end point, each point one pixel, or for a wide pen a disc of
// the pen's width. Slow, and only for small cases.
void ReferenceLine(KVSurface& s, int width, int x1, int y1, int x2, int y2, uint32_t v) {
    auto put = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < s.Width() && y < s.Height()) s.SetPixel(static_cast<int>(x), static_cast<int>(y), v);
    };
    auto inDisc = [](int64_t x, int64_t y, int64_t lo, int64_t hi) {
        const double r = (hi - lo) / 2.0, c = (lo + hi) / 2.0;
        const double dx = (x + 0.5 - c) / r, dy = (y + 0.5 - c) / r;
        return dx * dx + dy * dy <= 1.0;
    };
    int64_t x = x1, y = y1;
    const int64_t dx = std::llabs(int64_t{x2} - x1), dy = -std::llabs(int64_t{y2} - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    while (!(x == x2 && y == y2)) {
        if (width <= 1) {
            put(x, y);
        } else {
            const int64_t lo = -(width / 2), hi = lo + width;
            for (int64_t ddy = lo; ddy < hi; ++ddy)
                for (int64_t ddx = lo; ddx < hi; ++ddx)
                    if (inDisc(ddx, ddy, lo, hi)) put(x + ddx, y + ddy);
        }
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

std::unique_ptr<KVSurface> Blank(int w, int h) {
    auto s = KVSurface::Create(w, h, KVPixelFormat::ForDepth(32), nullptr, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->SetPixel(x, y, 0);
    return s;
}

int Differences(const KVSurface& a, const KVSurface& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
}

}  // namespace

// Lines in every direction, on and partly off a small surface, thin and wide:
// the clipped, row-filling drawing covers exactly the reference's pixels.
TEST(GdiLine, MatchesTheReferenceWalkAndDiscs) {
    std::mt19937 random(5);
    auto coord = [&](int range) { return static_cast<int>(random() % (2 * range + 1)) - range / 2; };
    for (int i = 0; i < 1500; ++i) {
        const int width = i % 5 == 0 ? 1 : 2 + static_cast<int>(random() % 14);
        const int x1 = coord(48), y1 = coord(40), x2 = coord(48), y2 = coord(40);
        auto got = Blank(37, 29), want = Blank(37, 29);
        KVGdi gdi(*got);
        gdi.Line(KVPen{0xFFFFFF, width, PenStyle::Solid}, x1, y1, x2, y2);
        ReferenceLine(*want, width, x1, y1, x2, y2, got->MatchColor(255, 255, 255));
        ASSERT_EQ(Differences(*got, *want), 0)
            << "pen " << width << " from (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
    }
}

// Wide pens and very long lines finish in time and still paint what they
// cross (before: a disc of the pen's area at every step of the line).
TEST(GdiLine, WidePensAndFarEndsCostWhatTheyCover) {
    auto s = Blank(640, 480);
    KVGdi gdi(*s);
    const uint32_t white = s->MatchColor(255, 255, 255);
    const auto start = std::chrono::steady_clock::now();
    ::alarm(60);
    gdi.Line(KVPen{0xFFFFFF, 3000, PenStyle::Solid}, 0, 240, 720, 240);
    gdi.Line(KVPen{0xFFFFFF, 4096, PenStyle::Solid}, -500000, 0, 500000, 0);
    gdi.Line(KVPen{0xFFFFFF, 4096, PenStyle::Solid}, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    gdi.Line(KVPen{0xFFFFFF, INT_MAX, PenStyle::Solid}, INT_MIN, 0, INT_MAX, 7);
    gdi.Line(KVPen{0xFFFFFF, 1, PenStyle::Dash}, INT_MIN, 100, INT_MAX, 100);
    gdi.Rectangle(KVPen{0xFFFFFF, 1000, PenStyle::Solid}, nullptr, 10, 10, 600, 400);
    ::alarm(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(s->GetPixel(0, 0), white);
    EXPECT_EQ(s->GetPixel(639, 479), white);

    // A thin line far longer than the surface crosses it where it should.
    auto t = Blank(64, 8);
    KVGdi thin(*t);
    thin.Line(KVPen{0xFFFFFF, 1, PenStyle::Solid}, -3000000, 3, 3000000, 3);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(t->GetPixel(x, 3), white) << x;
    EXPECT_EQ(t->GetPixel(5, 2), 0u);
}

namespace {

std::unique_ptr<KVFont> BigFont() {
    auto font = std::make_unique<KVFont>();
    KVFontRequest request;
    request.height = -2048;
    request.underline = true;
    return font->Open(request) ? std::move(font) : nullptr;
}

}  // namespace

// Glyphs of a 2048-pixel font that cannot touch the surface are passed over;
// those that can are drawn as on a surface large enough to hold them all.
TEST(GdiText, LargeGlyphsAreDrawnWhereTheyShowAndOnlyThere) {
    auto font = BigFont();
    ASSERT_TRUE(font) << "no font found";
    auto whole = Blank(5200, 2300);
    font->Draw(*whole, 0, 0, "Wij_Mg", 0xFFFFFF);
    // Windows around lit pixels across the text, and the underline's end.
    struct Window {
        int x, y;
    };
    std::vector<Window> windows;
    for (int band = 0; band < 5200; band += 700)
        for (int y = 0, found = 0; y < 2300 && !found; y += 7)
            for (int x = band; x < band + 700 && x < 5200 && !found; x += 7)
                if (whole->GetPixel(x, y)) {
                    windows.push_back({std::clamp(x - 150, 0, 4900), std::clamp(y - 150, 0, 2000)});
                    found = 1;
                }
    ASSERT_GE(windows.size(), 5u);
    for (const Window& w : windows) {
        auto part = Blank(300, 300);
        font->Draw(*part, -w.x, -w.y, "Wij_Mg", 0xFFFFFF);
        int lit = 0, differ = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                lit += part->GetPixel(x, y) != 0;
                differ += part->GetPixel(x, y) != whole->GetPixel(w.x + x, w.y + y);
            }
        EXPECT_EQ(differ, 0) << w.x << ", " << w.y;
        EXPECT_GT(lit, 0) << w.x << ", " << w.y << ": the window shows part of the text";
    }

    // Sixty glyphs off the surface cost less than six that show: only the
    // latter are rasterised (before, all were, and the sixty cost ten times more).
    auto wide = Blank(12000, 64);
    auto cpuSeconds = [](auto draw) {
        const std::clock_t start = std::clock();
        draw();
        return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    };
    ::alarm(300);
    const double shown = cpuSeconds([&] { font->Draw(*wide, 0, -1000, std::string(6, 'W'), 0xFFFFFF); });
    const double passedOver =
        cpuSeconds([&] { font->Draw(*wide, -100000000, -1000, std::string(60, 'W'), 0xFFFFFF); });
    ::alarm(0);
    EXPECT_LT(passedOver, shown);
}
