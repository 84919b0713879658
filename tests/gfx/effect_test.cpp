/*
 * Tests the text effect format and the effects a device builds from it. PGfxParseEffectFile splits
 * a file into shared, vertex and fragment GLSL blocks plus techniques whose passes list render and
 * sampler states, and it gathers the uniforms into one parameter list. Malformed text is refused
 * with a message, often naming the line. On the null device, CreateEffect wraps a parsed file in a
 * PGfxEffect: Begin saves state, BeginPass applies a pass, draws are recorded with the parameter
 * values, and End restores the saved state. Further cases cover pooled parameters, textures or
 * effects destroyed while in use, and a lost device.
 */
#include "platform/gfx/PGfxEffectFile.h"
#include "platform/gfx/PGfxNullDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char kTwoTechniques[] = R"(// shared shaders for every pass
@common
uniform mat4 g_mViewProjection;
@vertex
layout(location = 0) in vec3 a_position;
uniform float time;
void main() { gl_Position = g_mViewProjection * vec4(a_position, 1.0 + time * 0.0); }
@fragment
uniform sampler2D tex0, tex1;
uniform sampler2D tex3; // tex2 is missing on purpose
uniform vec4 tint[2];
out vec4 colour;
void main() { colour = texture(tex0, vec2(0)) * texture(tex1, vec2(0)) * texture(tex3, vec2(0)) * tint[1]; }
@technique Glow
@pass Base
@state AlphaBlendEnable true
@state SrcBlend SrcAlpha
@state DestBlend One
@state FogStart 2.5
@sampler tex1 AddressU Clamp
@pass Second
@state ZWriteEnable false
@technique Plain
@pass Only
)";

// A creation failure puts the parser's errors into the test output. The returned pointer is
// whatever CreateEffect left, so callers assert on it before use.
std::unique_ptr<PGfxEffect> Create(PGfxDevice &device, const std::string &name, const std::string &text,
                                   PGfxEffectPool *pool = nullptr) {
  std::unique_ptr<PGfxEffect> effect;
  std::string errors;
  EXPECT_EQ(S_OK, device.CreateEffect(name, text.data(), text.size(), pool, &effect, &errors)) << errors;
  return effect;
}

TEST(GfxEffectFile, ReadsTechniquesPassesStatesAndUniforms) {
  PGfxEffectFile file;
  std::string error;
  ASSERT_TRUE(PGfxParseEffectFile(kTwoTechniques, sizeof kTwoTechniques - 1, &file, &error)) << error;
  ASSERT_EQ(2u, file.techniques.size());
  EXPECT_EQ("Glow", file.techniques[0].name);
  ASSERT_EQ(2u, file.techniques[0].passes.size());
  const PGfxEffectPass &base = file.techniques[0].passes[0];
  // States keep file order: AlphaBlendEnable, SrcBlend, DestBlend, FogStart. The float FogStart is
  // stored as its bit pattern in the integer value.
  ASSERT_EQ(4u, base.states.size());
  EXPECT_EQ(PGfxRenderState::SrcBlend, base.states[1].state);
  EXPECT_EQ(PGfxBlendSrcAlpha, base.states[1].value);
  EXPECT_EQ(2.5f, PGfxBitsFloat(base.states[3].value));
  ASSERT_EQ(1u, base.samplers.size());
  EXPECT_EQ("tex1", base.samplers[0].texture);
  EXPECT_EQ(PGfxAddressClamp, base.samplers[0].value);
  EXPECT_EQ(0u, base.vertexSource.rfind("#version 330 core\n", 0));
  EXPECT_NE(std::string::npos, base.fragmentSource.find("#line 9\n"));

  // Parameters appear once each, in declaration order across @common, @vertex and @fragment. The
  // array tint is one Vec4 parameter with two elements.
  std::vector<std::string> names;
  for (const PGfxParameterDesc &p : file.parameters)
    names.push_back(p.name);
  EXPECT_EQ((std::vector<std::string>{"g_mViewProjection", "time", "tex0", "tex1", "tex3", "tint"}), names);
  EXPECT_EQ(PGfxParameterType::Vec4, file.parameters[5].type);
  EXPECT_EQ(2u, file.parameters[5].elements);
}

struct BadEffect {
  const char *text;
  const char *message;
};

class GfxEffectFileErrors : public ::testing::TestWithParam<BadEffect> {};

