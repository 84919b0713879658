#pragma once
#include <cstdint>

#include "KVSurface.h"

namespace kv {

// A transformed-and-lit vertex: screen position and diffuse colour (ARGB); the
// texture coordinates are fixed by the quad's corner.
struct KVVertex {
    float x = 0, y = 0;
    uint32_t diffuse = 0x7FFFFFFF;
};

enum class KVBlend { Opaque, Alpha, Additive };

struct KVQuadState {
    bool colorKey = false;
    uint32_t key = 0;          // texture pixel value, colour bits only
    KVBlend blend = KVBlend::Opaque;
    bool textureAlpha = false;  // alpha from the texture, else from the vertex colour
    bool linear = false;
    bool cullAnticlockwise = false;
};

// Draws the quad (triangle strip top-left, top-right, bottom-left, bottom-right,
// texture corners (0,0) (1,0) (0,1) (1,1)) onto a 16- or 32-bit target: the texture
// modulated by the vertex colour, clamped addressing, pixel centres sampled.
void DrawTexturedQuad(KVSurface& target, const KVSurface& texture, const KVVertex (&quad)[4], const KVQuadState& st);

}  // namespace kv
