/*
 * Exported commands that rotate, resize or mirror a library image in place, and that test two
 * placed images for overlap or pixel collision. Each command reads its arguments from the packed
 * parameter block and looks the handle up in the shared image library. The transforms build a new
 * image surface and hand it to ReplaceSurface only when the copy succeeded, so a failure leaves
 * the image as it was. The collision test places each frame by its handle offset, clips both
 * frames to their intersection and to their surfaces, and compares pixels against each image's
 * mask colour.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KVBlit.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);

struct FrameRect {
    int64_t left, top, right, bottom;
};

// The frame's on-screen rectangle when drawn at (x, y); the handle offset shifts it left and up.
FrameRect FrameAt(const KVImageRecord& img, int32_t x, int32_t y) {
    const int64_t l = static_cast<int64_t>(x) - img.handleX, t = static_cast<int64_t>(y) - img.handleY;
    return {l, t, l + img.frameWidth, t + img.frameHeight};
}

bool Overlaps(const FrameRect& a, const FrameRect& b) {
    // Rectangles are half-open, so frames that only share an edge do not overlap.
    return b.left < a.right && b.right > a.left && b.top < a.bottom && b.bottom > a.top;
}

// Example: framesPerRow 4, 32x16 frames, firstFrame 0 and frame 6 give n = 6, cx = 2*32 = 64, cy =
// 1*16 = 16. Images that are not animated use the cell at (0, 0).
void CellOrigin(const KVImageRecord& img, int32_t frame, int64_t& cx, int64_t& cy) {
    cx = cy = 0;
    if (!img.animated || img.framesPerRow <= 0) return;
    const int64_t n = static_cast<int64_t>(frame) - img.firstFrame;
    cx = (n % img.framesPerRow) * img.frameWidth;
    cy = (n / img.framesPerRow) * img.frameHeight;
}

}  // namespace

extern "C" {

// Returns 0 for a missing, 3D or animated image, -2 without a surface, -1 when the new surface
// cannot be made, otherwise the number of clockwise quarter turns applied.
int RotateImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), angle = p.Int();
    KVLibrary& L = Lib();
    KVImageRecord* img = L.images.Find(handle);
    if (!img || img->is3D || img->animated) return 0;
    if (!img->surface) return -2;
    // The angle is truncated toward zero in steps of 90: 135 gives 1, and -90 gives -1, which is
    // wrapped to 3.
    int q = (angle / 90) % 4;
    if (q < 0) q += 4;
    const KVSurface& src = *img->surface;
    const int w = src.Width(), h = src.Height(), bpx = src.BytesPerPixel();
    // Odd quarter turns swap width and height.
    std::unique_ptr<KVSurface> dst = (q & 1) ? L.NewImageSurface(h, w, false) : L.NewImageSurface(w, h, false);
    if (!dst) return -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(y);
        if (q == 0) {
            std::memcpy(dst->Row(y), s, static_cast<size_t>(w) * bpx);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            int tx, ty;
            switch (q) {
            // Clockwise: the top-left source pixel lands at the top-right of the destination.
            case 1: tx = h - 1 - y; ty = x; break;
            case 2: tx = w - 1 - x; ty = h - 1 - y; break;
            // Three quarter turns, counter-clockwise: the top-left pixel lands at the bottom-left.
            default: tx = y; ty = w - 1 - x; break;
            }
            std::memcpy(dst->Row(ty) + static_cast<size_t>(tx) * bpx, s + static_cast<size_t>(x) * bpx, bpx);
        }
    }
    L.ReplaceSurface(*img, std::move(dst));
    return q;
}

int ResizeImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), w = p.Int(), h = p.Int();
    // Handles 1 and 2 are refused with 0 before any lookup.
    if (handle == 1 || handle == 2) return 0;
    KVLibrary& L = Lib();
    KVImageRecord* img = L.images.Find(handle);
    if (!img || !img->surface) return -1;
    if (img->is3D) return -3;
    if (img->animated) return -4;
    std::unique_ptr<KVSurface> dst = L.NewImageSurface(w, h, false);
    // A failed allocation also answers -3, the same code as a 3D image.
    if (!dst) return -3;
    const int32_t r = StretchBlit(*dst, dst->Bounds(), *img->surface, img->surface->Bounds());
    // A blitter error is passed back to the caller, and the image keeps its old surface.
    if (r != DD_OK) return r;
    L.ReplaceSurface(*img, std::move(dst));
    return 1;
}

int FlipImageKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), mode = p.Int();
    KVLibrary& L = Lib();
    KVImageRecord* img = L.images.Find(handle);
    if (!img || !img->surface || img->is3D) return 0;
    std::unique_ptr<KVSurface> dst = L.NewImageSurface(img->surface->Width(), img->surface->Height(), false);
    if (!dst) return kOutOfMemory;
    // Mode 0 sets only the first flag, 1 only the second and 2 both; any other mode sets neither
    // and gives a plain copy.
    const int32_t r = MirrorBlit(*dst, *img->surface, mode == 0 || mode == 2, mode == 1 || mode == 2);
    if (r != DD_OK) return r;
    L.ReplaceSurface(*img, std::move(dst));
    return 1;
}

// Compares frame rectangles only, so images without surfaces can still be tested; -1 and -2 tell
// which handle was not found.
int ImagesOverlapKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t ha = p.Int(), xa = p.Int(), ya = p.Int(), hb = p.Int(), xb = p.Int(), yb = p.Int();
    if (ha == 1 || ha == 2 || hb == 1 || hb == 2) return 0;
    KVLibrary& L = Lib();
    KVImageRecord* a = L.images.Find(ha);
    if (!a) return -1;
    KVImageRecord* b = L.images.Find(hb);
    if (!b) return -2;
    return Overlaps(FrameAt(*a, xa, ya), FrameAt(*b, xb, yb)) ? 1 : 0;
}

int ImagesCollideKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t ha = p.Int(), xa = p.Int(), ya = p.Int(), fa = p.Int();
    const int32_t hb = p.Int(), xb = p.Int(), yb = p.Int(), fb = p.Int();
    if (ha == 1 || ha == 2 || hb == 1 || hb == 2) return 0;
    KVLibrary& L = Lib();
    KVImageRecord* a = L.images.Find(ha);
    if (!a) return -1;
    KVImageRecord* b = L.images.Find(hb);
    if (!b) return -2;
    const FrameRect ra = FrameAt(*a, xa, ya), rb = FrameAt(*b, xb, yb);
    // The cheap rectangle test runs first, and surfaces are required only when the rectangles
    // meet.
    if (!Overlaps(ra, rb)) return 0;
    if (!a->surface) return -3;
    if (!b->surface) return -4;
    const int64_t left = std::max(ra.left, rb.left), top = std::max(ra.top, rb.top);
    const int64_t right = std::min(ra.right, rb.right), bottom = std::min(ra.bottom, rb.bottom);
    int64_t cax, cay, cbx, cby;
    CellOrigin(*a, fa, cax, cay);
    CellOrigin(*b, fb, cbx, cby);
    // The offset of the intersection's top-left inside each surface, including the animation cell.
    const int64_t oax = left - ra.left + cax, oay = top - ra.top + cay;
    const int64_t obx = left - rb.left + cbx, oby = top - rb.top + cby;
    const KVSurface& sa = *a->surface;
    const KVSurface& sb = *b->surface;
    // Example: depth 16 gives 0xFFFF; 32 or more takes all bits, which also avoids a 32-bit shift.
    const uint32_t depthMask = L.display.Depth() >= 32 ? 0xFFFFFFFFu : (1u << L.display.Depth()) - 1u;
    const uint32_t maskA = a->maskColor & depthMask, maskB = b->maskColor & depthMask;
    // Pixels of a frame that lie outside its surface take part in nothing.
    const int64_t x0 = std::max<int64_t>({0, -oax, -obx});
    const int64_t y0 = std::max<int64_t>({0, -oay, -oby});
    // Example: oax = -3 makes x0 = 3, and a surface narrower than the intersection lowers x1, so
    // every pixel read lies inside both surfaces.
    const int64_t x1 = std::min<int64_t>({right - left, sa.Width() - oax, sb.Width() - obx});
    const int64_t y1 = std::min<int64_t>({bottom - top, sa.Height() - oay, sb.Height() - oby});
    for (int64_t j = y0; j < y1; ++j)
        for (int64_t i = x0; i < x1; ++i) {
            const uint32_t pa = sa.GetPixel(static_cast<int>(oax + i), static_cast<int>(oay + j)) & depthMask;
            const uint32_t pb = sb.GetPixel(static_cast<int>(obx + i), static_cast<int>(oby + j)) & depthMask;
            // A pixel equal to its image's mask colour is transparent; the first pair where both
            // pixels are opaque counts as a collision.
            if (pa != maskA && pb != maskB) return 1;
        }
    return 0;
}

}  // extern "C"
