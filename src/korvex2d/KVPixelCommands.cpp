/*
 * Exported pixel and palette commands. ReadPixelKV and WritePixelKV work on the current drawing
 * target from Target and refuse points through CheckPoint, while the Fast variants name a buffer
 * or image by handle, skip 3D images and clip instead of refusing. Colours are written through
 * PutColor, which packs 16-bit values according to the library's format16 setting. The palette
 * commands edit paletteTable, and SetPaletteKV copies a range of it to the display's palette on an
 * 8-bit display.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "KVBitmapWriter.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

uint16_t Pack16(int format, int32_t r, int32_t g, int32_t b) {
    const uint32_t R = static_cast<uint32_t>(r & 0xFF), G = static_cast<uint32_t>(g & 0xFF), B = static_cast<uint32_t>(b & 0xFF);
    // Each channel keeps its top 5 bits (6 for green in 565): 555 of (255, 128, 0) is 31<<10 |
    // 16<<5 = 32256, and 565 of white is 65535.
    if (format == 555) return static_cast<uint16_t>(((R / 8) * 32 + G / 8) * 32 + B / 8);
    if (format == 565) return static_cast<uint16_t>(((R / 8) * 64 + G / 4) * 32 + B / 8);
    // Any other format writes black.
    return 0;
}

// Writes the colour's bytes at p for a surface of bpp bits; the fourth byte at 32 bits is given.
void PutColor(uint8_t* p, int bpp, int format16, int32_t r, int32_t g, int32_t b, uint8_t fourth) {
    switch (bpp) {
    // At 8 bits the red value is written as the palette index.
    case 8: p[0] = static_cast<uint8_t>(r); break;
    case 16: {
        const uint16_t v = Pack16(format16, r, g, b);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    }
    // 24- and 32-bit pixels are stored blue, green, red.
    default:
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        if (bpp == 32) p[3] = fourth;
        break;
    }
}

// 0 for a point of the current target, else the code both pixel commands
// give: against the screen for the buffers, against the image for images.
int CheckPoint(const KVLibrary& L, const KVSurface& t, int32_t x, int32_t y) {
    if (L.bufferKind != 3) {
        // The buffers are checked against the display's size rather than the surface's.
        if (x < 0 || x >= L.display.Width()) return -1;
        if (y < 0 || y >= L.display.Height()) return -2;
        return 0;
    }
    // Points on texture images are refused outright.
    if (t.IsTexture()) return -3;
    if (x < 0 || x >= t.Width()) return -4;
    if (y < 0 || y >= t.Height()) return -5;
    return 0;
}

}  // namespace

extern "C" {

int ReadPixelKV(const void* in, int, void* out) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t) return -6;
    if (const int refused = CheckPoint(L, *t, x, y)) return refused;
    // The pixel's raw bytes are copied; the result is the bit depth, which tells the caller how
    // many bytes were written.
    if (out) std::memcpy(out, t->Row(y) + static_cast<size_t>(x) * t->BytesPerPixel(), t->BytesPerPixel());
    return t->Bpp();
}

int ReadPixelFastKV(const void* in, int, void* out) {
    KVParams p(in);
    const int32_t handle = p.Int(), x = p.Int(), y = p.Int(), width = p.Int(), rows = p.Int();
    KVLibrary& L = Lib();
    KVSurface* s;
    if (handle == 1 || handle == 2) {
        // The whole-surface read (x = -1) is refused for the buffers.
        if (x == -1) return -3;
        s = L.SurfaceOf(handle);
        if (!s) return -4;
    } else {
        KVImageRecord* img = L.images.Find(handle);
        if (!img) return -1;
        if (!img->surface) return -2;
        // 3D images return 0 without writing any output.
        if (img->is3D) return 0;
        s = img->surface.get();
    }
    auto* o = static_cast<uint8_t*>(out);
    if (x == -1) {
        if (o) std::memcpy(o, s->Data(), s->Size());
        // The surface's bytes go out as stored, and the pitch is returned so the caller can find
        // the rows.
        return s->Pitch();
    }
    const int bpx = s->BytesPerPixel();
    // The output holds width * bytes-per-pixel per row, with rows counted from y, and bytes for
    // pixels outside the surface are left untouched: x = -2 and width 4 at 4 bytes per pixel on a
    // 10-wide surface copies columns 0 and 1 to offset 8 of each row.
    const int64_t rowBytes = static_cast<int64_t>(width) * bpx;
    // Only the part of the rectangle inside the surface is read.
    const int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(static_cast<int64_t>(x) + width, s->Width());
    const int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(static_cast<int64_t>(y) + rows, s->Height());
    if (o && c0 < c1)
        for (int64_t r = r0; r < r1; ++r)
            std::memcpy(o + (r - y) * rowBytes + (c0 - x) * bpx, s->Row(static_cast<int>(r)) + c0 * bpx,
                        static_cast<size_t>((c1 - c0) * bpx));
    // The row size is returned even when nothing was copied.
    return static_cast<int32_t>(rowBytes);
}

int WritePixelKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t) return -7;
    if (const int refused = CheckPoint(L, *t, x, y)) return refused;
    PutColor(t->Row(y) + static_cast<size_t>(x) * t->BytesPerPixel(), t->Bpp(), L.format16, r, g, b, 255);
    return 0;
}

int WritePixelFastKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t handle = p.Int(), count = p.Int();
    // Three words after the count are read and ignored, so the point list starts after them.
    p.Int();
    p.Int();
    p.Int();
    KVLibrary& L = Lib();
    KVSurface* s;
    if (handle == 1 || handle == 2) {
        s = L.SurfaceOf(handle);
        if (!s) return -3;
    } else {
        KVImageRecord* img = L.images.Find(handle);
        if (!img) return -1;
        if (!img->surface) return -2;
        if (img->is3D) return 0;
        s = img->surface.get();
    }
    const int bpp = s->Bpp(), bpx = s->BytesPerPixel();
    const int64_t w = s->Width(), h = s->Height();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = p.Int(), y = p.Int(), r = p.Int(), g = p.Int(), b = p.Int();
        // Points off the surface are left out.
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        // At 32 bits the fourth byte takes the point's red value, where WritePixelKV writes 255.
        PutColor(s->Row(y) + static_cast<size_t>(x) * bpx, bpp, L.format16, r, g, b, static_cast<uint8_t>(r));
    }
    return 1;
}

int ColorMatchKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t r = p.Int(), g = p.Int(), b = p.Int();
    KVSurface* back = Lib().open ? Lib().display.Back() : nullptr;
    // Without an open display there is no format to match and the result is 0.
    if (!back) return 0;
    return static_cast<int>(back->MatchColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)));
}

int Get16BitFormatKV(const void*, int, void*) { return Lib().open ? Lib().format16 : 0; }

int ReadPaletteKV(const void* in, int, void* out) {
    KVParams p(in);
    const uint8_t index = p.Byte();
    // The index is a single byte, so it reaches entries 0 to 255; the display palette is untouched
    // until SetPaletteKV.
    const KVPaletteEntry& e = Lib().paletteTable[index];
    if (auto* o = static_cast<uint8_t*>(out)) {
        o[0] = e.r;
        o[1] = e.g;
        o[2] = e.b;
    }
    return 0;
}

int WritePaletteKV(const void* in, int, void*) {
    KVParams p(in);
    const uint8_t index = p.Byte(), r = p.Byte(), g = p.Byte(), b = p.Byte();
    KVPaletteEntry& e = Lib().paletteTable[index];
    e.r = r;
    e.g = g;
    e.b = b;
    return 0;
}

int SetPaletteKV(const void* in, int, void*) {
    KVParams p(in);
    const int first = p.Byte(), count = p.Byte();
    KVLibrary& L = Lib();
    // Closed libraries and displays that are not 8-bit change nothing, and the result is 1 either
    // way.
    if (!L.open || L.display.Depth() != 8) return 1;
    // Entries past the table's end are not handed over.
    for (int i = first; i < first + count && i < 256; ++i) {
        L.display.Palette()[i] = L.paletteTable[i];
        // The flags of each copied entry are cleared.
        L.display.Palette()[i].flags = 0;
    }
    return 1;
}

int SaveBufferKV(const void* in, int, void*) {
    // A missing block returns 0 here rather than reaching KVParams, which would give an empty file
    // name.
    if (!in) return 0;
    KVParams p(in);
    const std::string file = p.Str();
    KVSurface* t = Lib().Target();
    if (!t) return 0;
    // The current drawing target is saved, whichever buffer or image it is.
    return SaveSurfaceBitmap(*t, file);
}

}  // extern "C"
