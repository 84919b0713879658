/*
 * Implements the software surface. Create checks the size and depth, pads each row to a multiple
 * of four bytes and zero-fills a single byte buffer. GetPixel and SetPixel address a pixel at
 * Row(y) plus x times the byte width. MatchColor and PixelToRgb convert between 8-bit RGB and
 * pixel values: 16/24/32-bit formats go through the channel masks, and 8-bit formats go through
 * the borrowed palette. The mask helpers work out each channel's offset and width from its mask,
 * so any contiguous mask layout works.
 */
#include "KVSurface.h"

#include <cstring>
#include <new>

namespace kv {

namespace {

// Limits that Create enforces: each side is at most 32768 pixels and the whole buffer is at most 1
// << 30 bytes.
constexpr int kMaxSide = 32768;
constexpr size_t kMaxBytes = size_t{1} << 30;

// Counts the trailing zero bits, which gives the channel's bit offset; 0x07E0 gives 5. A zero mask
// returns 0 instead of looping forever.
int MaskShift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the run of ones starting at the lowest set bit; 0xF800 shifts down to 0x1F and gives 5.
int MaskBits(uint32_t mask) {
    mask >>= MaskShift(mask);
    int n = 0;
    while (mask & 1u) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Keeps the top bits of an 8-bit channel for narrow masks, or shifts it left for wide ones, then
// moves it into place. With 0x07E0, c = 200 gives 200 >> 2 = 50, then 50 << 5 = 0x640.
uint32_t PackChannel(uint8_t c, uint32_t mask) {
    if (!mask) return 0;
    int bits = MaskBits(mask);
    uint32_t v = bits >= 8 ? static_cast<uint32_t>(c) << (bits - 8) : static_cast<uint32_t>(c) >> (8 - bits);
    return (v << MaskShift(mask)) & mask;
}

uint8_t UnpackChannel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int bits = MaskBits(mask);
    uint32_t v = (value & mask) >> MaskShift(mask);
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    // Replicate the high bits so that full channels stay full (31 -> 255).
    uint32_t out = 0;
    // For a 5-bit channel the loop runs twice, so v = 31 becomes 0x3FF and total is 10. Shifting
    // right by 2 then gives 255, and v = 16 gives 0x210 >> 2 = 132.
    for (int filled = 0; filled < 8; filled += bits) out = (out << bits) | v;
    int total = ((8 + bits - 1) / bits) * bits;
    return static_cast<uint8_t>(out >> (total - 8));
}

}  // namespace

// Other depths, including 8, keep zero masks; 8-bit colours go through the palette instead.
KVPixelFormat KVPixelFormat::ForDepth(int depth) {
    KVPixelFormat f;
    f.bpp = depth;
    switch (depth) {
    case 16: f.rmask = 0xF800; f.gmask = 0x07E0; f.bmask = 0x001F; break;
    case 24:
    case 32: f.rmask = 0xFF0000; f.gmask = 0xFF00; f.bmask = 0xFF; break;
    default: break;
    }
    return f;
}

// Every invalid argument and every failed allocation returns null. Only the palette pointer is
// stored, so the palette must outlive the surface.
std::unique_ptr<KVSurface> KVSurface::Create(int width, int height, const KVPixelFormat& format,
                                             const KVPalette* palette, bool texture) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    if (format.bpp != 8 && format.bpp != 16 && format.bpp != 24 && format.bpp != 32) return nullptr;
    if (format.bpp == 8 && !palette) return nullptr;
    // Rows are rounded up to four bytes: width 3 at 24 bpp is 9 bytes, which gives a pitch of 12.
    int pitch = (width * (format.bpp / 8) + 3) & ~3;
    size_t bytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
    if (bytes > kMaxBytes) return nullptr;
    // The nothrow new and the bad_alloc catch both keep allocation failure on the null-return
    // path.
    std::unique_ptr<KVSurface> s(new (std::nothrow) KVSurface());
    if (!s) return nullptr;
    try {
        s->pixels_.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    s->width_ = width;
    s->height_ = height;
    s->pitch_ = pitch;
    s->format_ = format;
    s->palette_ = palette;
    s->texture_ = texture;
    return s;
}

// There is no bounds check, so callers must keep 0 <= x < Width and 0 <= y < Height. 16- and
// 24-bit values are assembled low byte first, and 32-bit values are copied in host order.
uint32_t KVSurface::GetPixel(int x, int y) const {
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel();
    switch (format_.bpp) {
    case 8: return p[0];
    case 16: return static_cast<uint32_t>(p[0] | (p[1] << 8));
    case 24: return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

void KVSurface::SetPixel(int x, int y, uint32_t value) {
    uint8_t* p = Row(y) + static_cast<size_t>(x) * BytesPerPixel();
    switch (format_.bpp) {
    case 8: p[0] = static_cast<uint8_t>(value); break;
    case 16:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        break;
    case 24:
        p[0] = static_cast<uint8_t>(value);
        p[1] = static_cast<uint8_t>(value >> 8);
        p[2] = static_cast<uint8_t>(value >> 16);
        break;
    default: std::memcpy(p, &value, 4); break;
    }
}

// Without a palette, an 8-bit surface yields index 0. The 32-bit case skips the mask because 1u <<
// 32 would be undefined; 16 bpp keeps only the low 16 bits.
uint32_t KVSurface::MatchColor(uint8_t r, uint8_t g, uint8_t b) const {
    if (format_.bpp == 8) return palette_ ? NearestPaletteIndex(*palette_, r, g, b) : 0;
    uint32_t v = PackChannel(r, format_.rmask) | PackChannel(g, format_.gmask) | PackChannel(b, format_.bmask);
    return format_.bpp == 32 ? v : v & ((1u << format_.bpp) - 1u);
}

// 8-bit surfaces must have a palette, because it is dereferenced here; the low byte of the value
// is the index.
void KVSurface::PixelToRgb(uint32_t value, uint8_t& r, uint8_t& g, uint8_t& b) const {
    if (format_.bpp == 8) {
        const KVPaletteEntry& e = (*palette_)[value & 0xFF];
        r = e.r;
        g = e.g;
        b = e.b;
        return;
    }
    r = UnpackChannel(value, format_.rmask);
    g = UnpackChannel(value, format_.gmask);
    b = UnpackChannel(value, format_.bmask);
}

// Searches all 256 entries for the smallest squared RGB distance. Ties keep the lowest index, and
// an exact match stops the search early.
uint8_t NearestPaletteIndex(const KVPalette& palette, uint8_t r, uint8_t g, uint8_t b) {
    int best = 0;
    int bestDist = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace kv
