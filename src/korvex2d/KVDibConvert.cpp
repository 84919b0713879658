/*
 * Converts a decoded bitmap into a surface pixel by pixel over the area the two share, remembering
 * the last colour matched and, at 8 bits, every colour already matched.
 */
#include "KVDibConvert.h"

#include <unordered_map>

namespace kv {

void DibToSurface(const KVDib& dib, KVSurface& surface) {
    std::unordered_map<uint32_t, uint32_t> cache;
    // The start value has a nonzero top byte, which no 0x00RRGGBB pixel has, so the first pixel is
    // always matched.
    uint32_t lastColor = 0xFFFFFFFFu, lastValue = 0;
    for (int y = 0; y < dib.height && y < surface.Height(); ++y) {
        const uint32_t* row = dib.pixels.data() + static_cast<size_t>(y) * dib.width;
        for (int x = 0; x < dib.width && x < surface.Width(); ++x) {
            const uint32_t c = row[x];
            if (c != lastColor) {
                // The map is used only at 8 bits; at other depths every change of colour is
                // matched directly.
                if (surface.Bpp() == 8) {
                    auto it = cache.find(c);
                    if (it == cache.end())
                        it = cache.emplace(c, surface.MatchColor(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                                                 static_cast<uint8_t>(c)))
                                 .first;
                    lastValue = it->second;
                } else {
                    lastValue = surface.MatchColor(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                                   static_cast<uint8_t>(c));
                }
                lastColor = c;
            }
            surface.SetPixel(x, y, lastValue);
        }
    }
}

}  // namespace kv
