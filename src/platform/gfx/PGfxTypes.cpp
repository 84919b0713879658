/*
 * Size arithmetic and names for the device's formats: the row pitch and row count of a texture
 * level, the stride of a flexible vertex format, the vertex count of a draw, and float-to-bit
 * reinterpretation for render states stored as 32-bit values. Each function is a pure lookup on
 * its arguments and returns 0, or "unknown", for a format or combination it does not know.
 */
#include "platform/gfx/PGfxTypes.h"

#include <cstring>

// DXT rows are rows of 4x4 blocks, 8 bytes each in DXT1 and 16 in DXT3/DXT5, and a partial block
// counts as whole: width 10 gives 3 blocks, so 24 bytes in DXT1 and 48 in DXT5. Unknown gives 0.
std::uint32_t PGfxRowPitch(PGfxFormat format, std::uint32_t width) {
  switch (format) {
  case PGfxFormat::A8R8G8B8:
  case PGfxFormat::X8R8G8B8:
    return width * 4;
  case PGfxFormat::R5G6B5:
    return width * 2;
  case PGfxFormat::DXT1:
    return ((width + 3) / 4) * 8;
  case PGfxFormat::DXT3:
  case PGfxFormat::DXT5:
    return ((width + 3) / 4) * 16;
  case PGfxFormat::Unknown:
    break;
  }
  return 0;
}

// Height 10 in a DXT format is 3 block rows; uncompressed formats count pixel rows.
std::uint32_t PGfxRowCount(PGfxFormat format, std::uint32_t height) {
  return PGfxIsCompressed(format) ? (height + 3) / 4 : height;
}

bool PGfxIsCompressed(PGfxFormat format) {
  return format == PGfxFormat::DXT1 || format == PGfxFormat::DXT3 || format == PGfxFormat::DXT5;
}

const char *PGfxFormatName(PGfxFormat format) {
  switch (format) {
  case PGfxFormat::A8R8G8B8:
    return "A8R8G8B8";
  case PGfxFormat::X8R8G8B8:
    return "X8R8G8B8";
  case PGfxFormat::DXT1:
    return "DXT1";
  case PGfxFormat::DXT3:
    return "DXT3";
  case PGfxFormat::DXT5:
    return "DXT5";
  case PGfxFormat::R5G6B5:
    return "R5G6B5";
  case PGfxFormat::Unknown:
    break;
  }
  return "unknown";
}

// Refuses unknown bits, a format with both position kinds or neither, and Tex1 together with Tex2.
// Otherwise it sums the member sizes: kPGfxFvfMesh is 12 + 12 + 4 + 4 + 16 = 48 and kPGfxFvfScreen
// is 16 + 4 + 8 = 28.
std::uint32_t PGfxFvfStride(std::uint32_t fvf) {
  constexpr std::uint32_t known =
      kPGfxFvfXyz | kPGfxFvfXyzRhw | kPGfxFvfNormal | kPGfxFvfDiffuse | kPGfxFvfSpecular | kPGfxFvfTex1 | kPGfxFvfTex2;
  if (fvf & ~known)
    return 0;
  const bool xyz = fvf & kPGfxFvfXyz, rhw = fvf & kPGfxFvfXyzRhw;
  if (xyz == rhw)
    return 0;
  if ((fvf & kPGfxFvfTex1) && (fvf & kPGfxFvfTex2))
    return 0;
  std::uint32_t stride = xyz ? 12 : 16;
  if (fvf & kPGfxFvfNormal)
    stride += 12;
  if (fvf & kPGfxFvfDiffuse)
    stride += 4;
  if (fvf & kPGfxFvfSpecular)
    stride += 4;
  if (fvf & kPGfxFvfTex1)
    stride += 8;
  if (fvf & kPGfxFvfTex2)
    stride += 16;
  return stride;
}

// Strips and fans share vertices between neighbours: 4 triangles as a strip or fan need 6 vertices
// but 12 as a list, and a line strip of 3 segments needs 4. Zero primitives need none, even for
// strips.
std::uint32_t PGfxVertexCount(PGfxPrimitive type, std::uint32_t primCount) {
  if (primCount == 0)
    return 0;
  switch (type) {
  case PGfxPrimitive::PointList:
    return primCount;
  case PGfxPrimitive::LineList:
    return primCount * 2;
  case PGfxPrimitive::LineStrip:
    return primCount + 1;
  case PGfxPrimitive::TriangleList:
    return primCount * 3;
  case PGfxPrimitive::TriangleStrip:
  case PGfxPrimitive::TriangleFan:
    return primCount + 2;
  }
  return 0;
}

// Copies the four bytes rather than casting pointers, so the bits are reinterpreted without
// type-punning through aliasing pointers.
std::uint32_t PGfxFloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float PGfxBitsFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
