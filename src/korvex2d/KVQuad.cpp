#include "KVQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

constexpr int kSub = 16;                       // sub-pixel steps per pixel
constexpr double kMaxCoord = 1 << 24;          // pixels; keeps edge products in 64 bits

inline uint32_t Mul8(uint32_t a, uint32_t b) { return (a * b + 255) >> 8; }

// Texels as ARGB8888 through a table for 16-bit textures.
const uint32_t* Table16(const KVPixelFormat& f) {
    static std::vector<uint32_t> t565, t4444;
    std::vector<uint32_t>& t = f.amask ? t4444 : t565;
    if (t.empty()) {
        t.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v) {
            if (f.amask) {
                const uint32_t a = (v >> 12) & 15, r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
                t[v] = (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | b * 17;
            } else {
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                t[v] = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
            }
        }
    }
    return t.data();
}

struct Texture {
    const uint8_t* data;
    int pitch, w, h, bpp;
    uint32_t colorMask;   // bits compared with the colour key
    bool hasAlpha;
    const uint32_t* lut;  // 16-bit textures
};

struct Attr {
    double a0, dx, dy;  // value at the first vertex, per pixel along x and y
};

struct Vert {
    int64_t X, Y;
    double u, v;
    uint32_t c;
};

Attr Plane(const Vert* v, double f0, double f1, double f2) {
    const double x1 = (v[1].X - v[0].X) / double(kSub), y1 = (v[1].Y - v[0].Y) / double(kSub);
    const double x2 = (v[2].X - v[0].X) / double(kSub), y2 = (v[2].Y - v[0].Y) / double(kSub);
    const double det = x1 * y2 - x2 * y1;
    const double d1 = f1 - f0, d2 = f2 - f0;
    return {f0, (d1 * y2 - d2 * y1) / det, (d2 * x1 - d1 * x2) / det};
}

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The vertex colour of one pixel, split into channels.
struct Shade {
    uint32_t a, r, g, b;
    bool white;  // r = g = b = 255: modulation leaves the texel as it is
};

inline Shade FlatShade(uint32_t c) {
    Shade s{c >> 24, (c >> 16) & 255, (c >> 8) & 255, c & 255, false};
    s.white = (c & 0xFFFFFFu) == 0xFFFFFFu;
    return s;
}

// Modulates texel t (ARGB) by the shade, blends and stores it at p.
template <int TBpp, KVBlend Blend>
inline void Put(uint8_t* p, uint32_t t, const Shade& s, bool textureAlpha) {
    uint32_t r, g, b;
    if (s.white) {  // Mul8(c, 255) == c
        r = (t >> 16) & 255;
        g = (t >> 8) & 255;
        b = t & 255;
    } else {
        r = Mul8((t >> 16) & 255, s.r);
        g = Mul8((t >> 8) & 255, s.g);
        b = Mul8(t & 255, s.b);
    }
    if constexpr (Blend != KVBlend::Opaque) {
        uint32_t dr, dg, db;
        if constexpr (TBpp == 16) {
            uint16_t d;
            std::memcpy(&d, p, 2);
            dr = ((d >> 11) & 31) << 3 | ((d >> 13) & 7);
            dg = ((d >> 5) & 63) << 2 | ((d >> 9) & 3);
            db = (d & 31) << 3 | ((d >> 2) & 7);
        } else {
            dr = p[2];
            dg = p[1];
            db = p[0];
        }
        if constexpr (Blend == KVBlend::Additive) {
            r = std::min(255u, r + dr);
            g = std::min(255u, g + dg);
            b = std::min(255u, b + db);
        } else {
            const uint32_t alpha = textureAlpha ? (t >> 24) : s.a;
            r = (r * alpha + dr * (255 - alpha) + 255) >> 8;
            g = (g * alpha + dg * (255 - alpha) + 255) >> 8;
            b = (b * alpha + db * (255 - alpha) + 255) >> 8;
        }
    } else {
        (void)textureAlpha;
    }
    if constexpr (TBpp == 16) {
        const uint16_t o = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        std::memcpy(p, &o, 2);
    } else {
        const uint32_t o = r << 16 | g << 8 | b;
        std::memcpy(p, &o, 4);
    }
}

template <int TBpp>
inline uint32_t RawAt(const uint8_t* row, int x) {
    if constexpr (TBpp == 16) {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        return v;
    } else {
        return Load32(row + x * 4);
    }
}

