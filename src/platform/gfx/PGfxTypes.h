#pragma once

#include <cstdint>

// Values and records of the graphics device, with the meanings (and, for the
// value enumerations, the numbers) the rendering code was written against.

// 64 bytes, row-major, row vectors (p' = p · M). A glm::mat4 built for the
// same transform has the same bytes.
struct PGfxMatrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool operator==(const PGfxMatrix &) const = default;
};

struct PGfxVector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const PGfxVector3 &) const = default;
};

struct PGfxVector4 {
  float x = 0, y = 0, z = 0, w = 0;
  bool operator==(const PGfxVector4 &) const = default;
};

struct PGfxColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const PGfxColorValue &) const = default;
};

// 0xAARRGGBB; in memory (little-endian) the bytes are B, G, R, A.
using PGfxColor = std::uint32_t;

constexpr PGfxColor PGfxArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

enum PGfxLightType : std::uint32_t { PGfxLightPoint = 1, PGfxLightSpot = 2, PGfxLightDirectional = 3 };

struct PGfxLight {
  PGfxLightType type = PGfxLightPoint;
  PGfxColorValue diffuse, specular, ambient;
  PGfxVector3 position, direction;
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
  bool operator==(const PGfxLight &) const = default;
};

constexpr int kPGfxMaxLights = 30;

struct PGfxMaterial {
  PGfxColorValue diffuse, ambient, specular, emissive;
  float power = 0;
  bool operator==(const PGfxMaterial &) const = default;
};

struct PGfxViewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
  bool operator==(const PGfxViewport &) const = default;
};

enum class PGfxTransform { World, View, Projection };
constexpr int kPGfxTransformCount = 3;

// Texture and surface formats the engine creates or loads.
enum class PGfxFormat : std::uint32_t {
  Unknown = 0,
  A8R8G8B8, // bytes B, G, R, A
  X8R8G8B8, // bytes B, G, R, unused (read as opaque)
  DXT1,
  DXT3,
  DXT5,
  R5G6B5, // 16-bit little-endian words: red in the top 5 bits, green 6, blue 5
};

// Bytes of one row of a level of that width (rows of 4x4 blocks for DXT).
std::uint32_t PGfxRowPitch(PGfxFormat format, std::uint32_t width);
// Rows of a level of that height (block rows for DXT).
std::uint32_t PGfxRowCount(PGfxFormat format, std::uint32_t height);
bool PGfxIsCompressed(PGfxFormat format);
const char *PGfxFormatName(PGfxFormat format);

// Flexible vertex format: which members a vertex has, in this order.
enum : std::uint32_t {
  kPGfxFvfXyz = 0x002,     // 3 floats
  kPGfxFvfXyzRhw = 0x004,  // 4 floats: screen x, y in pixels, z, 1/w
  kPGfxFvfNormal = 0x010,  // 3 floats
  kPGfxFvfDiffuse = 0x040, // PGfxColor
  kPGfxFvfSpecular = 0x080,
  kPGfxFvfTex1 = 0x100, // one pair of texture coordinates
  kPGfxFvfTex2 = 0x200, // two pairs
};

// The mesh vertex (48 bytes) and the pre-transformed screen vertex (28 bytes).
constexpr std::uint32_t kPGfxFvfMesh = kPGfxFvfXyz | kPGfxFvfNormal | kPGfxFvfDiffuse | kPGfxFvfSpecular | kPGfxFvfTex2;
constexpr std::uint32_t kPGfxFvfScreen = kPGfxFvfXyzRhw | kPGfxFvfDiffuse | kPGfxFvfTex1;

// Stride of a vertex of that format; 0 for a format the device cannot draw.
std::uint32_t PGfxFvfStride(std::uint32_t fvf);

enum class PGfxPrimitive : std::uint32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

// Vertices (or indices) that primCount primitives of that type use.
std::uint32_t PGfxVertexCount(PGfxPrimitive type, std::uint32_t primCount);

enum class PGfxRenderState {
  ZEnable,               // bool
  ZWriteEnable,          // bool
  ZFunc,                 // PGfxCmp
  AlphaBlendEnable,      // bool
  SrcBlend,              // PGfxBlend
  DestBlend,             // PGfxBlend
  AlphaTestEnable,       // bool
  AlphaRef,              // 0..255
  AlphaFunc,             // PGfxCmp
  CullMode,              // PGfxCull
  Lighting,              // bool
  SpecularEnable,        // bool
  Ambient,               // PGfxColor
  ColorVertex,           // bool: vertex colours can be material sources
  DiffuseMaterialSource, // PGfxMaterialSource
  SpecularMaterialSource,
  AmbientMaterialSource,
  EmissiveMaterialSource,
  NormalizeNormals, // bool
  FogEnable,        // bool
  FogColor,         // PGfxColor
  FogVertexMode,    // PGfxFogMode
  FogTableMode,     // PGfxFogMode (per pixel)
  FogStart,         // float
  FogEnd,           // float
  FogDensity,       // float
  DitherEnable,     // bool; accepted, no effect on an 8-bit-per-channel target
  Clipping,         // bool; accepted, primitives are always clipped
  TextureFactor,    // PGfxColor, the TFactor argument of the texture stages
  ColorWriteEnable, // bits 1 red, 2 green, 4 blue, 8 alpha
  Count
};
constexpr int kPGfxRenderStateCount = static_cast<int>(PGfxRenderState::Count);

