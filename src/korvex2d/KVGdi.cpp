#include "KVGdi.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <vector>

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

void KVGdi::SetPixel(int x, int y, uint32_t colorRef) { Put(x, y, ColorRefToSurface(s_, colorRef)); }

namespace {

// The points of a line as the all-octant Bresenham walk visits them, point k
// (0 <= k < Steps()) in closed form, so that a walk can start anywhere: the
// major axis moves every step, the minor one floor((2 n k + N) / 2N) times in
// k steps.
class LineWalk {
public:
    LineWalk(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
        xMajor_ = dx >= dy;
        N_ = xMajor_ ? dx : dy;
        n_ = xMajor_ ? dy : dx;
        major0_ = xMajor_ ? x1 : y1;
        minor0_ = xMajor_ ? y1 : x1;
        majorStep_ = (xMajor_ ? x1 < x2 : y1 < y2) ? 1 : -1;
        minorStep_ = (xMajor_ ? y1 < y2 : x1 < x2) ? 1 : -1;
    }

    // The steps whose points lie in [x0, x1) x [y0, y1); first > last when none.
    void Clip(int64_t x0, int64_t x1, int64_t y0, int64_t y1, int64_t& first, int64_t& last) const {
        first = 0;
        last = N_ - 1;
        const int64_t a0 = xMajor_ ? x0 : y0, a1 = xMajor_ ? x1 : y1;
        const int64_t b0 = xMajor_ ? y0 : x0, b1 = xMajor_ ? y1 : x1;
        if (majorStep_ > 0) {
            first = std::max(first, a0 - major0_);
            last = std::min(last, a1 - 1 - major0_);
        } else {
            first = std::max(first, major0_ - (a1 - 1));
            last = std::min(last, major0_ - a0);
        }
        // The minor axis moves by m(k), which never decreases.
        const int64_t mLow = minorStep_ > 0 ? b0 - minor0_ : minor0_ - (b1 - 1);
        const int64_t mHigh = minorStep_ > 0 ? b1 - 1 - minor0_ : minor0_ - b0;
        if (n_ == 0) {
            if (mLow > 0 || mHigh < 0) last = first - 1;
            return;
        }
        first = std::max(first, FirstWithMinorAtLeast(mLow));
        last = std::min(last, FirstWithMinorAtLeast(mHigh + 1) - 1);
    }

    // Walks steps first..last, calling visit(k, x, y).
    template <class Visit>
    void Walk(int64_t first, int64_t last, Visit visit) const {
        if (first > last) return;
        const __int128 num = static_cast<__int128>(2 * n_) * first + N_;
        int64_t m = static_cast<int64_t>(num / (2 * N_));
        int64_t rem = static_cast<int64_t>(num % (2 * N_));
        for (int64_t k = first; k <= last; ++k) {
            const int64_t major = major0_ + majorStep_ * k, minor = minor0_ + minorStep_ * m;
            if (xMajor_)
                visit(k, major, minor);
            else
                visit(k, minor, major);
            rem += 2 * n_;
            if (rem >= 2 * N_) {
                rem -= 2 * N_;
                ++m;
            }
        }
    }

    bool XMajor() const { return xMajor_; }

    // For each line across the major axis (0 <= across < count) that discs
    // spanning [lo, hi) around the points of steps first..last can reach:
    // accumulate(across, minor offset, major from, major to, a, b) once for
    // every run of points sharing a minor coordinate within reach, then
    // fill(across, a, b) when the runs gave a <= b.
    template <class Accumulate, class Fill>
    void Sweep(int64_t first, int64_t last, int64_t count, int64_t lo, int64_t hi, Accumulate accumulate,
               Fill fill) const {
        const int64_t mFirst = MinorCount(first), mLast = MinorCount(last);
        const int64_t v0 = minor0_ + minorStep_ * mFirst, v1 = minor0_ + minorStep_ * mLast;
        const int64_t from = std::max<int64_t>(std::min(v0, v1) + lo, 0);
        const int64_t to = std::min<int64_t>(std::max(v0, v1) + hi, count);
        for (int64_t across = from; across < to; ++across) {
            // Minor coordinates v with across - v in [lo, hi), as counts m.
            int64_t mA = (across - hi + 1 - minor0_) * minorStep_, mB = (across - lo - minor0_) * minorStep_;
            if (mA > mB) std::swap(mA, mB);
            mA = std::max(mA, mFirst);
            mB = std::min(mB, mLast);
            int64_t a = INT64_MAX, b = INT64_MIN;
            for (int64_t m = mA; m <= mB; ++m) {
                const int64_t kA = std::max(first, FirstWithMinorAtLeast(m));
                const int64_t kB = std::min(last, FirstWithMinorAtLeast(m + 1) - 1);
                if (kA > kB) continue;
                const int64_t v = minor0_ + minorStep_ * m;
                accumulate(across, across - v, major0_ + majorStep_ * kA, major0_ + majorStep_ * kB, a, b);
            }
            if (a <= b) fill(across, a, b);
        }
    }

private:
    int64_t MinorCount(int64_t k) const {
        return static_cast<int64_t>((static_cast<__int128>(2 * n_) * k + N_) / (2 * N_));
    }