// An ARGB value as four 16-bit lanes (a, r, g, b), so that one 64-bit multiply
// weighs all four channels at once.
inline uint64_t Lanes16(uint32_t p) {
    uint64_t x = p;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

// The bilinear mix of four ARGB texels with 8-bit weights: per channel
// (c00 (256-wx)(256-wy) + c10 wx (256-wy) + c01 (256-wx) wy + c11 wx wy) >> 16,
// summed as rows first, which gives the same integer.
[[maybe_unused]] inline uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx, uint32_t wy) {
    // A row sum is at most 255 * 256 per lane; a column sum at most 255 << 16 in a 32-bit lane.
    const uint64_t top = Lanes16(c00) * (256 - wx) + Lanes16(c10) * wx;
    const uint64_t bot = Lanes16(c01) * (256 - wx) + Lanes16(c11) * wx;
    constexpr uint64_t m = 0x0000FFFF0000FFFFull;
    const uint64_t rb = (top & m) * (256 - wy) + (bot & m) * wy;
    const uint64_t ag = ((top >> 16) & m) * (256 - wy) + ((bot >> 16) & m) * wy;
    return static_cast<uint32_t>((ag >> 48) << 24 | ((rb >> 48) & 255) << 16 | ((ag >> 16) & 255) << 8 | ((rb >> 16) & 255));
}

// floor(v) clamped to 0 .. n - 1.
inline int TexelIndex(float v, int n) {
    if (!(v >= 0.0f)) return 0;
    if (v >= static_cast<float>(n)) return n - 1;
    return static_cast<int>(v);
}

// floor(v) for a v already kept within int range.
inline int FloorInt(float v) {
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// The top-left texel and 8-bit weights of a bilinear sample at (u, w) * (tw, th).
// Beyond one texel outside, both neighbours clamp to the edge whatever the weights,
// so the position is held there (which also keeps it within int range).
// (Per pixel where SSE2 is missing.)
[[maybe_unused]] inline void LinearTap(float u, float w, float tw, float th, int& x0, int& y0, uint32_t& wx, uint32_t& wy) {
    float fx = u * tw - 0.5f, fy = w * th - 0.5f;
    if (!(fx >= -2.0f)) fx = -2.0f;
    if (!(fx <= tw + 1.0f)) fx = tw + 1.0f;
    if (!(fy >= -2.0f)) fy = -2.0f;
    if (!(fy <= th + 1.0f)) fy = th + 1.0f;
    x0 = FloorInt(fx);
    y0 = FloorInt(fy);
    wx = static_cast<uint32_t>((fx - static_cast<float>(x0)) * 256.0f);
    wy = static_cast<uint32_t>((fy - static_cast<float>(y0)) * 256.0f);
}

#if defined(__SSE2__)
// Bilinear taps of four pixels at once, as LinearTap computes each: clamped texel
// columns and rows, the x weights packed for _mm_madd_epi16 and the y weights as floats.
struct Taps4 {
    alignas(16) int xa[4], xb[4], ya[4], yb[4];
    alignas(16) int wx[4], wy[4], wxPair[4];
    alignas(16) float wyf[4], wyInv[4];
};

inline __m128i ClampInt(__m128i v, __m128i hi) {  // to 0 .. hi
    v = _mm_andnot_si128(_mm_srai_epi32(v, 31), v);
    const __m128i d = _mm_sub_epi32(v, hi);
    return _mm_sub_epi32(v, _mm_andnot_si128(_mm_srai_epi32(d, 31), d));
}

inline void LinearTaps4(const float* us, const float* ws, float tw, float th, int wmax, int hmax, Taps4& o) {
    const __m128 half = _mm_set1_ps(0.5f), lo = _mm_set1_ps(-2.0f), k256 = _mm_set1_ps(256.0f);
    const __m128i one = _mm_set1_epi32(1);
    auto axis = [&](const float* v, float size, int max, int* a, int* b, int* wt) {
        __m128 f = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(v), _mm_set1_ps(size)), half);
        f = _mm_min_ps(_mm_max_ps(f, lo), _mm_set1_ps(size + 1.0f));
        __m128i i = _mm_cvttps_epi32(f);
        i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));  // floor
        _mm_store_si128(reinterpret_cast<__m128i*>(wt), _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(i)), k256)));
        const __m128i m = _mm_set1_epi32(max);
        _mm_store_si128(reinterpret_cast<__m128i*>(a), ClampInt(i, m));
        _mm_store_si128(reinterpret_cast<__m128i*>(b), ClampInt(_mm_add_epi32(i, one), m));
    };
    axis(us, tw, wmax, o.xa, o.xb, o.wx);
    axis(ws, th, hmax, o.ya, o.yb, o.wy);
    const __m128i wx = _mm_load_si128(reinterpret_cast<const __m128i*>(o.wx));
    const __m128i wy = _mm_load_si128(reinterpret_cast<const __m128i*>(o.wy));
    const __m128i c256 = _mm_set1_epi32(256);
    _mm_store_si128(reinterpret_cast<__m128i*>(o.wxPair), _mm_or_si128(_mm_slli_epi32(wx, 16), _mm_sub_epi32(c256, wx)));
    _mm_store_ps(o.wyf, _mm_cvtepi32_ps(wy));
    _mm_store_ps(o.wyInv, _mm_cvtepi32_ps(_mm_sub_epi32(c256, wy)));
}