TEST_P(GfxEffectFileErrors, AreRefusedWithTheLine) {
  PGfxEffectFile file;
  std::string error;
  const std::string text = GetParam().text;
  EXPECT_FALSE(PGfxParseEffectFile(text.data(), text.size(), &file, &error));
  EXPECT_NE(std::string::npos, error.find(GetParam().message)) << error;
}

// A minimal vertex and fragment pair, appended after the NUL so the text is complete apart from
// it.
const char kShaders[] = "@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";

// Render state names are matched case-sensitively, so Zenable is unknown. Values are checked
// against their state: a blend name for SrcBlend, a number for FogEnd, and 300 is out of range for
// AlphaRef. A uniform must be a supported type with a positive array size, end with ';', and match
// any earlier declaration of the same name.
INSTANTIATE_TEST_SUITE_P(
    Cases, GfxEffectFileErrors,
    ::testing::Values(BadEffect{"", "line 1: no technique"},
                      BadEffect{"@technique T\n", "technique T has no pass"},
                      BadEffect{"@technique T\n@technique U\n@pass P\n", "line 2: technique T has no pass"},
                      BadEffect{"float x;\n", "line 1: text outside a shader block"},
                      BadEffect{"@pass P\n", "line 1: @pass outside a technique"},
                      BadEffect{"@technique T\n@state ZEnable true\n", "line 2: @state outside a pass"},
                      BadEffect{"@technique T\n@pass P\n@state Zenable true\n", "unknown render state Zenable"},
                      BadEffect{"@technique T\n@pass P\n@state SrcBlend Sideways\n", "bad value Sideways"},
                      BadEffect{"@technique T\n@pass P\n@state AlphaRef 300\n", "bad value 300"},
                      BadEffect{"@technique T\n@pass P\n@state FogEnd far\n", "bad value far"},
                      BadEffect{"@technique T\n@pass P\n@vertex\nvoid main() {}\n", "lacks a vertex or a fragment"},
                      BadEffect{"@shader\n", "unknown directive @shader"},
                      BadEffect{"@vertex\nuniform Block { vec4 a; };\n@fragment\n@technique T\n@pass P\n",
                                "is not a parameter type"},
                      BadEffect{"@vertex\nuniform mat3 m;\n@fragment\n@technique T\n@pass P\n",
                                "uniform type \"mat3\""},
                      BadEffect{"@vertex\nuniform vec4 v[0];\n@fragment\n@technique T\n@pass P\n", "bad array size"},
                      BadEffect{"@vertex\nuniform vec4 v;\n@fragment\nuniform float v;\n@technique T\n@pass P\n",
                                "declared twice differently"},
                      BadEffect{"@vertex\nuniform vec4 v\n@fragment\n@technique T\n@pass P\n",
                                "does not end with ';'"},
                      BadEffect{"@vertex\n@fragment\nuniform float time;\n@technique T\n@pass P\n"
                                "@sampler time MinFilter Linear\n",
                                "no texture parameter"},
                      BadEffect{"@vertex\n@vertex\n", "second @vertex block"}));

TEST(GfxEffectFile, RefusesNulBytes) {
  // The explicit length keeps the NUL inside the string, so the parser meets it in the technique
  // line and must refuse the text.
  const std::string text = std::string("@technique T\0", 13) + "\n@pass P\n" + kShaders;
  PGfxEffectFile file;
  std::string error;
  EXPECT_FALSE(PGfxParseEffectFile(text.data(), text.size(), &file, &error));
}

TEST(GfxEffect, DeviceLogsAndReportsAParseFailure) {
  PGfxNullDevice device(64, 64);
  std::unique_ptr<PGfxEffect> effect;
  std::string errors;
  const std::string text = "@technique\n";
  // A parse failure returns D3DXERR_INVALIDDATA, leaves no effect, and passes the parser's message
  // out through errors.
  EXPECT_EQ(D3DXERR_INVALIDDATA, device.CreateEffect("broken.fx", text.data(), text.size(), nullptr, &effect, &errors));
  EXPECT_FALSE(effect);
  EXPECT_NE(std::string::npos, errors.find("@technique takes one name"));
}

