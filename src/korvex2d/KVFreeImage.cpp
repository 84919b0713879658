/*
 * Binds the FreeImage shared library at run time and decodes image files through it into a KVDib.
 * Load opens the library once and resolves seven entry points. If any is missing, it closes the
 * library again, so module_ is set only when every pointer was found. LoadFile needs a prior
 * successful Load, and Unload clears module_ so that LoadFile refuses afterwards.
 */
#include "KVFreeImage.h"

#include <dlfcn.h>

#include <cstdint>

namespace kv {

namespace {

template <typename T>
bool Take(void* module, const char* name, T& fn) {
    // dlsym gives null for a missing symbol, which fails the whole Load.
    fn = reinterpret_cast<T>(dlsym(module, name));
    return fn != nullptr;
}

}  // namespace

bool KVFreeImage::Load() {
    // Repeated calls keep the handle already held.
    if (module_) return true;
    // RTLD_NOW resolves the library's references at open, so such a failure surfaces here.
    // RTLD_LOCAL keeps its symbols out of the global scope.
    void* m = dlopen("libfreeimage.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!m) return false;
    if (!Take(m, "FreeImage_GetFIFFromFilename", getFif_) || !Take(m, "FreeImage_Load", load_) ||
        !Take(m, "FreeImage_GetWidth", getWidth_) || !Take(m, "FreeImage_GetHeight", getHeight_) ||
        !Take(m, "FreeImage_GetBits", getBits_) || !Take(m, "FreeImage_GetInfo", getInfo_) ||
        !Take(m, "FreeImage_Unload", unload_)) {
        dlclose(m);
        return false;
    }
    module_ = m;
    return true;
}

void KVFreeImage::Unload() {
    if (module_) dlclose(module_);
    module_ = nullptr;
}

bool KVFreeImage::LoadFile(const std::string& path, KVDib& out) {
    if (!module_) return false;
    const int fif = getFif_(path.c_str());
    // A negative format means the library recognises no format for this file name.
    if (fif < 0) return false;
    void* bitmap = load_(fif, path.c_str(), 0);
    if (!bitmap) return false;
    const unsigned w = getWidth_(bitmap), h = getHeight_(bitmap);
    const auto* info = static_cast<const uint8_t*>(getInfo_(bitmap));
    const uint8_t* bits = getBits_(bitmap);
    bool ok = false;
    // Sides are capped at 32768, which bounds pitch * h for DecodeDib.
    if (info && bits && w > 0 && h > 0 && w <= 32768 && h <= 32768) {
        // The library keeps its header, masks and colour table together, and its
        // rows padded to four bytes like any device-independent bitmap.
        const uint16_t bpp = static_cast<uint16_t>(info[14] | (info[15] << 8));
        // Rows are padded to whole 32-bit words. For example, w = 3 at 24 bpp is 72 bits, rounded
        // up to 3 words, so 12 bytes.
        const size_t pitch = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
        ok = DecodeDib(info, 40 + 16 + 256 * 4, bits, pitch * h, out);
    }
    // Runs on every path after a successful load, once DecodeDib has finished reading from bits.
    unload_(bitmap);
    return ok;
}

}  // namespace kv