// Bilinear above, with the weights of one of LinearTaps4's pixels; every product and
// sum is an integer below 2^24, so the float maths is exact.
inline uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, int wxPair, float wyInv, float wy) {
    const __m128i z = _mm_setzero_si128();
    auto pair = [&](uint32_t a, uint32_t b) {
        return _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))), z);
    };
    const __m128i wxv = _mm_set1_epi32(wxPair);
    const __m128 top = _mm_cvtepi32_ps(_mm_madd_epi16(pair(c00, c10), wxv));
    const __m128 bot = _mm_cvtepi32_ps(_mm_madd_epi16(pair(c01, c11), wxv));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps(wyInv)), _mm_mul_ps(bot, _mm_set1_ps(wy)));
    __m128i r = _mm_cvttps_epi32(_mm_mul_ps(sum, _mm_set1_ps(1.0f / 65536.0f)));
    r = _mm_packs_epi32(r, r);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
}
#endif

struct Span {
    int64_t xs, xe;
    float u, du, w, dw;
    float c[4], dc[4];
};

// One row of a triangle, with the pixel format, filter and blend fixed at compile time.
template <int TBpp, bool Linear, KVBlend Blend>
void DrawSpan(uint8_t* row, const Texture& tex, const KVQuadState& st, const Span& sp, bool flat, const Shade& flatShade) {
    float u = sp.u, w = sp.w;
    const float du = sp.du, dw = sp.dw;
    const float tw = static_cast<float>(tex.w), th = static_cast<float>(tex.h);
    const uint32_t keyMask = tex.colorMask, key = st.key;
    const bool colorKey = st.colorKey;
    const uint32_t alphaOr = tex.hasAlpha ? 0u : 0xFF000000u;
    auto argb = [&](uint32_t raw) -> uint32_t {
        if constexpr (TBpp == 16) return tex.lut[raw];
        else return raw | alphaOr;
    };
    if constexpr (TBpp == 32 && !Linear && Blend == KVBlend::Opaque) {
        if (flat && flatShade.white) {
            // Point-sampled, opaque, untinted 32-bit spans: fixed-point texel steps.
            int64_t U = static_cast<int64_t>(static_cast<double>(u) * tex.w * 65536.0);
            int64_t V = static_cast<int64_t>(static_cast<double>(w) * tex.h * 65536.0);
            const int64_t dU = static_cast<int64_t>(static_cast<double>(du) * tex.w * 65536.0);
            const int64_t dV = static_cast<int64_t>(static_cast<double>(dw) * tex.h * 65536.0);
            uint32_t* out = reinterpret_cast<uint32_t*>(row) + sp.xs;
            for (int64_t ix = sp.xs; ix <= sp.xe; ++ix, U += dU, V += dV, ++out) {
                const int tx = static_cast<int>(std::clamp<int64_t>(U >> 16, 0, tex.w - 1));
                const int ty = static_cast<int>(std::clamp<int64_t>(V >> 16, 0, tex.h - 1));
                const uint32_t raw = Load32(tex.data + static_cast<size_t>(ty) * tex.pitch + tx * 4);
                if (colorKey && (raw & keyMask) == key) continue;
                *out = raw & 0xFFFFFFu;
            }
            return;
        }
    }
    // Locals, so that the pixel stores do not make the compiler reload them.
    const uint8_t* const tdata = tex.data;
    const size_t tpitch = static_cast<size_t>(tex.pitch);
    const int wmax = tex.w - 1, hmax = tex.h - 1;
    const bool textureAlpha = st.textureAlpha;
    const int64_t xs = sp.xs, xe = sp.xe;
    Shade sh = flatShade;
    if (!flat) sh.white = false;  // the channels change per pixel
    uint8_t* p = row + xs * (TBpp / 8);
#if defined(__SSE2__)
    if constexpr (Linear) {
        // Positions and weights four pixels at a time; u and w still step pixel by pixel.
        Taps4 tp;
        alignas(16) float us[4], ws[4];
        for (int64_t base = xs; base <= xe; base += 4) {
            for (int k = 0; k < 4; ++k, u += du, w += dw) {
                us[k] = u;
                ws[k] = w;
            }
            LinearTaps4(us, ws, tw, th, wmax, hmax, tp);
            const int count = static_cast<int>(std::min<int64_t>(4, xe - base + 1));
            for (int k = 0; k < count; ++k, p += TBpp / 8) {
                if (!flat) {
                    const int64_t n = base + k - xs;
                    auto ch = [&](int c) {
                        const float f = sp.c[c] + sp.dc[c] * static_cast<float>(n);
                        return static_cast<uint32_t>(std::clamp(std::lround(f), 0L, 255L));
                    };
                    sh.a = ch(0);
                    sh.r = ch(1);
                    sh.g = ch(2);
                    sh.b = ch(3);
                }
                const uint8_t* ra = tdata + static_cast<size_t>(tp.ya[k]) * tpitch;
                const uint8_t* rb = tdata + static_cast<size_t>(tp.yb[k]) * tpitch;
                uint32_t c00 = RawAt<TBpp>(ra, tp.xa[k]), c10 = RawAt<TBpp>(ra, tp.xb[k]);
                uint32_t c01 = RawAt<TBpp>(rb, tp.xa[k]), c11 = RawAt<TBpp>(rb, tp.xb[k]);
                if (colorKey) {
                    // The nearest texel decides; keyed neighbours take its colour.
                    const bool right = tp.wx[k] >= 128;
                    const uint32_t n = tp.wy[k] >= 128 ? (right ? c11 : c01) : (right ? c10 : c00);
                    if ((n & keyMask) == key) continue;
                    c00 = (c00 & keyMask) == key ? n : c00;
                    c10 = (c10 & keyMask) == key ? n : c10;
                    c01 = (c01 & keyMask) == key ? n : c01;
                    c11 = (c11 & keyMask) == key ? n : c11;
                }
                const uint32_t t =
                    Bilinear(argb(c00), argb(c10), argb(c01), argb(c11), tp.wxPair[k], tp.wyInv[k], tp.wyf[k]);
                Put<TBpp, Blend>(p, t, sh, textureAlpha);
            }
        }
    } else
#endif
    for (int64_t ix = xs; ix <= xe; ++ix, u += du, w += dw, p += TBpp / 8) {
        if (!flat) {
            const int64_t n = ix - xs;
            auto ch = [&](int k) {
                const float f = sp.c[k] + sp.dc[k] * static_cast<float>(n);
                return static_cast<uint32_t>(std::clamp(std::lround(f), 0L, 255L));
            };
            sh.a = ch(0);
            sh.r = ch(1);
            sh.g = ch(2);
            sh.b = ch(3);
        }
        uint32_t t;
        if constexpr (!Linear) {
            const uint32_t raw =
                RawAt<TBpp>(tdata + static_cast<size_t>(TexelIndex(w * th, hmax + 1)) * tpitch, TexelIndex(u * tw, wmax + 1));
            if (colorKey && (raw & keyMask) == key) continue;
            t = argb(raw);
        } else {
            int x0, yy0;
            uint32_t wx, wy;
            LinearTap(u, w, tw, th, x0, yy0, wx, wy);
            const int xa = std::clamp(x0, 0, wmax), xb = std::clamp(x0 + 1, 0, wmax);
            const int ya = std::clamp(yy0, 0, hmax), yb = std::clamp(yy0 + 1, 0, hmax);
            const uint8_t* ra = tdata + static_cast<size_t>(ya) * tpitch;
            const uint8_t* rb = tdata + static_cast<size_t>(yb) * tpitch;
            uint32_t c00 = RawAt<TBpp>(ra, xa), c10 = RawAt<TBpp>(ra, xb), c01 = RawAt<TBpp>(rb, xa), c11 = RawAt<TBpp>(rb, xb);
            if (colorKey) {
                // The nearest texel decides; keyed neighbours take its colour.
                const uint32_t n = wy >= 128 ? (wx >= 128 ? c11 : c01) : (wx >= 128 ? c10 : c00);
                if ((n & keyMask) == key) continue;
                c00 = (c00 & keyMask) == key ? n : c00;
                c10 = (c10 & keyMask) == key ? n : c10;
                c01 = (c01 & keyMask) == key ? n : c01;
                c11 = (c11 & keyMask) == key ? n : c11;
            }
            t = Bilinear(argb(c00), argb(c10), argb(c01), argb(c11), wx, wy);
        }
        Put<TBpp, Blend>(p, t, sh, textureAlpha);
    }
}

