#include "KVDisplay.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "KVBitmapReader.h"

namespace kv {

namespace {

constexpr int kMaxScreenSide = 16384;

}  // namespace

// The display the environment names: SDL would otherwise fall back to its
// off-screen driver when it cannot reach that display, and show nothing.
void PreferNamedDisplay() {
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    if (drv && *drv) return;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    if (x && *x)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    else if (wl && *wl)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
}

bool HeadlessRequested() {
    const char* h = std::getenv("KORVEX2D_HEADLESS");
    if (h && *h && std::strcmp(h, "0") != 0) return true;
    // Without any display server SDL would fall back to the console's frame buffer.
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    const char* drv = std::getenv("SDL_VIDEODRIVER");
    return !(x && *x) && !(wl && *wl) && !(drv && *drv);
}

int KVDisplay::Open(int width, int height, int depth, const std::string& title, const std::string& paletteFile) {
    Close();
    if (width <= 0 || height <= 0 || width > kMaxScreenSide || height > kMaxScreenSide) return 4;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 4;
    width_ = width;
    height_ = height;
    depth_ = depth;
    palette_ = KVPalette{};

    if (!HeadlessRequested()) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        PreferNamedDisplay();
        // Reaching the display again soon after closing it fails now and then
        // ("x11 not available"); a few tries get through.
        for (int attempt = 0; attempt < 5 && !videoInit_; ++attempt) {
            if (attempt > 0) SDL_Delay(100);
            videoInit_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (videoInit_)
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                       SDL_WINDOW_SHOWN);
        if (!window_) {
            // A display exists but shows nothing of ours: say so rather than draw unseen.
            std::fprintf(stderr, "Korvex2DDll: no window: %s\n", SDL_GetError());
            Close();
            return 3;
        }
        SDL_ShowCursor(SDL_DISABLE);
    }

    const KVPixelFormat format = Format();
    front_ = KVSurface::Create(width, height, format, &palette_, false);
    back_ = KVSurface::Create(width, height, format, &palette_, false);
    if (!front_ || !back_) {
        Close();
        return front_ ? 6 : 5;
    }
    if (depth == 8) {
        // An unreadable palette file leaves the palette black, as before.
        KVPaletteEntry entries[256];
        ReadPaletteFile(paletteFile, entries);
        for (int i = 0; i < 256; ++i) palette_[i] = entries[i];
    }
    Present();
    return 1;
}

void KVDisplay::Close() {
    front_.reset();
    back_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoInit_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // Nothing else of SDL in use in this process: let it release its session-bus link too.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    videoInit_ = false;
    width_ = height_ = depth_ = 0;
}

bool KVDisplay::Flip() {
    if (!front_ || !back_) return false;
    front_->SwapPixels(*back_);
    Present();
    return true;
}

void KVDisplay::WarpPointer(int x, int y) {
    if (window_ && SDL_GetKeyboardFocus() == window_) SDL_WarpMouseInWindow(window_, x, y);
}

void KVDisplay::Present() {
    if (!window_ || !front_) return;
    SDL_PumpEvents();
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    Uint32 fmt;
    switch (depth_) {
    case 8: fmt = SDL_PIXELFORMAT_INDEX8; break;
    case 16: fmt = SDL_PIXELFORMAT_RGB565; break;
    case 24: fmt = SDL_PIXELFORMAT_BGR24; break;
    default: fmt = SDL_PIXELFORMAT_RGB888; break;
    }
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(front_->Data(), width_, height_, depth_, front_->Pitch(), fmt);
    if (!src) return;
    if (depth_ == 8) {
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i) colors[i] = SDL_Color{palette_[i].r, palette_[i].g, palette_[i].b, 255};
        SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
    }
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace kv
