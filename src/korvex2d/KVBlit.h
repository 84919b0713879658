#pragma once
#include <cstdint>

#include "KVSurface.h"

namespace kv {

// Blitter copy of equal-sized rectangles; both must lie inside their surfaces and
// share one pixel format. With useKey, source pixels equal to the source's colour
// key are left out. Returns DD_OK or the blitter's error code.
int32_t Blit(KVSurface& dst, const KVRect& d, const KVSurface& src, const KVRect& s, bool useKey);

// Nearest-pixel stretch of a source rectangle onto a destination rectangle.
int32_t StretchBlit(KVSurface& dst, const KVRect& d, const KVSurface& src, const KVRect& s);

// Whole-surface copy mirrored left-right and/or up-down; the surfaces have one size.
int32_t MirrorBlit(KVSurface& dst, const KVSurface& src, bool leftRight, bool upDown);

// Colour fill of a rectangle, or of the whole surface when rect is null.
int32_t ColorFill(KVSurface& dst, const KVRect* rect, uint32_t value);

// Device-context copy (source copy): clipped to both surfaces, colours converted
// when the formats differ, never keyed.
void GdiCopy(KVSurface& dst, int dx, int dy, const KVSurface& src, int sx, int sy, int w, int h);

bool RectInside(const KVRect& r, const KVRect& bounds);
// Clips dst to clip and moves src by the same amounts; false when nothing is left.
bool ClipPair(KVRect& dst, KVRect& src, const KVRect& clip);

}  // namespace kv
