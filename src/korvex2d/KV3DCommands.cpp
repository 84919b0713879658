/*
 * Draws images as textured quads on a 3D device and manages the per-image state those draws use.
 * The KV entry points unpack their arguments from a packed block in a fixed order, the UL ones
 * take plain ints, and both reach the same helpers. Draw3DImage and Draw3DQuad first write corner
 * positions into the library's single shared quad, then DrawQuad fills in colour and blend state
 * from the image's 3D record and draws onto the back surface, so positions must be set before
 * DrawQuad runs. Corner alphas, tint and filter are stored per image for later draws, while
 * culling is one shared flag.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "KVBlit.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "KVQuad.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

bool Has3DDevice() {
    KVLibrary& L = Lib();
    return L.open && L.has3D;
}

// A 3D image with its surface and record; null for buffers, 0, stale handles and plain images.
KVImageRecord* Find3D(int32_t handle) {
    if (handle == 1 || handle == 2) return nullptr;
    KVImageRecord* img = Lib().images.Find(handle);
    if (!img || !img->surface || !img->record3D) return nullptr;
    return img;
}

// Smallest power of two not below v: 300 gives 512, 256 stays 256, and anything up to 1 gives 1.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Alphas below 1 are not drawn, except -100, which selects additive blending.
bool Skipped(int32_t alpha) { return alpha < 1 && alpha != -100; }

// Draws the quad whose positions are set, with the image's state; returns 1.
int DrawQuad(KVImageRecord& img, int32_t alpha) {
    KVLibrary& L = Lib();
    KVImage3D& r = *img.record3D;
    const KVSurface& tex = *img.surface;
    KVQuadState st;
    st.colorKey = img.masked != 0;
    const KVPixelFormat& f = tex.Format();
    st.key = img.maskColor & (f.rmask | f.gmask | f.bmask);
    // Opaque drawing is chosen only at full alpha when neither texture alpha nor corner alphas
    // could make pixels translucent.
    if (alpha == 255 && r.textureAlpha != 1 && r.cornerAlphasOn != 1) {
        st.blend = KVBlend::Opaque;
    } else {
        st.blend = alpha == -100 ? KVBlend::Additive : KVBlend::Alpha;
        st.textureAlpha = r.textureAlpha == 1;
    }
    // Each corner's alpha fills the top byte of its diffuse colour, above the tint in the low 24
    // bits.
    const uint32_t tint = static_cast<uint32_t>(r.tint);
    for (int i = 0; i < 4; ++i) {
        const int32_t a = r.cornerAlphasOn ? r.cornerAlphas[i] : alpha;
        L.quad[i].diffuse = (static_cast<uint32_t>(a) << 24) | tint;
    }
    st.linear = r.filter == 1;
    st.cullAnticlockwise = L.cull;
    // Without a back surface nothing is drawn, yet the call still returns 1.
    if (KVSurface* back = L.display.Back()) DrawTexturedQuad(*back, tex, L.quad, st);
    return 1;
}

int Draw3DImage(int32_t handle, int32_t x, int32_t y, int32_t alpha, int32_t scaleX, int32_t scaleY, int32_t angle,
                int32_t mirror) {
    if (!Has3DDevice()) return 0;
    KVImageRecord* img = Find3D(handle);
    if (!img) return 0;
    // A skipped alpha or a scale below 1 returns 1 as if drawn; only a missing device or image
    // returns 0.
    if (Skipped(alpha) || scaleX < 1 || scaleY < 1) return 1;
    KVLibrary& L = Lib();
    const int64_t w = img->width, h = img->height;
    // The handle offset scales with the image in percent: handleX 16 at scaleX 200 moves the
    // origin 32 pixels left.
    const int64_t x0 = x - int64_t{img->handleX} * scaleX / 100, y0 = y - int64_t{img->handleY} * scaleY / 100;
    KVVertex* q = L.quad;
    // Unscaled and unrotated, the corners are the plain rectangle in strip order top-left,
    // top-right, bottom-left, bottom-right; mirror swaps left and right.
    if (scaleX == 100 && scaleY == 100 && angle == 0) {
        const float l = static_cast<float>(x0), r = static_cast<float>(x0 + w);
        const float t = static_cast<float>(y0), b = static_cast<float>(y0 + h);
        const float left = mirror ? r : l, right = mirror ? l : r;
        q[0].x = left, q[0].y = t;
        q[1].x = right, q[1].y = t;
        q[2].x = left, q[2].y = b;
        q[3].x = right, q[3].y = b;
    } else {
        // Half the scaled size, as scale is in percent: width 64 at 150 gives 64 * 150 / 200 = 48.
        const int64_t hw = w * scaleX / 200, hh = h * scaleY / 200;
        const double cx = static_cast<double>(x0 + hw), cy = static_cast<double>(y0 + hh);
        const double r = 1.41421, rad = 0.0174532925;
        static const int tx[2][4] = {{135, 45, 225, 315}, {315, 225, 45, 135}};
        static const int ty[4] = {135, 45, 225, 315};
        const int m = mirror ? 1 : 0;
        // Each corner sits at a fixed angle from the centre plus the rotation. At angle 0, tx 135
        // gives cos(135°) * 1.41421 ≈ -1 and ty 135 gives sin ≈ +1, so corner 0 lands at the
        // centre minus hw and minus hh, the top-left; the mirrored row swaps the x angles.
        for (int i = 0; i < 4; ++i) {
            const double ax = (static_cast<double>(angle) + tx[m][i]) * rad, ay = (static_cast<double>(angle) + ty[i]) * rad;
            q[i].x = static_cast<float>(cx + std::cos(ax) * static_cast<double>(hw) * r);
            q[i].y = static_cast<float>(cy - std::sin(ay) * static_cast<double>(hh) * r);
        }
    }
    return DrawQuad(*img, alpha);
}

int Draw3DQuad(int32_t handle, const int32_t (&c)[8], int32_t alpha) {
    if (!Has3DDevice()) return 0;
    KVImageRecord* img = Find3D(handle);
    if (!img) return 0;
    if (Skipped(alpha)) return 1;
    KVVertex* q = Lib().quad;
    // Corners come clockwise; the strip takes the bottom-left before the bottom-right.
    const int order[4][2] = {{0, 1}, {2, 3}, {6, 7}, {4, 5}};
    for (int i = 0; i < 4; ++i) {
        q[i].x = static_cast<float>(c[order[i][0]]);
        q[i].y = static_cast<float>(c[order[i][1]]);
    }
    return DrawQuad(*img, alpha);
}

}  // namespace

extern "C" {

int Load3DImageKV(const void* in, int, void*) {
    KVParams p(in);
    const std::string file = p.Str();
    KVLibrary& L = Lib();
    if (!Has3DDevice()) return 0;
    KVDib dib;
    // FreeImage is used when loaded; otherwise the file goes through the built-in bitmap reader.
    if (L.freeImage.Loaded()) {
        if (!L.freeImage.LoadFile(file, dib)) return 0;
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, bytes) || !DecodeBitmapFile(bytes.data(), bytes.size(), dib)) return 0;
    }
    int w = dib.width, h = dib.height;
    // Device limits may enlarge the texture: 300 x 200 becomes 512 x 256 under the power-of-two
    // rule, and 512 x 512 if it must also be square.
    if (L.texturePow2) {
        w = NextPow2(w);
        h = NextPow2(h);
    }
    if (L.textureSquare) w = h = std::max(w, h);
    std::unique_ptr<KVSurface> tex = L.NewTexture(w, h, 0);
    if (!tex) return 0;
    DibToSurface(dib, *tex);
    return L.AddImage(std::move(tex), 0, true, nullptr);
}

int CreateAlphaImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t ch = p.Int(), ah = p.Int();
    KVLibrary& L = Lib();
    // Handles 1 and 2 are refused; both images must exist and match in size, and the alpha image
    // must have the display's depth.
    if (!Has3DDevice() || ch == 1 || ch == 2 || ah == 1 || ah == 2) return 0;
    KVImageRecord* colour = L.images.Find(ch);
    KVImageRecord* alpha = L.images.Find(ah);
    if (!colour || !alpha || !colour->surface || !alpha->surface) return 0;
    const KVSurface& cs = *colour->surface;
    const KVSurface& as = *alpha->surface;
    if (cs.Width() != as.Width() || cs.Height() != as.Height()) return 0;
    if (as.Bpp() != L.display.Depth()) return 0;
    std::unique_ptr<KVSurface> tex = L.NewTexture(cs.Width(), cs.Height(), 1);
    if (!tex) return 0;
    GdiCopy(*tex, 0, 0, cs, 0, 0, cs.Width(), cs.Height());
    // Alpha comes from the alpha image's red channel. In 32 bits byte 2 becomes byte 3; in 16 bits
    // the 5-bit red, low bit cleared, is ORed into the top four bits, so red 31 becomes 30 and
    // adds 0xF0 to the high byte.
    for (int y = 0; y < tex->Height(); ++y) {
        const uint8_t* src = as.Row(y);
        uint8_t* dst = tex->Row(y);
        for (int x = 0; x < tex->Width(); ++x) {
            if (tex->Bpp() == 16) {
                const uint32_t v = static_cast<uint32_t>(src[x * 2] | (src[x * 2 + 1] << 8));
                const uint32_t red = L.format16 == 555 ? (v >> 10) & 31 : (v >> 11) & 31;
                dst[x * 2 + 1] = static_cast<uint8_t>(dst[x * 2 + 1] | (((red & ~1u) << 11) >> 8));
            } else {
                dst[x * 4 + 3] = src[x * 4 + 2];
            }
        }
    }
    const int32_t id = L.AddImage(std::move(tex), 0, true, nullptr);
    // Marks the image as carrying texture alpha, so DrawQuad blends it rather than drawing it
    // opaque.
    if (KVImageRecord* img = L.images.Find(id)) img->record3D->textureAlpha = 1;
    return id;
}

int Draw3DImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t img = p.Int(), x = p.Int(), y = p.Int(), alpha = p.Int(), sx = p.Int(), sy = p.Int(), angle = p.Int(),
                  mirror = p.Int();
    return Draw3DImage(img, x, y, alpha, sx, sy, angle, mirror);
}

int Draw3DImageUL(int image, int x, int y, int alpha, int scaleX, int scaleY, int angle, int mirror) {
    return Draw3DImage(image, x, y, alpha, scaleX, scaleY, angle, mirror);
}

int Draw3DQuadKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t img = p.Int();
    int32_t c[8];
    for (int32_t& v : c) v = p.Int();
    const int32_t alpha = p.Int();
    return Draw3DQuad(img, c, alpha);
}

int Draw3DQuadUL(int image, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int alpha) {
    const int32_t c[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    return Draw3DQuad(image, c, alpha);
}

int AlphaVertexKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), tl = p.Int(), tr = p.Int(), br = p.Int(), bl = p.Int();
    KVImageRecord* img = Find3D(handle);
    if (!img) return 0;
    KVImage3D& r = *img->record3D;
    // Arguments come clockwise from the top-left; the quad wants top-left, top-right, bottom-left,
    // bottom-right. All four at 255 switch corner alphas off, so full-alpha draws can stay opaque.
    const int32_t quadOrder[4] = {tl, tr, bl, br};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        r.cornerAlphas[i] = quadOrder[i];
        any = any || quadOrder[i] != 255;
    }
    r.cornerAlphasOn = any ? 1 : 0;
    return 1;
}

int Tint3DImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
    KVImageRecord* img = Find3D(handle);
    if (!img) return 0;
    // Packs the channels as 0xRRGGBB, e.g. 255, 128, 0 gives 0xFF8000, the low 24 bits under each
    // corner's alpha.
    img->record3D->tint = static_cast<int32_t>((static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                                               static_cast<uint32_t>(b));
    return 1;
}

int Filter3DImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int();
    const uint8_t filter = p.Byte();
    KVImageRecord* img = Find3D(handle);
    if (!img) return 0;
    img->record3D->filter = filter;
    return 1;
}

int Cull3DImagesKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t on = p.Int();
    if (!Has3DDevice()) return 0;
    // Only a value of 1 turns culling on, for every later 3D draw.
    Lib().cull = on == 1;
    return 1;
}

}  // extern "C"
