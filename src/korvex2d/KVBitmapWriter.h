#pragma once
#include <string>

#include "KVSurface.h"

namespace kv {

// Writes a surface as a Windows bitmap file in its own pixel format: 8 bits with the
// palette as colour table, 16 and 32 bits with bit-field masks, 24 bits plain; rows
// bottom-up. Returns 1, or the failing step's code: -9 the file cannot be created,
// -10 / -11 a write error or short write of the file header, -12 / -13 of the
// information header, -14 / -15 of the colour table, -16 / -17 of the bits,
// -18 / -19 of the final file header, -5 / -7 when memory runs out. A file written
// in part is left as it is.
int SaveSurfaceBitmap(const KVSurface& surface, const std::string& path);

}  // namespace kv
