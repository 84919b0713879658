#pragma once
#include <memory>
#include <string>

#include "KVSurface.h"

struct SDL_Window;

namespace kv {

// The screen: a front and a back surface of one format, the 8-bit palette, and an
// SDL2 window showing the front surface when a display exists (memory only when
// none exists or KORVEX2D_HEADLESS=1).
class KVDisplay {
public:
    ~KVDisplay() { Close(); }

    // Returns 1, or the failing step's code.
    int Open(int width, int height, int depth, const std::string& title, const std::string& paletteFile);
    void Close();
    bool IsOpen() const { return front_ != nullptr; }

    bool Flip();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Depth() const { return depth_; }
    KVPixelFormat Format() const { return KVPixelFormat::ForDepth(depth_); }
    KVSurface* Front() { return front_.get(); }
    KVSurface* Back() { return back_.get(); }
    KVPalette& Palette() { return palette_; }
    const KVPalette* PaletteFor8Bit() const { return depth_ == 8 ? &palette_ : nullptr; }
    bool HasWindow() const { return window_ != nullptr; }
    SDL_Window* Window() const { return window_; }
    // Moves the system pointer inside the library's window while it has the focus.
    void WarpPointer(int x, int y);

private:
    void Present();

    int width_ = 0, height_ = 0, depth_ = 0;
    std::unique_ptr<KVSurface> front_, back_;
    KVPalette palette_{};
    SDL_Window* window_ = nullptr;
    bool videoInit_ = false;
};

bool HeadlessRequested();

}  // namespace kv