using SpanFn = void (*)(uint8_t*, const Texture&, const KVQuadState&, const Span&, bool, const Shade&);

template <int TBpp, bool Linear>
SpanFn PickSpan(KVBlend b) {
    switch (b) {
    case KVBlend::Opaque: return DrawSpan<TBpp, Linear, KVBlend::Opaque>;
    case KVBlend::Alpha: return DrawSpan<TBpp, Linear, KVBlend::Alpha>;
    case KVBlend::Additive: break;
    }
    return DrawSpan<TBpp, Linear, KVBlend::Additive>;
}

SpanFn PickSpan(int tbpp, bool linear, KVBlend b) {
    if (tbpp == 16) return linear ? PickSpan<16, true>(b) : PickSpan<16, false>(b);
    return linear ? PickSpan<32, true>(b) : PickSpan<32, false>(b);
}

void DrawTriangle(KVSurface& target, const Texture& tex, Vert v[3], const KVQuadState& st) {
    int64_t area = (v[1].X - v[0].X) * (v[2].Y - v[0].Y) - (v[1].Y - v[0].Y) * (v[2].X - v[0].X);
    if (area == 0) return;
    if (area < 0) {  // anticlockwise on the screen
        if (st.cullAnticlockwise) return;
        std::swap(v[1], v[2]);
    }
    // Edges v0->v1, v1->v2, v2->v0: inside where A*px + B*py + C >= 0 (top-left edges inclusive).
    int64_t A[3], B[3], bias[3];
    for (int i = 0; i < 3; ++i) {
        const Vert& a = v[i];
        const Vert& b = v[(i + 1) % 3];
        A[i] = a.Y - b.Y;
        B[i] = b.X - a.X;
        const bool topLeft = (b.Y == a.Y && b.X > a.X) || (b.Y < a.Y);
        bias[i] = topLeft ? 0 : -1;
    }
    const int64_t minY = std::min({v[0].Y, v[1].Y, v[2].Y}), maxY = std::max({v[0].Y, v[1].Y, v[2].Y});
    const int64_t minX = std::min({v[0].X, v[1].X, v[2].X}), maxX = std::max({v[0].X, v[1].X, v[2].X});
    const int64_t y0 = std::max<int64_t>(0, CeilDiv(minY - kSub / 2, kSub));
    const int64_t y1 = std::min<int64_t>(target.Height() - 1, FloorDiv(maxY - kSub / 2, kSub));
    const int64_t bx0 = std::max<int64_t>(0, CeilDiv(minX - kSub / 2, kSub));
    const int64_t bx1 = std::min<int64_t>(target.Width() - 1, FloorDiv(maxX - kSub / 2, kSub));
    if (y0 > y1 || bx0 > bx1) return;

    const Attr pu = Plane(v, v[0].u, v[1].u, v[2].u), pv = Plane(v, v[0].v, v[1].v, v[2].v);
    const bool flat = v[0].c == v[1].c && v[1].c == v[2].c;
    Attr pc[4];
    if (!flat)
        for (int k = 0; k < 4; ++k) {
            const int s = 24 - 8 * k;  // a, r, g, b
            pc[k] = Plane(v, (v[0].c >> s) & 255, (v[1].c >> s) & 255, (v[2].c >> s) & 255);
        }
    const Shade flatShade = FlatShade(v[0].c);
    const double ox = v[0].X / double(kSub), oy = v[0].Y / double(kSub);
    const SpanFn span = PickSpan(target.Bpp(), st.linear, st.blend);

    for (int64_t iy = y0; iy <= y1; ++iy) {
        const int64_t py = iy * kSub + kSub / 2;
        int64_t xs = bx0, xe = bx1;
        for (int i = 0; i < 3 && xs <= xe; ++i) {
            const int64_t K = A[i] * (kSub / 2 - v[i].X) + B[i] * (py - v[i].Y) + bias[i];
            const int64_t a16 = A[i] * kSub;
            if (A[i] > 0) xs = std::max(xs, CeilDiv(-K, a16));
            else if (A[i] < 0) xe = std::min(xe, FloorDiv(K, -a16));
            else if (K < 0) xe = xs - 1;
        }
        if (xs > xe) continue;
        const double cx = xs + 0.5 - ox, cy = iy + 0.5 - oy;
        Span sp;
        sp.xs = xs;
        sp.xe = xe;
        sp.u = static_cast<float>(pu.a0 + pu.dx * cx + pu.dy * cy);
        sp.du = static_cast<float>(pu.dx);
        sp.w = static_cast<float>(pv.a0 + pv.dx * cx + pv.dy * cy);
        sp.dw = static_cast<float>(pv.dx);
        if (!flat)
            for (int k = 0; k < 4; ++k) {
                sp.c[k] = static_cast<float>(pc[k].a0 + pc[k].dx * cx + pc[k].dy * cy);
                sp.dc[k] = static_cast<float>(pc[k].dx);
            }
        span(target.Row(static_cast<int>(iy)), tex, st, sp, flat, flatShade);
    }
}

