#pragma once
#include "KVBitmapReader.h"
#include "KVSurface.h"

namespace kv {

// Writes a decoded bitmap into a surface, matching every colour to the surface
// as a device-context copy would (nearest palette entry at 8 bits).
void DibToSurface(const KVDib& dib, KVSurface& surface);

}  // namespace kv
