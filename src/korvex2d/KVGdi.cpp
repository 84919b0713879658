#include "KVGdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv {

namespace {

// On and off runs of the cosmetic styled pens, in pixels.
struct Pattern {
    int count;
    int runs[6];
};

const Pattern* PatternOf(PenStyle s) {
    static const Pattern dash{2, {18, 6}};
    static const Pattern dot{2, {3, 3}};
    static const Pattern dashDot{4, {9, 6, 3, 6}};
    static const Pattern dashDotDot{6, {9, 3, 3, 3, 3, 3}};
    switch (s) {
    case PenStyle::Dash: return &dash;
    case PenStyle::Dot: return &dot;
    case PenStyle::DashDot: return &dashDot;
    case PenStyle::DashDotDot: return &dashDotDot;
    default: return nullptr;
    }
}

bool PatternOn(const Pattern* p, int64_t step) {
    if (!p) return true;
    int period = 0;
    for (int i = 0; i < p->count; ++i) period += p->runs[i];
    int64_t pos = step % period;
    for (int i = 0; i < p->count; ++i) {
        if (pos < p->runs[i]) return (i % 2) == 0;
        pos -= p->runs[i];
    }
    return true;
}

// Is the centre of pixel (x, y) inside the ellipse bounded by [l, r) x [t, b)?
bool InEllipse(int64_t x, int64_t y, int64_t l, int64_t t, int64_t r, int64_t b) {
    if (r <= l || b <= t) return false;
    const double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    const double dx = (x + 0.5 - (l + r) / 2.0) / rx, dy = (y + 0.5 - (t + b) / 2.0) / ry;
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace

bool HatchHit(Hatch h, int64_t x, int64_t y) {
    const int64_t hx = x & 7, hy = y & 7;
    switch (h) {
    case Hatch::Horizontal: return hy == 0;
    case Hatch::Vertical: return hx == 0;
    case Hatch::FDiagonal: return hx == hy;
    case Hatch::BDiagonal: return hx + hy == 7;
    case Hatch::Cross: return hx == 0 || hy == 0;
    case Hatch::DiagCross: return hx == hy || hx + hy == 7;
    }
    return false;
}

void KVGdi::Put(int64_t x, int64_t y, uint32_t value) {
    if (x < 0 || y < 0 || x >= s_.Width() || y >= s_.Height()) return;
    s_.SetPixel(static_cast<int>(x), static_cast<int>(y), value);
}

void KVGdi::Stamp(int64_t x, int64_t y, int width, uint32_t value) {
    if (width <= 1) {
        Put(x, y, value);
        return;
    }
    // Wide pens have round ends: a disc of the pen's width around the point.
    const int64_t lo = -(width / 2), hi = lo + width;
    for (int64_t dy = lo; dy < hi; ++dy)
        for (int64_t dx = lo; dx < hi; ++dx)
            if (InEllipse(dx, dy, lo, lo, hi, hi)) Put(x + dx, y + dy, value);
}

void KVGdi::SetPixel(int x, int y, uint32_t colorRef) { Put(x, y, ColorRefToSurface(s_, colorRef)); }

void KVGdi::Line(const KVPen& pen, int x1, int y1, int x2, int y2) {
    if (pen.style == PenStyle::Null) return;
    const uint32_t v = ColorRefToSurface(s_, pen.color);
    // Styles only apply to one-pixel pens; wider pens draw solid.
    const Pattern* pat = pen.width <= 1 ? PatternOf(pen.style) : nullptr;
    int64_t x = x1, y = y1;
    const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1), dy = -std::llabs(static_cast<int64_t>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // Lines far off the surface would take long to walk; the surface is at most 32768 wide.
    if (std::max(dx, -dy) > (int64_t{1} << 20)) return;
    int64_t err = dx + dy;
    for (int64_t step = 0; !(x == x2 && y == y2); ++step) {
        if (PatternOn(pat, step)) Stamp(x, y, pen.width, v);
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

void KVGdi::FillSpan(const KVBrush& brush, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= s_.Height()) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, s_.Width());
    const uint32_t v = ColorRefToSurface(s_, brush.color);
    for (int64_t x = x0; x < x1; ++x)
        if (!brush.hatched || HatchHit(brush.hatch, x, y)) s_.SetPixel(static_cast<int>(x), static_cast<int>(y), v);
}

void KVGdi::Rectangle(const KVPen& pen, const KVBrush* brush, int left, int top, int right, int bottom) {
    int64_t l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom), b = std::max(top, bottom);
    const bool outline = pen.style != PenStyle::Null;
    if (brush) {
        // The pen covers the border; without one the fill stops one short as a device context's does.
        const int64_t inset = outline ? 1 : 0;
        const int64_t y0 = std::max<int64_t>(t + inset, 0), y1 = std::min<int64_t>(b - 1, s_.Height());
        for (int64_t y = y0; y < y1; ++y) FillSpan(*brush, y, l + inset, r - 1);
    }
    if (!outline || r - l < 1 || b - t < 1) return;
    const int x1 = static_cast<int>(std::clamp<int64_t>(l, INT32_MIN / 2, INT32_MAX / 2));
    const int x2 = static_cast<int>(std::clamp<int64_t>(r - 1, INT32_MIN / 2, INT32_MAX / 2));
    const int y1 = static_cast<int>(std::clamp<int64_t>(t, INT32_MIN / 2, INT32_MAX / 2));
    const int y2 = static_cast<int>(std::clamp<int64_t>(b - 1, INT32_MIN / 2, INT32_MAX / 2));
    Line(pen, x1, y1, x2, y1);
    Line(pen, x2, y1, x2, y2);
    Line(pen, x2, y2, x1, y2);
    Line(pen, x1, y2, x1, y1);
    // Line leaves its end point out; the closing corner is drawn here.
    if (pen.width <= 1 && PatternOf(pen.style) == nullptr) Put(x1, y1, ColorRefToSurface(s_, pen.color));
}

void KVGdi::Ellipse(const KVPen& pen, const KVBrush* brush, int left, int top, int right, int bottom) {
    const int64_t l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
                  b = std::max(top, bottom);
    const bool outline = pen.style != PenStyle::Null;
    const int64_t w = outline ? std::max(pen.width, 1) : 0;
    const uint32_t pv = ColorRefToSurface(s_, pen.color);
    const int64_t y0 = std::max<int64_t>(t, 0), y1 = std::min<int64_t>(b, s_.Height());
    const int64_t x0 = std::max<int64_t>(l, 0), x1 = std::min<int64_t>(r, s_.Width());
    const uint32_t bv = brush ? ColorRefToSurface(s_, brush->color) : 0;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            if (!InEllipse(x, y, l, t, r, b)) continue;
            if (w && !InEllipse(x, y, l + w, t + w, r - w, b - w)) {
                s_.SetPixel(static_cast<int>(x), static_cast<int>(y), pv);
            } else if (brush && (!brush->hatched || HatchHit(brush->hatch, x, y))) {
                s_.SetPixel(static_cast<int>(x), static_cast<int>(y), bv);
            }
        }
}

}  // namespace kv