// One row of an unscaled quad: texels from row src, starting at tx and stepping by +1
// or -1 (mirrored), to n pixels at out.
template <int TBpp, KVBlend Blend>
void UnscaledRow(uint8_t* out, const uint8_t* src, int64_t tx, int step, int64_t n, const Texture& tex,
                 const KVQuadState& st, const Shade& sh) {
    const uint32_t keyMask = tex.colorMask, key = st.key;
    const bool colorKey = st.colorKey;
    int64_t i = 0;
    if constexpr (TBpp == 32 && Blend == KVBlend::Opaque) {
        if (sh.white) {
            // The texel's colour bits as they are: a masked copy.
#if defined(__SSE2__)
            const __m128i low24 = _mm_set1_epi32(0x00FFFFFF);
            const __m128i km = _mm_set1_epi32(static_cast<int>(keyMask)), kv = _mm_set1_epi32(static_cast<int>(key));
            for (; i + 4 <= n; i += 4) {
                __m128i t;
                if (step > 0) {
                    t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (tx + i) * 4));
                } else {
                    t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (tx - i - 3) * 4));
                    t = _mm_shuffle_epi32(t, _MM_SHUFFLE(0, 1, 2, 3));
                }
                __m128i o = _mm_and_si128(t, low24);
                __m128i* d = reinterpret_cast<__m128i*>(out + i * 4);
                if (colorKey) {
                    const __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(t, km), kv);
                    o = _mm_or_si128(_mm_and_si128(keyed, _mm_loadu_si128(d)), _mm_andnot_si128(keyed, o));
                }
                _mm_storeu_si128(d, o);
            }
