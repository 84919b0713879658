/*
 * Exported entry points that open and close the graphics mode, flip the buffers, choose the
 * drawing buffer and clear it, all acting on the single library state returned by Lib(). Each one
 * reads its arguments in order through KVParams. The flip and buffer calls do nothing until
 * GraphicsKV has opened the display.
 */
#include <cstdint>
#include <string>

#include "KVBlit.h"
#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

constexpr int kVersion = 155;

// Returns the library to its closed state; released receives the count FreeAllImages reports,
// which EndGraphicsKV returns.
void EndGraphics(KVLibrary& L, int& released) {
    released = L.FreeAllImages();
    L.display.Close();
    L.freeImage.Unload();
    L.open = false;
    L.bufferKind = 1;
    L.currentImage = 0;
    L.format16 = 0;
    L.clearColor = 0;
    L.has3D = false;
    L.pen.reset();
    L.brush.reset();
    L.font.reset();
    ReleaseFontLookup();
    L.mouse.Release();
}

}  // namespace

extern "C" {

int loadDLL(void) { return 1; }

int GetVersionKV(const void*, int, void*) { return kVersion; }

int GraphicsKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t width = p.Int(), height = p.Int(), depth = p.Int();
    const std::string title = p.Str();
    const std::string palette = p.Str();
    KVLibrary& L = Lib();
    int released;
    // Opening again first ends the current mode. A failed open also ends it, so the library is
    // left closed and the display's code is returned.
    if (L.open) EndGraphics(L, released);
    const int code = L.display.Open(width, height, depth, title, palette);
    if (code != 1) {
        EndGraphics(L, released);
        return code;
    }
    L.open = true;
    L.MakeBackBufferCurrent();
    L.format16 = depth == 16 ? 565 : 0;
    L.clearColor = 0;
    L.has3D = depth == 16 || depth == 32;
    L.mouseX = width / 2;
    L.mouseY = height / 2;
    L.paletteTable = L.display.Palette();
    L.mouse.Acquire(L.display.Window());
    --L.cursorCount;
    for (int i = 0; i < 4; ++i) L.quad[i] = KVVertex{0, 0, 0x7FFFFFFF};
    L.cull = false;
    return 1;
}

int EndGraphicsKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    if (!L.open) return 0;
    int released = 0;
    EndGraphics(L, released);
    return released;
}

int FlipKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    if (!L.open || !L.display.Flip()) return 0;
    // Unless the pointer has been released, every flip pulls it back to (200, 200) and records
    // that as the cursor position.
    if (!L.windowsMouseReleased) {
        L.display.WarpPointer(200, 200);
        L.cursorX = 200;
        L.cursorY = 200;
    }
    return 1;
}

int FrontBufferKV(const void*, int, void*) { return 1; }

int BackBufferKV(const void*, int, void*) { return 2; }

int GraphicsBufferKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    // Returns 1 or 2 for the screen buffers, or the image's handle when an image is the target.
    return L.bufferKind == 3 ? L.currentImage : L.bufferKind;
}

int SetBufferKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t buffer = p.Int();
    KVLibrary& L = Lib();
    if (!L.open) return buffer;
    if (buffer == 1 || buffer == 2) {
        L.bufferKind = buffer;
        L.currentImage = 0;
    } else if (KVImageRecord* img = L.images.Find(buffer); img && img->surface) {
        L.bufferKind = 3;
        L.currentImage = buffer;
    }
    return buffer;
}

int ClsKV(const void* in, int, void*) {
    KVParams p(in);
    const int64_t x = p.Int(), y = p.Int(), w = p.Int(), h = p.Int();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t || t->IsTexture()) return 0;
    int32_t r;
    // A width or height of -1 clears the whole target. The result is 1 on success, otherwise the
    // fill's error code.
    if (w != -1 && h != -1) {
        const int64_t right = x + w, bottom = y + h;
        KVRect rect;
        if (right <= INT32_MAX && bottom <= INT32_MAX)
            rect = KVRect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(right),
                          static_cast<int32_t>(bottom)};
        r = ColorFill(*t, &rect, L.clearColor);
    } else {
        r = ColorFill(*t, nullptr, L.clearColor);
    }
    return r == DD_OK ? 1 : r;
}

int ClsColorKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t r = p.Int(), g = p.Int(), b = p.Int();
    KVLibrary& L = Lib();
    KVSurface* t = L.Target();
    if (!t) return 0;
    // The clear colour is stored as the target's own pixel value for that RGB, and that value is
    // returned.
    L.clearColor = t->MatchColor(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    return static_cast<int>(L.clearColor);
}

}  // extern "C"
