/*
 * Copies, stretches, mirrors and fills rectangles of pixel surfaces. Blit checks that both
 * rectangles lie inside their surfaces, hands differing sizes to StretchBlit and returns
 * mismatched formats as errors. It then copies row by row through CopyRect, which uses SSE2 moves
 * where available and the keyed row routines when a colour key applies. When source and
 * destination are one surface, Blit buffers an overlapping source, and StretchBlit and GdiCopy
 * copy the whole surface first, so reads never see pixels the same call already wrote. GdiCopy
 * clips instead of rejecting, and matches colours pixel by pixel when formats or 8-bit palettes
 * differ.
 */
#include "KVBlit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

// Rectangles are half-open, so two that only share an edge do not overlap.
bool Overlap(const KVRect& a, const KVRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void KeyRow32(uint32_t* d, const uint32_t* s, int n, uint32_t key) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels per step. The compare mask is all ones where the source equals the key,
    // selecting the destination there and the source elsewhere; the scalar loop finishes the
    // remaining 0 to 3 pixels.
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (; i + 4 <= n; i += 4) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i m = _mm_cmpeq_epi32(sv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
    }
#endif
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void KeyRow16(uint16_t* d, const uint16_t* s, int n, uint16_t key) {
    int i = 0;
#if defined(__SSE2__)
    // Eight pixels per step, with the same mask select as the 32-bit row.
    const __m128i k = _mm_set1_epi16(static_cast<short>(key));
    for (; i + 8 <= n; i += 8) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i m = _mm_cmpeq_epi16(sv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
    }
#endif
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void KeyRow8(uint8_t* d, const uint8_t* s, int n, uint8_t key) {
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels per step, with the same mask select.
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    for (; i + 16 <= n; i += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i m = _mm_cmpeq_epi8(sv, k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_or_si128(_mm_and_si128(m, dv), _mm_andnot_si128(m, sv)));
    }
#endif
    for (; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void KeyRow24(uint8_t* d, const uint8_t* s, int n, uint32_t key) {
    for (int i = 0; i < n; ++i, d += 3, s += 3) {
        // Pixels are compared as little-endian 24-bit values; the caller masks the key to its low
        // three bytes to match.
        uint32_t v = static_cast<uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16));
        if (v != key) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

// Rows of a draw are short; an inline copy beats a library call per row.
inline void CopyRow(uint8_t* d, const uint8_t* s, size_t n) {
#if defined(__SSE2__)
    size_t i = 0;
    // Moves 64 bytes per step in four unaligned 16-byte moves, then single 16-byte moves, then
    // memcpy for the last 0 to 15 bytes.
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    for (; i + 16 <= n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    if (i < n) std::memcpy(d + i, s + i, n - i);
#else
    std::memcpy(d, s, n);
#endif
}

// Row copy of a rectangle between two pixel stores of one format.
void CopyRect(uint8_t* d, int dPitch, const uint8_t* s, int sPitch, int w, int h, int bpp, bool useKey,
              uint32_t key) {
    // Handles only whole-byte formats at bpp/8 bytes per pixel; e.g. 100 pixels at 24 bits copy
    // 300 bytes a row.
    const size_t rowBytes = static_cast<size_t>(w) * (bpp / 8);
    for (int y = 0; y < h; ++y, d += dPitch, s += sPitch) {
#if defined(__SSE2__)
        // Destination rows lie a screen pitch apart, out of the prefetchers' sight.
        if (y + 4 < h)
            for (size_t off = 0; off < rowBytes + 63; off += 64) _mm_prefetch(reinterpret_cast<const char*>(d + 4 * static_cast<ptrdiff_t>(dPitch) + off), _MM_HINT_T0);
#endif
        if (!useKey) {
            CopyRow(d, s, rowBytes);
            continue;
        }
        switch (bpp) {
        case 8: KeyRow8(d, s, w, static_cast<uint8_t>(key)); break;
        case 16:
            KeyRow16(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), w,
                     static_cast<uint16_t>(key));
            break;
        case 24: KeyRow24(d, s, w, key & 0xFFFFFFu); break;
        // 32 bits, and any other depth, take the 32-bit path.
        default:
            KeyRow32(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), w, key);
            break;
        }
    }
}

}  // namespace

// Besides containment, the rectangle must be non-empty: an empty or inverted one is rejected.
bool RectInside(const KVRect& r, const KVRect& b) {
    return r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom &&
           r.left < r.right && r.top < r.bottom;
}

// Only dst's edges are tested against clip, and src moves by the same signed amount. For example,
// dst.left=-5 with clip.left=0 sets dst.left to 0 and adds 5 to src.left. Because src itself is
// not checked here, GdiCopy calls this a second time with the roles swapped.
bool ClipPair(KVRect& dst, KVRect& src, const KVRect& clip) {
    // Corners near the ends of the 32-bit range: shifted wide, then held at the
    // range's ends, where they lie outside every surface as the exact value would.
    auto shift = [](int32_t& v, int64_t by) {
        v = static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
    };
    if (dst.left < clip.left) {
        shift(src.left, int64_t{clip.left} - dst.left);
        dst.left = clip.left;
    }
    if (dst.top < clip.top) {
        shift(src.top, int64_t{clip.top} - dst.top);
        dst.top = clip.top;
    }
    if (dst.right > clip.right) {
        shift(src.right, int64_t{clip.right} - dst.right);
        dst.right = clip.right;
    }
    if (dst.bottom > clip.bottom) {
        shift(src.bottom, int64_t{clip.bottom} - dst.bottom);
        dst.bottom = clip.bottom;
    }
    return !dst.Empty();
}

int32_t Blit(KVSurface& dst, const KVRect& d, const KVSurface& src, const KVRect& s, bool useKey) {
    if (!RectInside(d, dst.Bounds()) || !RectInside(s, src.Bounds())) return DDERR_INVALIDRECT;
    // A size mismatch goes to the stretch path, which ignores useKey.
    if (d.Width() != s.Width() || d.Height() != s.Height()) return StretchBlit(dst, d, src, s);
    if (!(dst.Format() == src.Format())) return DDERR_INVALIDPIXELFORMAT;
    const int bpp = dst.Bpp(), bpx = bpp / 8;
    // The key applies only if the source surface has one set.
    const bool keyed = useKey && src.HasColorKey();
    const uint8_t* sp = src.Row(s.top) + static_cast<size_t>(s.left) * bpx;
    int sPitch = src.Pitch();
    std::vector<uint8_t> temp;
    // Only a real overlap on one surface needs the buffer; disjoint areas are copied in place.
    if (&dst == &src && Overlap(d, s)) {
        // The blitter reads the whole source before writing.
        const size_t rowBytes = static_cast<size_t>(s.Width()) * bpx;
        temp.resize(rowBytes * s.Height());
        for (int y = 0; y < s.Height(); ++y) std::memcpy(temp.data() + y * rowBytes, sp + y * sPitch, rowBytes);
        sp = temp.data();
        sPitch = static_cast<int>(rowBytes);
    }
    uint8_t* dp = dst.Row(d.top) + static_cast<size_t>(d.left) * bpx;
    CopyRect(dp, dst.Pitch(), sp, sPitch, d.Width(), d.Height(), bpp, keyed, src.ColorKey());
    return DD_OK;
}

int32_t StretchBlit(KVSurface& dst, const KVRect& d, const KVSurface& src, const KVRect& s) {
    if (!RectInside(d, dst.Bounds()) || !RectInside(s, src.Bounds())) return DDERR_INVALIDRECT;
    if (!(dst.Format() == src.Format())) return DDERR_INVALIDPIXELFORMAT;
    const int dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    // On one surface the nearest-pixel loop could read pixels it has already written. So the whole
    // source is copied into a fresh surface with the same format and palette, and the call
    // recurses on that copy.
    if (&dst == &src) {
        std::unique_ptr<KVSurface> copy = KVSurface::Create(src.Width(), src.Height(), src.Format(),
                                                            src.Palette(), src.IsTexture());
        if (!copy) return DDERR_INVALIDOBJECT;
        std::memcpy(copy->Data(), src.Data(), src.Size());
        return StretchBlit(dst, d, *copy, s);
    }
    for (int y = 0; y < dh; ++y) {
        // The source row comes from integer scaling done in 64 bits, so y*sh cannot overflow. For
        // example, sh=2 and dh=4 map y=0, 1, 2, 3 to rows 0, 0, 1, 1 past s.top.
        int sy = s.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            int sx = s.left + static_cast<int>(static_cast<int64_t>(x) * sw / dw);
            dst.SetPixel(d.left + x, d.top + y, src.GetPixel(sx, sy));
        }
    }
    return DD_OK;
}

int32_t MirrorBlit(KVSurface& dst, const KVSurface& src, bool leftRight, bool upDown) {
    // The same surface is refused, since mirroring in place would overwrite pixels that are still
    // to be read.
    if (dst.Width() != src.Width() || dst.Height() != src.Height() || &dst == &src) return DDERR_INVALIDRECT;
    if (!(dst.Format() == src.Format())) return DDERR_INVALIDPIXELFORMAT;
    const int w = src.Width(), h = src.Height(), bpx = src.BytesPerPixel();
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = src.Row(upDown ? h - 1 - y : y);
        uint8_t* d = dst.Row(y);
        if (!leftRight) {
            std::memcpy(d, s, static_cast<size_t>(w) * bpx);
            continue;
        }
        // Pixel x of the row comes from pixel w-1-x: with w=4, pixels 0 to 3 take pixels 3 to 0.
        for (int x = 0; x < w; ++x) std::memcpy(d + static_cast<size_t>(x) * bpx, s + static_cast<size_t>(w - 1 - x) * bpx, bpx);
    }
    return DD_OK;
}

