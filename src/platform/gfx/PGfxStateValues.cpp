/*
 * Range checks for render, sampler and texture-stage state values by state. Render states without
 * a listed rule accept any value, while unlisted sampler and stage states, such as Count, are
 * refused. Texture ops are checked one by one against an explicit list, not as a range.
 */
#include "platform/gfx/PGfxStateValues.h"

bool PGfxValidRenderValue(PGfxRenderState state, std::uint32_t v) {
  switch (state) {
  case PGfxRenderState::ZFunc:
  case PGfxRenderState::AlphaFunc:
    return v >= PGfxCmpNever && v <= PGfxCmpAlways;
  case PGfxRenderState::SrcBlend:
  case PGfxRenderState::DestBlend:
    return v >= PGfxBlendZero && v <= PGfxBlendInvDestColor;
  case PGfxRenderState::CullMode:
    return v >= PGfxCullNone && v <= PGfxCullCCW;
  case PGfxRenderState::FogVertexMode:
  case PGfxRenderState::FogTableMode:
    // Fog modes run from 0 to linear, so only an upper bound is needed.
    return v <= PGfxFogLinear;
  case PGfxRenderState::DiffuseMaterialSource:
  case PGfxRenderState::SpecularMaterialSource:
  case PGfxRenderState::AmbientMaterialSource:
  case PGfxRenderState::EmissiveMaterialSource:
    return v <= PGfxMaterialSourceColor2;
  case PGfxRenderState::AlphaRef:
    // Alpha reference is compared against 8-bit alpha, so 0 to 255.
    return v <= 255;
  case PGfxRenderState::ColorWriteEnable:
    // One bit for each of the four colour channels.
    return v <= 0xF;
  default:
    return true;
  }
}

bool PGfxValidSamplerValue(PGfxSamplerState state, std::uint32_t v) {
  switch (state) {
  case PGfxSamplerState::AddressU:
  case PGfxSamplerState::AddressV:
  case PGfxSamplerState::AddressW:
    return v >= PGfxAddressWrap && v <= PGfxAddressClamp;
  case PGfxSamplerState::MagFilter:
  case PGfxSamplerState::MinFilter:
  case PGfxSamplerState::MipFilter:
    return v <= PGfxFilterAnisotropic;
  case PGfxSamplerState::MaxAnisotropy:
    // Matches the 16 that the null device reports as its maximum anisotropy.
    return v >= 1 && v <= 16;
  case PGfxSamplerState::Count:
    break;
  }
  return false;
}

static bool ValidTextureOp(std::uint32_t v) {
  // Each accepted op is listed; any other value is refused, including values between listed ones.
  switch (v) {
  case PGfxTextureOpDisable:
  case PGfxTextureOpSelectArg1:
  case PGfxTextureOpSelectArg2:
  case PGfxTextureOpModulate:
  case PGfxTextureOpModulate2x:
  case PGfxTextureOpModulate4x:
  case PGfxTextureOpAdd:
  case PGfxTextureOpAddSigned:
  case PGfxTextureOpSubtract:
  case PGfxTextureOpBlendDiffuseAlpha:
  case PGfxTextureOpBlendTextureAlpha:
    return true;
  default:
    return false;
  }
}

bool PGfxValidStageValue(PGfxStageState state, std::uint32_t v) {
  switch (state) {
  case PGfxStageState::ColorOp:
  case PGfxStageState::AlphaOp:
    return ValidTextureOp(v);
  case PGfxStageState::ColorArg1:
  case PGfxStageState::ColorArg2:
  case PGfxStageState::AlphaArg1:
  case PGfxStageState::AlphaArg2:
    // The low 4 bits select the argument, up to specular; besides them only the complement and
    // alpha-replicate flags may be set.
    return (v & 0xF) <= PGfxTextureArgSpecular &&
           (v & ~std::uint32_t(0xF | PGfxTextureArgComplement | PGfxTextureArgAlphaReplicate)) == 0;
  case PGfxStageState::TexCoordIndex:
    // Only texture coordinate sets 0 and 1 are accepted.
    return v < 2;
  case PGfxStageState::Count:
    break;
  }
  return false;
}