// Float-valued render states are stored as their bits.
std::uint32_t PGfxFloatBits(float value);
float PGfxBitsFloat(std::uint32_t bits);

enum PGfxCmp : std::uint32_t {
  PGfxCmpNever = 1,
  PGfxCmpLess = 2,
  PGfxCmpEqual = 3,
  PGfxCmpLessEqual = 4,
  PGfxCmpGreater = 5,
  PGfxCmpNotEqual = 6,
  PGfxCmpGreaterEqual = 7,
  PGfxCmpAlways = 8,
};

enum PGfxBlend : std::uint32_t {
  PGfxBlendZero = 1,
  PGfxBlendOne = 2,
  PGfxBlendSrcColor = 3,
  PGfxBlendInvSrcColor = 4,
  PGfxBlendSrcAlpha = 5,
  PGfxBlendInvSrcAlpha = 6,
  PGfxBlendDestAlpha = 7,
  PGfxBlendInvDestAlpha = 8,
  PGfxBlendDestColor = 9,
  PGfxBlendInvDestColor = 10,
};

enum PGfxCull : std::uint32_t { PGfxCullNone = 1, PGfxCullCW = 2, PGfxCullCCW = 3 };

enum PGfxFogMode : std::uint32_t { PGfxFogNone = 0, PGfxFogExp = 1, PGfxFogExp2 = 2, PGfxFogLinear = 3 };

enum PGfxMaterialSource : std::uint32_t {
  PGfxMaterialSourceMaterial = 0,
  PGfxMaterialSourceColor1 = 1, // the vertex's diffuse colour
  PGfxMaterialSourceColor2 = 2, // the vertex's specular colour
};

enum class PGfxSamplerState {
  AddressU,      // PGfxAddress
  AddressV,      // PGfxAddress
  AddressW,      // PGfxAddress
  MagFilter,     // PGfxFilter
  MinFilter,     // PGfxFilter
  MipFilter,     // PGfxFilter (None: no mipmaps)
  MaxAnisotropy, // 1..16
  Count
};
constexpr int kPGfxSamplerStateCount = static_cast<int>(PGfxSamplerState::Count);

enum PGfxAddress : std::uint32_t { PGfxAddressWrap = 1, PGfxAddressMirror = 2, PGfxAddressClamp = 3 };

enum PGfxFilter : std::uint32_t {
  PGfxFilterNone = 0,
  PGfxFilterPoint = 1,
  PGfxFilterLinear = 2,
  PGfxFilterAnisotropic = 3,
};

enum class PGfxStageState {
  ColorOp,       // PGfxTextureOp
  ColorArg1,     // PGfxTextureArg
  ColorArg2,     // PGfxTextureArg
  AlphaOp,       // PGfxTextureOp
  AlphaArg1,     // PGfxTextureArg
  AlphaArg2,     // PGfxTextureArg
  TexCoordIndex, // which texture-coordinate pair of the vertex the stage reads
  Count
};
constexpr int kPGfxStageStateCount = static_cast<int>(PGfxStageState::Count);

// The texture-stage operations the built-in pipeline performs; stage states
// with any other value are refused.
enum PGfxTextureOp : std::uint32_t {
  PGfxTextureOpDisable = 1,
  PGfxTextureOpSelectArg1 = 2,
  PGfxTextureOpSelectArg2 = 3,
  PGfxTextureOpModulate = 4,
  PGfxTextureOpModulate2x = 5,
  PGfxTextureOpModulate4x = 6,
  PGfxTextureOpAdd = 7,
  PGfxTextureOpAddSigned = 8,
  PGfxTextureOpSubtract = 10,
  PGfxTextureOpBlendDiffuseAlpha = 12,
  PGfxTextureOpBlendTextureAlpha = 13,
};

// An argument: a source, optionally with modifier bits.
enum PGfxTextureArg : std::uint32_t {
  PGfxTextureArgDiffuse = 0,
  PGfxTextureArgCurrent = 1,
  PGfxTextureArgTexture = 2,
  PGfxTextureArgTFactor = 3,
  PGfxTextureArgSpecular = 4,
  PGfxTextureArgComplement = 0x10,     // 1 - x
  PGfxTextureArgAlphaReplicate = 0x20, // x.aaaa
};

// Texture stages of the built-in pipeline and texture slots of the device.
constexpr int kPGfxStageCount = 3;
constexpr int kPGfxSamplerCount = 8;

enum : std::uint32_t {
  kPGfxClearTarget = 1,
  kPGfxClearZBuffer = 2,
  kPGfxClearStencil = 4,
};

enum : std::uint32_t {
  kPGfxLockReadOnly = 0x10,
  kPGfxLockNoSysLock = 0x800,
  kPGfxLockNoOverwrite = 0x1000,
  kPGfxLockDiscard = 0x2000,
};

enum : std::uint32_t {
  kPGfxUsageRenderTarget = 1,
};

enum class PGfxCubeFace : std::uint32_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
