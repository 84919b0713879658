/*
 * Implements the exported commands that copy a whole image, one animation frame of it, or a
 * rectangle of one surface onto another. Each command reads its arguments in a fixed order from a
 * KVParams block; the UL variants take them directly. It then resolves handles through the
 * library's image table and current target, and builds a destination and a source rectangle of
 * equal size. ClipPair brings the pair onto the display together before Copy moves the pixels.
 * Negative codes and DDERR_INVALIDRECT tell which check refused the input.
 */
#include <cstdint>

#include "KVBlit.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

// A rectangle from 64-bit corners, or an empty one when it leaves the 32-bit range.
bool MakeRect(int64_t l, int64_t t, int64_t r, int64_t b, KVRect& out) {
    // Only left and top are tested against the low bound, and right and bottom against the high
    // one. For example, l = INT32_MAX - 10 with a width of 20 gives r = INT32_MAX + 10, so the
    // rectangle is refused.
    if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || b > INT32_MAX) return false;
    out = KVRect{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r), static_cast<int32_t>(b)};
    return true;
}

// Copies src rectangle s to dst rectangle d (equal sizes, d already on screen): the
// blitter between plain surfaces, a device-context copy when a texture is involved.
int32_t Copy(KVSurface& dst, const KVRect& d, const KVSurface& src, const KVRect& s, bool keyed) {
    // The texture path reports 1 whatever GdiCopy did, while the blitter's own result is passed
    // through.
    if (dst.IsTexture() || src.IsTexture()) {
        GdiCopy(dst, d.left, d.top, src, s.left, s.top, d.Width(), d.Height());
        return 1;
    }
    return Blit(dst, d, src, s, keyed);
}

int32_t DrawImage(int32_t handle, int32_t x, int32_t y, int32_t frame, bool useKey) {
    KVLibrary& L = Lib();
    KVImageRecord* img = L.images.Find(handle);
    if (!img || !img->surface) return 0;
    KVSurface* target = L.Target();
    if (!target) return 0;
    // The values are widened to 64 bits so that dx + fw and the edge tests below cannot overflow.
    const int64_t fw = img->frameWidth, fh = img->frameHeight;
    const int64_t sw = L.display.Width(), sh = L.display.Height();
    // The image's handle point is subtracted, so that (x, y) is where the handle lands. For
    // example, x = 100 with handleX = 16 gives dx = 84.
    const int64_t dx = static_cast<int64_t>(x) - img->handleX, dy = static_cast<int64_t>(y) - img->handleY;
    // Frames wholly off-screen return -10 (left), -11 (right), -12 (above) or -13 (below). For
    // example, fw = 32 with dx = -32 ends at column 0 and gets -10.
    if (dx <= -fw) return -10;
    if (dx >= sw) return -11;
    if (dy <= -fh) return -12;
    if (dy >= sh) return -13;

    int64_t cx = 0, cy = 0;
    if (img->animated) {
        // Checked before framesPerRow is used as a divisor below.
        if (img->framesPerRow <= 0) return DDERR_INVALIDRECT;
        // Frames lie in rows on the image. With firstFrame 0, framesPerRow 4, frame 6, fw 32 and
        // fh 16, the source corner is (64, 16). A frame below firstFrame gives a negative n, and %
        // and / truncate toward zero.
        const int64_t n = static_cast<int64_t>(frame) - img->firstFrame;
        cx = (n % img->framesPerRow) * fw;
        cy = (n / img->framesPerRow) * fh;
    }
    // Built without MakeRect; the edge tests above keep dx in (-fw, sw) and dy in (-fh, sh).
    KVRect d{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + fw),
             static_cast<int32_t>(dy + fh)};
    KVRect s;
    if (!MakeRect(cx, cy, cx + fw, cy + fh, s)) return DDERR_INVALIDRECT;
    // ClipPair must put d on the display, as Copy expects, with s kept matching. Here a refusal
    // gives DDERR_INVALIDRECT, where the rectangle commands return 0.
    if (!ClipPair(d, s, KVRect{0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)})) return DDERR_INVALIDRECT;
    // The colour key applies only when the caller asks for it and the image is masked.
    return Copy(*target, d, *img->surface, s, useKey && img->masked);
}

}  // namespace

extern "C" {

// Reads image, x, y and frame in that order and draws with the key. DrawBlockKV below is the same
// without the key.
int DrawImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t image = p.Int(), x = p.Int(), y = p.Int(), frame = p.Int();
    return DrawImage(image, x, y, frame, true);
}

int DrawBlockKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t image = p.Int(), x = p.Int(), y = p.Int(), frame = p.Int();
    return DrawImage(image, x, y, frame, false);
}

// Take the same four values as direct arguments instead of a parameter block.
int DrawImageUL(int image, int x, int y, int frame) { return DrawImage(image, x, y, frame, true); }

int DrawBlockUL(int image, int x, int y, int frame) { return DrawImage(image, x, y, frame, false); }

int DrawImageRectKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int();
    const int64_t x = p.Int(), y = p.Int(), rx = p.Int(), ry = p.Int(), rw = p.Int(), rh = p.Int();
    // Buffer handles 1 and 2 return 0 before the lookup, which would otherwise report -1 for them.
    if (handle == 1 || handle == 2) return 0;
    KVLibrary& L = Lib();
    KVImageRecord* img = L.images.Find(handle);
    if (!img || !img->surface) return -1;
    KVSurface* target = L.Target();
    if (!target) return 0;
    KVRect d, s;
    // One width and height serve both rectangles: d starts at (x, y) and s at (rx, ry) within the
    // image.
    if (!MakeRect(x, y, x + rw, y + rh, d) || !MakeRect(rx, ry, rx + rw, ry + rh, s)) return 0;
    if (!ClipPair(d, s, KVRect{0, 0, L.display.Width(), L.display.Height()})) return 0;
    return Copy(*target, d, *img->surface, s, img->masked);
}

// The argument order is source corner, size, destination corner, then the source and destination
// handles.
int CopyRectKV(const void* in, int, void*) {
    KVParams p(in);
    const int64_t sx = p.Int(), sy = p.Int(), w = p.Int(), h = p.Int(), dx = p.Int(), dy = p.Int();
    const int32_t srcHandle = p.Int(), dstHandle = p.Int();
    KVLibrary& L = Lib();
    // -1 names the current target; 0 or a handle naming nothing is a null buffer.
    auto resolve = [&L](int32_t handle, bool& known) -> KVSurface* {
        // -1 counts as known only while the library is open, even if a target surface exists.
        if (handle == -1) {
            known = L.open;
            return L.Target();
        }
        // A known handle can still yield a null surface, such as a freed image. That case gives -2
        // or -4 rather than -1 or -3.
        known = handle == 1 || handle == 2 || L.images.Find(handle) != nullptr;
        return L.SurfaceOf(handle);
    };
    bool srcKnown, dstKnown;
    KVSurface* src = resolve(srcHandle, srcKnown);
    // The source is resolved and checked completely before the destination is looked at.
    if (!srcKnown) return -1;
    if (!src) return -2;
    KVSurface* dst = resolve(dstHandle, dstKnown);
    if (!dstKnown) return -3;
    if (!dst) return -4;
    KVRect d, s;
    if (!MakeRect(dx, dy, dx + w, dy + h, d) || !MakeRect(sx, sy, sx + w, sy + h, s)) return 0;
    // The clip bound is the display size, whichever surface is the destination.
    if (!ClipPair(d, s, KVRect{0, 0, L.display.Width(), L.display.Height()})) return 0;
    return Copy(*dst, d, *src, s, false);
}

}  // extern "C"