int32_t ColorFill(KVSurface& dst, const KVRect* rect, uint32_t value) {
    KVRect r = rect ? *rect : dst.Bounds();
    if (!RectInside(r, dst.Bounds())) return DDERR_INVALIDRECT;
    const int bpx = dst.BytesPerPixel();
    for (int y = r.top; y < r.bottom; ++y) {
        uint8_t* p = dst.Row(y) + static_cast<size_t>(r.left) * bpx;
        const int n = r.Width();
        switch (dst.Bpp()) {
        // At 8 bits only the low byte of value is used.
        case 8: std::memset(p, static_cast<int>(value & 0xFF), n); break;
        case 16: {
            const uint16_t v = static_cast<uint16_t>(value);
            for (int i = 0; i < n; ++i) std::memcpy(p + 2 * i, &v, 2);
            break;
        }
        // Uses the low three bytes of value, least significant first.
        case 24:
            for (int i = 0; i < n; ++i, p += 3) {
                p[0] = static_cast<uint8_t>(value);
                p[1] = static_cast<uint8_t>(value >> 8);
                p[2] = static_cast<uint8_t>(value >> 16);
            }
            break;
        default:
            for (int i = 0; i < n; ++i) std::memcpy(p + 4 * i, &value, 4);
            break;
        }
    }
    return DD_OK;
}

