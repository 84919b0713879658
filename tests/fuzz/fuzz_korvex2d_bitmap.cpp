// The 2D library's Windows bitmap reader on arbitrary file bytes, and the decoded
// bitmap written into a surface as an image load does.
#include <cstddef>
#include <cstdint>

#include "KVBitmapReader.h"
#include "KVDibConvert.h"
#include "KVSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Run-length bitmaps may declare sizes far beyond their bytes; large ones are
    // legal but only slow the search down.
    if (size >= 26) {
        int64_t w = static_cast<int32_t>(data[18] | data[19] << 8 | data[20] << 16 | static_cast<uint32_t>(data[21]) << 24);
        int64_t h = static_cast<int32_t>(data[22] | data[23] << 8 | data[24] << 16 | static_cast<uint32_t>(data[25]) << 24);
        if (w * (h < 0 ? -h : h) > (int64_t{1} << 20)) return 0;
    }
    kv::KVDib dib;
    if (!kv::DecodeBitmapFile(data, size, dib)) return 0;
    if (dib.pixels.size() != static_cast<size_t>(dib.width) * dib.height) __builtin_trap();
    static kv::KVPalette palette{};
    static const int kDepths[4] = {8, 16, 24, 32};
    const int depth = kDepths[size ? data[size - 1] % 4 : 3];
    auto surface = kv::KVSurface::Create(dib.width, dib.height, kv::KVPixelFormat::ForDepth(depth),
                                         &palette, false);
    if (surface && dib.pixels.size() <= (size_t{1} << 16)) kv::DibToSurface(dib, *surface);
    return 0;
}
