// The 2D library's Windows bitmap reader on arbitrary file bytes, and the decoded
// bitmap written into a surface as an image load does.
#include <cstddef>
#include <cstdint>

#include "KVBitmapReader.h"
#include "KVLibrary.h"
#include "KVSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kv::KVDib dib;
    if (!kv::DecodeBitmapFile(data, size, dib)) return 0;
    if (dib.pixels.size() != static_cast<size_t>(dib.width) * dib.height) __builtin_trap();
    static kv::KVPalette palette{};
    static const int kDepths[4] = {8, 16, 24, 32};
    const int depth = kDepths[size ? data[size - 1] % 4 : 3];
    auto surface = kv::KVSurface::Create(dib.width, dib.height, kv::KVPixelFormat::ForDepth(depth),
                                         &palette, false);
    if (surface && dib.width * static_cast<int64_t>(dib.height) <= (1 << 20)) kv::DibToSurface(dib, *surface);
    return 0;
}
