#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

extern "C" {

int ReadPixelKV(const void* in, int, void* out) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t) return -6;
    if (L.bufferKind != 3) {
        if (x < 0 || x >= L.display.Width()) return -1;
        if (y < 0 || y >= L.display.Height()) return -2;
    } else {
        if (t->IsTexture()) return -3;
        if (x < 0 || x >= t->Width()) return -4;
        if (y < 0 || y >= t->Height()) return -5;
    }
    if (out) std::memcpy(out, t->Row(y) + static_cast<size_t>(x) * t->BytesPerPixel(), t->BytesPerPixel());
    return t->Bpp();
}

int ReadPixelFastKV(const void* in, int, void* out) {
    KVParams p(in);
    const int32_t handle = p.Int(), x = p.Int(), y = p.Int(), width = p.Int(), rows = p.Int();
    KVLibrary& L = Lib();
    KVSurface* s;
    if (handle == 1 || handle == 2) {
        if (x == -1) return -3;
        s = L.SurfaceOf(handle);
        if (!s) return -4;
    } else {
        KVImageRecord* img = L.images.Find(handle);
        if (!img) return -1;
        if (!img->surface) return -2;
        if (img->is3D) return 0;
        s = img->surface.get();
    }
    auto* o = static_cast<uint8_t*>(out);
    if (x == -1) {
        if (o) std::memcpy(o, s->Data(), s->Size());
        return s->Pitch();
    }
    const int bpx = s->BytesPerPixel();
    const int64_t rowBytes = static_cast<int64_t>(width) * bpx;
    // Only the part of the rectangle inside the surface is read.
    const int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(static_cast<int64_t>(x) + width, s->Width());
    const int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(static_cast<int64_t>(y) + rows, s->Height());
    if (o && c0 < c1)
        for (int64_t r = r0; r < r1; ++r)
            std::memcpy(o + (r - y) * rowBytes + (c0 - x) * bpx, s->Row(static_cast<int>(r)) + c0 * bpx,
                        static_cast<size_t>((c1 - c0) * bpx));
    return static_cast<int32_t>(rowBytes);
}

}  // extern "C"
