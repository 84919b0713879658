#pragma once

#include "platform/gfx/PGfxTypes.h"

// Whether a value means something for that state.
bool PGfxValidRenderValue(PGfxRenderState state, std::uint32_t value);
bool PGfxValidSamplerValue(PGfxSamplerState state, std::uint32_t value);
bool PGfxValidStageValue(PGfxStageState state, std::uint32_t value);