TEST(GfxEffect, ParametersAndTechniquesByName) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "glow.fx", kTwoTechniques);
  ASSERT_TRUE(effect);
  EXPECT_EQ("glow.fx", effect->Name());
  EXPECT_TRUE(effect->GetParameterByName("time"));
  EXPECT_FALSE(effect->GetParameterByName("tex2"));
  // A new effect starts on technique 0. FindNextValidTechnique steps through the techniques in
  // order after the one given, with null meaning from the start, and returns null after the last.
  EXPECT_EQ(effect->GetTechnique(0), effect->GetCurrentTechnique());
  EXPECT_EQ(effect->GetTechnique(0), effect->FindNextValidTechnique(nullptr));
  EXPECT_EQ(effect->GetTechnique(1), effect->FindNextValidTechnique(effect->GetTechnique(0)));
  EXPECT_EQ(nullptr, effect->FindNextValidTechnique(effect->GetTechnique(1)));
  EXPECT_EQ("Plain", effect->GetTechniqueName(effect->GetTechniqueByName("Plain")));

  PGfxHandle tint = effect->GetParameterByName("tint");
  const float values[8] = {0, 0, 0, 0, 1, 2, 3, 4};
  // tint holds 2 x 4 floats, so 8 values fill both elements, and back[7] is the last component of
  // tint[1].
  ASSERT_EQ(S_OK, effect->SetFloatArray(tint, values, 8));
  float back[8] = {};
  ASSERT_EQ(S_OK, effect->GetFloatArray(tint, back, 8));
  EXPECT_EQ(4.0f, back[7]);
  // A null handle, or a setter of the wrong kind for the parameter (a float on a texture, a
  // texture on a vector), is refused with D3DERR_INVALIDCALL.
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetFloat(nullptr, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetFloat(effect->GetParameterByName("tex0"), 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->SetTexture(tint, nullptr));
}

TEST(GfxEffect, APassSetsItsStatesAndEndPutsThemBack) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "glow.fx", kTwoTechniques);
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, device.CreateTexture(4, 4, 1, 0, PGfxFormat::A8R8G8B8, &texture));
  ASSERT_EQ(S_OK, effect->SetTexture(effect->GetParameterByName("tex1"), texture.get()));
  ASSERT_EQ(S_OK, effect->SetFloat(effect->GetParameterByName("time"), 2.0f));
  device.SetFVF(kPGfxFvfScreen);

  std::uint32_t passes = 0;
  // Begin reports the current technique's pass count and refuses a second Begin before End.
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  EXPECT_EQ(2u, passes);
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->Begin(&passes, 0));
  // BeginPass applies the pass's render and sampler states and binds the set textures; tex1's
  // texture and sampler state land on stage 1.
  ASSERT_EQ(S_OK, effect->BeginPass(0));
  EXPECT_EQ(1u, device.State().Render(PGfxRenderState::AlphaBlendEnable));
  EXPECT_EQ(PGfxAddressClamp, device.State().Sampler(1, PGfxSamplerState::AddressU));
  EXPECT_EQ(texture.get(), device.State().texture[1]);
  float quad[4][7] = {};
  // The null device records each draw made while a pass is open, together with the effect,
  // technique, pass and parameter values. The stride of 28 bytes matches a screen vertex.
  ASSERT_EQ(S_OK, device.DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad, 28));
  ASSERT_EQ(S_OK, effect->EndPass());
  // Pass 1 is begun after EndPass, and End is then called with pass 1 still open.
  ASSERT_EQ(S_OK, effect->BeginPass(1));
  EXPECT_EQ(0u, device.State().Render(PGfxRenderState::ZWriteEnable));
  ASSERT_EQ(S_OK, effect->End());

  // End restored the states saved at Begin (blending off, depth writes on, wrap addressing, no
  // texture) and unbound the effect from the device.
  EXPECT_EQ(0u, device.State().Render(PGfxRenderState::AlphaBlendEnable));
  EXPECT_EQ(1u, device.State().Render(PGfxRenderState::ZWriteEnable));
  EXPECT_EQ(PGfxAddressWrap, device.State().Sampler(1, PGfxSamplerState::AddressU));
  EXPECT_EQ(nullptr, device.State().texture[1]);
  EXPECT_EQ(nullptr, device.BoundEffect());

  // Only the single draw made inside pass 0 was recorded.
  ASSERT_EQ(1u, device.Draws().size());
  const PGfxDrawRecord &r = device.Draws()[0];
  EXPECT_EQ("glow.fx", r.effect);
  EXPECT_EQ("Glow", r.technique);
  EXPECT_EQ(0, r.pass);
  EXPECT_EQ(2.0f, r.parameters.at("time").floats.at(0));
  EXPECT_EQ(texture.get(), r.parameters.at("tex1").texture);
}

