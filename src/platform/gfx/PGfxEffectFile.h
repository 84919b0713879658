#pragma once

#include "platform/gfx/PGfxEffect.h"
#include "platform/gfx/PGfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PGfxEffectStateSetting {
  PGfxRenderState state;
  std::uint32_t value;
};

struct PGfxEffectSamplerSetting {
  std::string texture; // the texture parameter whose sampler it sets
  PGfxSamplerState state;
  std::uint32_t value;
};

struct PGfxEffectPass {
  std::string name;
  std::vector<PGfxEffectStateSetting> states;
  std::vector<PGfxEffectSamplerSetting> samplers;
  std::string vertexSource, fragmentSource; // ready to compile
};

struct PGfxEffectTechnique {
  std::string name;
  std::vector<PGfxEffectPass> passes;
};

// A parsed effect file. Parameters are the uniforms of all its shaders, in
// order of first declaration.
struct PGfxEffectFile {
  std::vector<PGfxEffectTechnique> techniques;
  std::vector<PGfxParameterDesc> parameters;
};

// False with a message ("line N: ...") for text that is not an effect file.
bool PGfxParseEffectFile(const char *text, std::size_t size, PGfxEffectFile *file, std::string *error);

// GLSL text without comments and preprocessor lines, as identifier, number
// and punctuation tokens.
std::vector<std::string> PGfxGlslTokens(const std::string &source);

// Names of states and their values as effect files write them.
bool PGfxRenderStateByName(const std::string &name, PGfxRenderState *state);
bool PGfxSamplerStateByName(const std::string &name, PGfxSamplerState *state);