#endif
            for (; i < n; ++i) {
                const uint32_t raw = Load32(src + (tx + i * step) * 4);
                if (colorKey && (raw & keyMask) == key) continue;
                const uint32_t o = raw & 0xFFFFFFu;
                std::memcpy(out + i * 4, &o, 4);
            }
            return;
        }
    }
    const uint32_t alphaOr = tex.hasAlpha ? 0u : 0xFF000000u;
    for (; i < n; ++i) {
        const uint32_t raw = RawAt<TBpp>(src, static_cast<int>(tx + i * step));
        if (colorKey && (raw & keyMask) == key) continue;
        uint32_t t;
        if constexpr (TBpp == 16) t = tex.lut[raw];
        else t = raw | alphaOr;
        Put<TBpp, Blend>(out + i * (TBpp / 8), t, sh, st.textureAlpha);
    }
}

using RowFn = void (*)(uint8_t*, const uint8_t*, int64_t, int, int64_t, const Texture&, const KVQuadState&, const Shade&);

template <int TBpp>
RowFn PickRow(KVBlend b) {
    switch (b) {
    case KVBlend::Opaque: return UnscaledRow<TBpp, KVBlend::Opaque>;
    case KVBlend::Alpha: return UnscaledRow<TBpp, KVBlend::Alpha>;
    case KVBlend::Additive: break;
    }
    return UnscaledRow<TBpp, KVBlend::Additive>;
}