TEST(GfxEffect, DontSaveStateLeavesThePassStates) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "glow.fx", kTwoTechniques);
  // kPGfxEffectDontSaveState skips the save at Begin, so End leaves blending on as the Base pass
  // set it.
  effect->Begin(nullptr, kPGfxEffectDontSaveState);
  effect->BeginPass(0);
  effect->EndPass();
  effect->End();
  EXPECT_EQ(1u, device.State().Render(PGfxRenderState::AlphaBlendEnable));
}

TEST(GfxEffect, PooledParametersAreSharedAndOthersAreNot) {
  PGfxNullDevice device(64, 64);
  PGfxEffectPool pool;
  // Both pooled effects read the matrix the first one set, while the effect built without the pool
  // keeps its own zeroed value.
  auto first = Create(device, "a.fx,shared", kTwoTechniques, &pool);
  auto second = Create(device, "b.fx,shared", kTwoTechniques, &pool);
  auto alone = Create(device, "a.fx", kTwoTechniques);
  PGfxMatrix m;
  // m.m[3][0] comes back as element 12 of the flat float array.
  m.m[3][0] = 5;
  ASSERT_EQ(S_OK, first->SetMatrix(first->GetParameterByName("g_mViewProjection"), m));
  float back[16] = {};
  second->GetFloatArray(second->GetParameterByName("g_mViewProjection"), back, 16);
  EXPECT_EQ(5.0f, back[12]);
  alone->GetFloatArray(alone->GetParameterByName("g_mViewProjection"), back, 16);
  EXPECT_EQ(0.0f, back[12]);
  // A handle belongs to its effect.
  EXPECT_EQ(D3DERR_INVALIDCALL, alone->SetMatrix(first->GetParameterByName("g_mViewProjection"), m));
}

TEST(GfxEffect, ATextureThatGoesLeavesEffectsAndPools) {
  PGfxNullDevice device(64, 64);
  PGfxEffectPool pool;
  auto effect = Create(device, "a.fx", kTwoTechniques, &pool);
  std::unique_ptr<PGfxTexture> texture;
  device.CreateTexture(4, 4, 1, 0, PGfxFormat::A8R8G8B8, &texture);
  effect->SetTexture(effect->GetParameterByName("tex0"), texture.get());
  // The effect is destroyed first, so only the pool still refers to the texture. Destroying the
  // texture must clear it there, so that a later effect on the pool reads null.
  effect.reset();
  texture.reset();
  auto later = Create(device, "b.fx", kTwoTechniques, &pool);
  EXPECT_EQ(nullptr, later->GetTexture(later->GetParameterByName("tex0")));
}

TEST(GfxEffect, EndDoesNotPutBackATextureThatWentMeanwhile) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "a.fx", kTwoTechniques);
  std::unique_ptr<PGfxTexture> texture;
  device.CreateTexture(4, 4, 1, 0, PGfxFormat::A8R8G8B8, &texture);
  // The texture bound before Begin is part of the saved state. Once it is destroyed mid-pass, End
  // leaves stage 0 empty instead of putting it back.
  device.SetTexture(0, texture.get());
  effect->Begin(nullptr, 0);
  effect->BeginPass(0);
  texture.reset();
  effect->End();
  EXPECT_EQ(nullptr, device.State().texture[0]);
}

TEST(GfxEffect, ALostEffectDoesNotBeginUntilReset) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "a.fx", kTwoTechniques);
  effect->Begin(nullptr, 0);
  effect->BeginPass(0);
  // Losing the device mid-pass unbinds the effect, and Begin stays refused until OnResetDevice.
  effect->OnLostDevice();
  EXPECT_EQ(nullptr, device.BoundEffect());
  EXPECT_EQ(D3DERR_INVALIDCALL, effect->Begin(nullptr, 0));
  effect->OnResetDevice();
  EXPECT_EQ(S_OK, effect->Begin(nullptr, 0));
  EXPECT_EQ(S_OK, effect->End());
}

TEST(GfxEffect, AnEffectThatGoesMidPassIsUnbound) {
  PGfxNullDevice device(64, 64);
  auto effect = Create(device, "a.fx", kTwoTechniques);
  effect->Begin(nullptr, 0);
  effect->BeginPass(0);
  // Destroying an effect while its pass is open must unbind it from the device.
  effect.reset();
  EXPECT_EQ(nullptr, device.BoundEffect());
}

} // namespace