    // The first step k >= 0 with m(k) >= m, that is 2 n k + N >= 2 N m.
    int64_t FirstWithMinorAtLeast(int64_t m) const {
        if (m <= 0) return 0;
        if (n_ == 0) return N_;
        const __int128 need = static_cast<__int128>(2 * N_) * m - N_;
        const __int128 k = (need + 2 * n_ - 1) / (2 * n_);
        return k > N_ ? N_ : static_cast<int64_t>(k);
    }

    bool xMajor_ = true;
    int64_t N_ = 0, n_ = 0, major0_ = 0, minor0_ = 0;
    int majorStep_ = 1, minorStep_ = 1;
};

// A wide pen's round end: the pixels (dx, dy) around a point, dx and dy in
// [lo, hi), whose centres lie in the disc of the pen's width. The disc is the
// same with x and y exchanged.
struct PenDisc {
    explicit PenDisc(int width) : lo(-(width / 2)), hi(lo + int64_t{width}) {}

    // The run [a, b] of offsets covered at offset d across; false when none.
    bool Span(int64_t d, int64_t& a, int64_t& b) const {
        if (d < lo || d >= hi) return false;
        const double r = (hi - lo) / 2.0, c = (lo + hi) / 2.0, q = (d + 0.5 - c) / r;
        const double half = q * q <= 1.0 ? r * std::sqrt(1.0 - q * q) : 0.0;
        // The chord, then its rounding settled against the exact test.
        a = std::clamp<int64_t>(static_cast<int64_t>(std::ceil(c - half - 0.5)), lo, hi - 1);
        b = std::clamp<int64_t>(static_cast<int64_t>(std::floor(c + half - 0.5)), lo, hi - 1);
        while (a > lo && InEllipse(a - 1, d, lo, lo, hi, hi)) --a;
        while (a <= b && !InEllipse(a, d, lo, lo, hi, hi)) ++a;
        while (b < hi - 1 && InEllipse(b + 1, d, lo, lo, hi, hi)) ++b;
        while (b >= a && !InEllipse(b, d, lo, lo, hi, hi)) --b;
        return a <= b;
    }

    int64_t lo, hi;
};

}  // namespace

void KVGdi::Line(const KVPen& pen, int x1, int y1, int x2, int y2) {
    if (pen.style == PenStyle::Null) return;
    const uint32_t v = ColorRefToSurface(s_, pen.color);
    const LineWalk walk(x1, y1, x2, y2);
    const int64_t w = s_.Width(), h = s_.Height();
    int64_t first, last;
    if (pen.width <= 1) {
        // Styles only apply to one-pixel pens; the pattern counts every step, seen or not.
        const Pattern* pat = PatternOf(pen.style);
        walk.Clip(0, w, 0, h, first, last);
        walk.Walk(first, last, [&](int64_t k, int64_t x, int64_t y) {
            if (PatternOn(pat, k)) s_.SetPixel(static_cast<int>(x), static_cast<int>(y), v);
        });
        return;
    }
    // Wide pens draw solid: a disc of the pen's width at every point. Each
    // line of pixels across the major axis (a row when x moves fastest) is
    // filled once, from the first to the last pixel the discs cover in it;
    // neighbouring discs overlap, so that is one run. Points sharing a minor
    // coordinate form a run whose ends alone can reach furthest, so the cost
    // follows the pixels covered, not the pen's area times the line's length.
    const PenDisc disc(pen.width);
    walk.Clip(-(disc.hi - 1), w - disc.lo, -(disc.hi - 1), h - disc.lo, first, last);
    if (first > last) return;
    walk.Sweep(first, last, walk.XMajor() ? h : w, disc.lo, disc.hi,
               [&](int64_t, int64_t minorOffset, int64_t majorFrom, int64_t majorTo, int64_t& a, int64_t& b) {
                   int64_t da, db;
                   if (!disc.Span(minorOffset, da, db)) return;
                   a = std::min(a, std::min(majorFrom, majorTo) + da);
                   b = std::max(b, std::max(majorFrom, majorTo) + db);
               },
               [&](int64_t across, int64_t a, int64_t b) {
                   const int64_t along = walk.XMajor() ? w : h;
                   a = std::max<int64_t>(a, 0);
                   b = std::min<int64_t>(b, along - 1);
                   for (int64_t i = a; i <= b; ++i)
                       if (walk.XMajor())
                           s_.SetPixel(static_cast<int>(i), static_cast<int>(across), v);
                       else
                           s_.SetPixel(static_cast<int>(across), static_cast<int>(i), v);
               });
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