// An unrotated, point-sampled quad of one colour at whole pixels whose sides match the
// texture maps each texel to one pixel. The triangles pick exactly those texels as
// long as their float steps stay well within half a texel, which holds up to 2048
// texels a side; such quads are drawn row by row. Returns false for other quads.
bool DrawUnscaled(KVSurface& target, const Texture& tex, const Vert (&q)[4], const KVQuadState& st) {
    if (st.linear || tex.w > 2048 || tex.h > 2048) return false;
    const uint32_t c = q[0].c;
    if (q[1].c != c || q[2].c != c || q[3].c != c) return false;
    if (q[0].Y != q[1].Y || q[2].Y != q[3].Y || q[0].X != q[2].X || q[1].X != q[3].X) return false;
    const int64_t dx = q[1].X - q[0].X, dy = q[2].Y - q[0].Y;
    if ((dx < 0 ? -dx : dx) != int64_t{tex.w} * kSub || (dy < 0 ? -dy : dy) != int64_t{tex.h} * kSub) return false;
    if (q[0].X % kSub != 0 || q[0].Y % kSub != 0) return false;
    if ((dx < 0) != (dy < 0) && st.cullAnticlockwise) return true;  // both triangles run anticlockwise
    const int64_t ux = q[0].X / kSub, vy = q[0].Y / kSub;  // where texel (0, 0) starts
    const int64_t left = dx > 0 ? ux : ux - tex.w, top = dy > 0 ? vy : vy - tex.h;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + tex.w, target.Width());
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + tex.h, target.Height());
    if (x0 >= x1 || y0 >= y1) return true;
    const int step = dx > 0 ? 1 : -1;
    const int64_t tx = dx > 0 ? x0 - ux : ux - 1 - x0;
    const int tbpp = target.Bpp();
    const RowFn row = tbpp == 16 ? PickRow<16>(st.blend) : PickRow<32>(st.blend);
    const Shade sh = FlatShade(c);
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t ty = dy > 0 ? y - vy : vy - 1 - y;
        row(target.Row(static_cast<int>(y)) + x0 * (tbpp / 8), tex.data + static_cast<size_t>(ty) * tex.pitch, tx, step,
            x1 - x0, tex, st, sh);
    }
    return true;
}

}  // namespace

void DrawTexturedQuad(KVSurface& target, const KVSurface& texture, const KVVertex (&quad)[4], const KVQuadState& st) {
    if ((target.Bpp() != 16 && target.Bpp() != 32) || texture.Bpp() != target.Bpp()) return;
    for (const KVVertex& q : quad)
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || std::fabs(q.x) > kMaxCoord || std::fabs(q.y) > kMaxCoord)
            return;
    const KVPixelFormat& f = texture.Format();
    Texture tex{texture.Data(), texture.Pitch(), texture.Width(), texture.Height(), texture.Bpp(),
                f.rmask | f.gmask | f.bmask, f.amask != 0, texture.Bpp() == 16 ? Table16(f) : nullptr};
    static const double uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    Vert all[4];
    for (int i = 0; i < 4; ++i)
        all[i] = Vert{std::llround(static_cast<double>(quad[i].x) * kSub), std::llround(static_cast<double>(quad[i].y) * kSub),
                      uv[i][0], uv[i][1], quad[i].diffuse};
    if (DrawUnscaled(target, tex, all, st)) return;
    // The strip's second triangle is wound like the first.
    Vert t0[3] = {all[0], all[1], all[2]};
    Vert t1[3] = {all[2], all[1], all[3]};
    DrawTriangle(target, tex, t0, st);
    DrawTriangle(target, tex, t1, st);
}

}  // namespace kv