void GdiCopy(KVSurface& dst, int dx, int dy, const KVSurface& src, int sx, int sy, int w, int h) {
    if (w <= 0 || h <= 0) return;
    KVRect d{dx, dy, dx + w, dy + h};
    KVRect s{sx, sy, sx + w, sy + h};
    // Clips to the destination first, then to the source with the roles swapped, so both
    // rectangles shrink by the same amounts and keep one size.
    if (!ClipPair(d, s, dst.Bounds())) return;
    if (!ClipPair(s, d, src.Bounds())) return;
    // With the same format, and at 8 bits the same palette, pixel values carry over unchanged, so
    // the blitter copies them without a key.
    if (dst.Format() == src.Format() && (dst.Bpp() != 8 || dst.Palette() == src.Palette())) {
        Blit(dst, d, src, s, false);
        return;
    }
    std::unique_ptr<KVSurface> temp;
    const KVSurface* from = &src;
    if (&dst == &src) {
        temp = KVSurface::Create(src.Width(), src.Height(), src.Format(), src.Palette(), src.IsTexture());
        if (!temp) return;
        std::memcpy(temp->Data(), src.Data(), src.Size());
        from = temp.get();
    }
    // Otherwise each pixel is converted through RGB and matched to the destination with its
    // MatchColor.
    for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x) {
            uint8_t r, g, b;
            from->PixelToRgb(from->GetPixel(s.left + x, s.top + y), r, g, b);
            dst.SetPixel(d.left + x, d.top + y, dst.MatchColor(r, g, b));
        }
}

}  // namespace kv
