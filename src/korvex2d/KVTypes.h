#pragma once
#include <cstdint>

namespace kv {

// Result codes of the blitter, with the values clients have always seen.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDERR_INVALIDRECT = static_cast<int32_t>(0x88760096u);
constexpr int32_t DDERR_INVALIDPIXELFORMAT = static_cast<int32_t>(0x88760091u);
constexpr int32_t DDERR_INVALIDOBJECT = static_cast<int32_t>(0x88760082u);

struct KVRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

struct KVPaletteEntry {
    uint8_t r = 0, g = 0, b = 0, flags = 0;
};

}  // namespace kv
