#pragma once
#include <cstdint>

#include "KVSurface.h"

namespace kv {

// Colours are Windows colour values: red in the low byte, then green, then blue.
inline uint32_t MakeColorRef(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
           (static_cast<uint32_t>(b & 0xFF) << 16);
}
inline uint32_t ColorRefToSurface(const KVSurface& s, uint32_t c) {
    return s.MatchColor(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16));
}

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };
enum class Hatch { BDiagonal = 0, Cross = 1, DiagCross = 2, FDiagonal = 3, Horizontal = 4, Vertical = 5 };

struct KVPen {
    uint32_t color = 0;  // the stock pen: black, one pixel, solid
    int32_t width = 1;
    PenStyle style = PenStyle::Solid;
};

struct KVBrush {
    uint32_t color = 0xFFFFFF;  // the stock brush: solid white
    bool hatched = false;
    Hatch hatch = Hatch::Horizontal;
};

// Our device context: draws with a pen and brush, clipped to the surface.
class KVGdi {
public:
    explicit KVGdi(KVSurface& s) : s_(s) {}

    // From (x1, y1) up to but not including (x2, y2).
    void Line(const KVPen& pen, int x1, int y1, int x2, int y2);
    // Outline in the pen, inside filled with the brush (none: outline only).
    void Rectangle(const KVPen& pen, const KVBrush* brush, int left, int top, int right, int bottom);
    void Ellipse(const KVPen& pen, const KVBrush* brush, int left, int top, int right, int bottom);
    void SetPixel(int x, int y, uint32_t colorRef);

private:
    void Put(int64_t x, int64_t y, uint32_t value);
    void FillSpan(const KVBrush& brush, int64_t y, int64_t x0, int64_t x1);

    KVSurface& s_;
};

bool HatchHit(Hatch h, int64_t x, int64_t y);

}  // namespace kv
