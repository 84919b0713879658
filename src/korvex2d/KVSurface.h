#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "KVTypes.h"

namespace kv {

using KVPalette = std::array<KVPaletteEntry, 256>;

// Bits per pixel and channel masks; 8-bit surfaces index the display palette.
struct KVPixelFormat {
    int bpp = 32;
    uint32_t rmask = 0, gmask = 0, bmask = 0, amask = 0;

    static KVPixelFormat ForDepth(int depth);
    bool operator==(const KVPixelFormat&) const = default;
};

// A software surface: rows of pixels in memory, little-endian, rows padded to 4 bytes.
class KVSurface {
public:
    static std::unique_ptr<KVSurface> Create(int width, int height, const KVPixelFormat& format,
                                             const KVPalette* palette, bool texture);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Pitch() const { return pitch_; }
    int Bpp() const { return format_.bpp; }
    int BytesPerPixel() const { return format_.bpp / 8; }
    const KVPixelFormat& Format() const { return format_; }
    const KVPalette* Palette() const { return palette_; }
    bool IsTexture() const { return texture_; }
    KVRect Bounds() const { return {0, 0, width_, height_}; }

    uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    const uint8_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * pitch_; }
    uint8_t* Data() { return pixels_.data(); }
    const uint8_t* Data() const { return pixels_.data(); }
    size_t Size() const { return pixels_.size(); }

    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);

    // The pixel value a GDI write of colour (r, g, b) leaves on this surface.
    uint32_t MatchColor(uint8_t r, uint8_t g, uint8_t b) const;
    // The colour a pixel value shows.
    void PixelToRgb(uint32_t value, uint8_t& r, uint8_t& g, uint8_t& b) const;

    void SetColorKey(bool on, uint32_t key) { hasKey_ = on; key_ = key; }
    bool HasColorKey() const { return hasKey_; }
    uint32_t ColorKey() const { return key_; }

    // Exchanges the pixel memory with another surface of the same shape (page flip).
    void SwapPixels(KVSurface& other) { pixels_.swap(other.pixels_); }

private:
    KVSurface() = default;

    int width_ = 0, height_ = 0, pitch_ = 0;
    KVPixelFormat format_;
    const KVPalette* palette_ = nullptr;
    bool texture_ = false;
    bool hasKey_ = false;
    uint32_t key_ = 0;
    std::vector<uint8_t> pixels_;
};

uint8_t NearestPaletteIndex(const KVPalette& palette, uint8_t r, uint8_t g, uint8_t b);

}  // namespace kv
