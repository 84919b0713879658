#include "KVQuad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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

    uint32_t Raw(int x, int y) const {
        const uint8_t* p = data + static_cast<size_t>(y) * pitch;
        if (bpp == 16) {
            uint16_t v;
            std::memcpy(&v, p + x * 2, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p + x * 4, 4);
        return v;
    }
    uint32_t Argb(uint32_t raw) const {
        if (bpp == 16) return lut[raw];
        return hasAlpha ? raw : (raw | 0xFF000000u);
    }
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
    for (int k = 0; k < 4; ++k) {
        const int s = 24 - 8 * k;  // a, r, g, b
        pc[k] = Plane(v, (v[0].c >> s) & 255, (v[1].c >> s) & 255, (v[2].c >> s) & 255);
    }
    const double ox = v[0].X / double(kSub), oy = v[0].Y / double(kSub);
    const int tbpp = target.Bpp();
    const bool fast = flat && !st.linear && st.blend == KVBlend::Opaque && tbpp == 32 && tex.bpp == 32 &&
                      (v[0].c & 0xFFFFFFu) == 0xFFFFFFu;
    const float tw = static_cast<float>(tex.w), th = static_cast<float>(tex.h);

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
        float u = static_cast<float>(pu.a0 + pu.dx * cx + pu.dy * cy), du = static_cast<float>(pu.dx);
        float w = static_cast<float>(pv.a0 + pv.dx * cx + pv.dy * cy), dw = static_cast<float>(pv.dx);
        float c[4], dc[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = static_cast<float>(pc[k].a0 + pc[k].dx * cx + pc[k].dy * cy);
            dc[k] = static_cast<float>(pc[k].dx);
        }
        uint8_t* row = target.Row(static_cast<int>(iy));
        if (fast) {
            // Point-sampled, opaque, untinted 32-bit spans: fixed-point texel steps.
            int64_t U = static_cast<int64_t>(static_cast<double>(u) * tex.w * 65536.0);
            int64_t V = static_cast<int64_t>(static_cast<double>(w) * tex.h * 65536.0);
            const int64_t dU = static_cast<int64_t>(static_cast<double>(du) * tex.w * 65536.0);
            const int64_t dV = static_cast<int64_t>(static_cast<double>(dw) * tex.h * 65536.0);
            uint32_t* out = reinterpret_cast<uint32_t*>(row) + xs;
            for (int64_t ix = xs; ix <= xe; ++ix, U += dU, V += dV, ++out) {
                const int tx = static_cast<int>(std::clamp<int64_t>(U >> 16, 0, tex.w - 1));
                const int ty = static_cast<int>(std::clamp<int64_t>(V >> 16, 0, tex.h - 1));
                uint32_t raw;
                std::memcpy(&raw, tex.data + static_cast<size_t>(ty) * tex.pitch + tx * 4, 4);
                if (st.colorKey && (raw & tex.colorMask) == st.key) continue;
                *out = raw & 0xFFFFFFu;
            }
            continue;
        }
        for (int64_t ix = xs; ix <= xe; ++ix, u += du, w += dw) {
            uint32_t va, vr, vg, vb;
            if (flat) {
                va = v[0].c >> 24;
                vr = (v[0].c >> 16) & 255;
                vg = (v[0].c >> 8) & 255;
                vb = v[0].c & 255;
            } else {
                const int64_t n = ix - xs;
                auto ch = [&](int k) {
                    const float f = c[k] + dc[k] * static_cast<float>(n);
                    return static_cast<uint32_t>(std::clamp(std::lround(f), 0L, 255L));
                };
                va = ch(0);
                vr = ch(1);
                vg = ch(2);
                vb = ch(3);
            }
            uint32_t t;
            if (!st.linear) {
                const int tx = std::clamp(static_cast<int>(std::floor(u * tw)), 0, tex.w - 1);
                const int ty = std::clamp(static_cast<int>(std::floor(w * th)), 0, tex.h - 1);
                const uint32_t raw = tex.Raw(tx, ty);
                if (st.colorKey && (raw & tex.colorMask) == st.key) continue;
                t = tex.Argb(raw);
            } else {
                const float fx = u * tw - 0.5f, fy = w * th - 0.5f;
                const float flx = std::floor(fx), fly = std::floor(fy);
                const int x0 = static_cast<int>(flx), yy0 = static_cast<int>(fly);
                const uint32_t wx = static_cast<uint32_t>((fx - flx) * 256.0f), wy = static_cast<uint32_t>((fy - fly) * 256.0f);
                const int xa = std::clamp(x0, 0, tex.w - 1), xb = std::clamp(x0 + 1, 0, tex.w - 1);
                const int ya = std::clamp(yy0, 0, tex.h - 1), yb = std::clamp(yy0 + 1, 0, tex.h - 1);
                uint32_t raw[4] = {tex.Raw(xa, ya), tex.Raw(xb, ya), tex.Raw(xa, yb), tex.Raw(xb, yb)};
                if (st.colorKey) {
                    // The nearest texel decides; keyed neighbours take its colour.
                    const int nearest = (wx >= 128 ? 1 : 0) + (wy >= 128 ? 2 : 0);
                    if ((raw[nearest] & tex.colorMask) == st.key) continue;
                    for (uint32_t& r : raw)
                        if ((r & tex.colorMask) == st.key) r = raw[nearest];
                }
                const uint32_t w4[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
                uint32_t acc[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const uint32_t p = tex.Argb(raw[k]);
                    for (int s = 0; s < 4; ++s) acc[s] += ((p >> (24 - 8 * s)) & 255) * w4[k];
                }
                t = (acc[0] >> 16) << 24 | (acc[1] >> 16) << 16 | (acc[2] >> 16) << 8 | (acc[3] >> 16);
            }
            uint32_t r = Mul8((t >> 16) & 255, vr), g = Mul8((t >> 8) & 255, vg), b = Mul8(t & 255, vb);
            const uint32_t alpha = st.textureAlpha ? (t >> 24) : va;
            uint8_t* p = row + ix * (tbpp / 8);
            if (st.blend != KVBlend::Opaque) {
                uint32_t dr, dg, db;
                if (tbpp == 16) {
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
                if (st.blend == KVBlend::Additive) {
                    r = std::min(255u, r + dr);
                    g = std::min(255u, g + dg);
                    b = std::min(255u, b + db);
                } else {
                    r = (r * alpha + dr * (255 - alpha) + 255) >> 8;
                    g = (g * alpha + dg * (255 - alpha) + 255) >> 8;
                    b = (b * alpha + db * (255 - alpha) + 255) >> 8;
                }
            }
            if (tbpp == 16) {
                const uint16_t o = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                std::memcpy(p, &o, 2);
            } else {
                const uint32_t o = r << 16 | g << 8 | b;
                std::memcpy(p, &o, 4);
            }
        }
    }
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
    // The strip's second triangle is wound like the first.
    Vert t0[3] = {all[0], all[1], all[2]};
    Vert t1[3] = {all[2], all[1], all[3]};
    DrawTriangle(target, tex, t0, st);
    DrawTriangle(target, tex, t1, st);
}

}  // namespace kv
