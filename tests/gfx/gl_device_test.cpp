/*
 * Checks the OpenGL backend of the PGfxDevice interface by drawing into a small offscreen back
 * buffer and reading single pixels back. The GlDeviceTest fixture creates a 64 by 48 device in
 * SetUp and sets states so every drawn pixel shows the vertex diffuse colour: unlit, unculled and
 * without depth. Each test changes only the states it probes, draws, reads the current render
 * target through Frame, and compares pixels packed by Rgba. The tests cover clears and viewports,
 * screen and world winding, render targets, vertex and index buffers, effects, texture levels and
 * formats, Reset and the anisotropy limit.
 */
#include "FrameCompare.h"
#include "GfxScene.h"

#include "core/CPLog.h"

#include <gtest/gtest.h>

namespace {

class GlDeviceTest : public ::testing::Test {
protected:
  // An ASSERT here stops the test before its body, so no body runs without a gl device. Stage 0
  // colour and alpha both select the diffuse colour, so a pixel shows exactly the vertex colour
  // until a test switches an argument to the texture.
  void SetUp() override {
    device = OffscreenGlDevice(64, 48);
    ASSERT_TRUE(device) << "no offscreen OpenGL 3.3";
    ASSERT_STREQ("gl", device->BackendName());
    device->SetRenderState(PGfxRenderState::Lighting, 0);
    device->SetRenderState(PGfxRenderState::ZEnable, 0);
    device->SetRenderState(PGfxRenderState::CullMode, PGfxCullNone);
    device->SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
    device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgDiffuse);
    device->SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpSelectArg1);
    device->SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgDiffuse);
  }

  // Reads whichever surface is the current render target. EXPECT is used rather than ASSERT
  // because gtest allows ASSERT only in functions returning void, so a failed read is reported and
  // a default PGfxImage comes back.
  PGfxImage Frame() {
    PGfxImage image;
    EXPECT_EQ(S_OK, device->ReadBackBuffer(&image));
    return image;
  }

  // Packs the four bytes at a pixel in memory order (red, green, blue, alpha) into one number with
  // red highest. Engine colours are written alpha first, so a clear of 0xFF336699 reads back here
  // as 0x336699FF.
  static std::uint32_t Rgba(const PGfxImage &image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t *p = image.Pixel(x, y);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  }

  std::unique_ptr<PGfxDevice> device;
};

TEST(GlDeviceChoice, GlIsTakenWhenNothingIsAskedFor) {
  // The value is copied into saved before unsetenv, because the pointer that getenv returns need
  // not stay valid once the variable changes.
  const char *forced = std::getenv("VELBROOK_GFX");
  const std::string saved = forced ? forced : "";
  ::unsetenv("VELBROOK_GFX");
  ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
  // The Mesa overrides let a driver that reports a lower version still hand out a 3.3 context.
  // options names no backend, so PGfxCreateDevice makes its default choice.
  PGfxDeviceOptions options;
  options.width = 16;
  options.height = 16;
  auto device = PGfxCreateDevice(options);
  // The variable is restored before the ASSERT, so a failed creation cannot leave it unset for
  // later tests; a variable that was absent before stays absent.
  if (forced)
    ::setenv("VELBROOK_GFX", saved.c_str(), 1);
  ASSERT_TRUE(device);
  EXPECT_STREQ("gl", device->BackendName());
}

TEST_F(GlDeviceTest, ClearFillsTheViewportOnly) {
  ASSERT_EQ(S_OK, device->Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF336699u, 1.0f, 0));
  // The checks read these fields as x 8, y 4, width 16 and height 8, so pixels 8 to 23 across and
  // 4 to 11 down lie inside the viewport.
  ASSERT_EQ(S_OK, device->SetViewport({8, 4, 16, 8, 0, 1}));
  // The second clear touches only the viewport and stores alpha 0x80 unblended, which reads back
  // as 0xFF000080.
  ASSERT_EQ(S_OK, device->Clear(kPGfxClearTarget, 0x80FF0000u, 1.0f, 0));
  const PGfxImage frame = Frame();
  ASSERT_EQ(64u, frame.width);
  ASSERT_EQ(48u, frame.height);
  EXPECT_EQ(0x336699FFu, Rgba(frame, 0, 0));
  EXPECT_EQ(0xFF000080u, Rgba(frame, 8, 4));
  EXPECT_EQ(0xFF000080u, Rgba(frame, 23, 11));
  // Column 24 and row 12 are the first pixels past the viewport's right and bottom edges.
  EXPECT_EQ(0x336699FFu, Rgba(frame, 24, 11));
  EXPECT_EQ(0x336699FFu, Rgba(frame, 8, 12));
}

TEST_F(GlDeviceTest, ScreenVerticesLandOnTheirPixelsTopDown) {
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  // A quad from (0,0) to (16,8) covers pixels 0 to 15 across and 0 to 7 down. Row 0 of the
  // read-back is the top of the screen, so screen coordinates and memory rows are not flipped.
  ASSERT_EQ(S_OK, DrawScreenQuad(*device, ScreenQuad(0, 0, 16, 8, 0xFF00FF00u)));
  const PGfxImage frame = Frame();
  EXPECT_EQ(0x00FF00FFu, Rgba(frame, 0, 0));
  EXPECT_EQ(0x00FF00FFu, Rgba(frame, 15, 7));
  EXPECT_EQ(0x000000FFu, Rgba(frame, 16, 7));
  EXPECT_EQ(0x000000FFu, Rgba(frame, 15, 8));
}

TEST_F(GlDeviceTest, CullingFollowsTheEngineWinding) {
  // Clockwise on screen is the front: with counter-clockwise culling only
  // the clockwise triangle shows.
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->SetRenderState(PGfxRenderState::CullMode, PGfxCullCCW);
  // With y pointing down, (0,0) to (30,0) to (0,30) turns clockwise and (34,0), (34,30), (63,0)
  // turns the other way. Pixels (4,4) and (38,4) each lie inside one of the two triangles.
  const ScreenVertex clockwise[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                                     {30, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                                     {0, 30, 0.5f, 1, 0xFFFF0000u, 0, 0}};
  const ScreenVertex counter[3] = {{34, 0, 0.5f, 1, 0xFF0000FFu, 0, 0},
                                   {34, 30, 0.5f, 1, 0xFF0000FFu, 0, 0},
                                   {63, 0, 0.5f, 1, 0xFF0000FFu, 0, 0}};
  device->SetFVF(kPGfxFvfScreen);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, clockwise, sizeof(ScreenVertex));
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, counter, sizeof(ScreenVertex));
  PGfxImage frame = Frame();
  EXPECT_EQ(0xFF0000FFu, Rgba(frame, 4, 4));
  EXPECT_EQ(0x000000FFu, Rgba(frame, 38, 4));

  // Reversing the cull mode swaps which triangle survives, so the first half cannot pass just by
  // drawing both triangles.
  device->SetRenderState(PGfxRenderState::CullMode, PGfxCullCW);
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, clockwise, sizeof(ScreenVertex));
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, counter, sizeof(ScreenVertex));
  frame = Frame();
  EXPECT_EQ(0x000000FFu, Rgba(frame, 4, 4));
  EXPECT_EQ(0x0000FFFFu, Rgba(frame, 38, 4));
}

TEST_F(GlDeviceTest, WorldTrianglesKeepTheirWindingThroughTheCamera) {
  // Seen from -y looking along +y with z up, a left-handed camera shows +x
  // on the left.
  LookAt(*device, {0, -5, 0}, {0, 0, 0}, 64.0f / 48.0f);
  device->SetFVF(kPGfxFvfMesh);
  device->SetRenderState(PGfxRenderState::CullMode, PGfxCullCCW);
  // Through this camera (1,0,1) lands upper left, (-1,0,1) upper right and (1,0,-1) lower left: a
  // clockwise turn on screen covering the upper-left half. Pixel (24,18) is inside it, and
  // (40,30), below and right of centre, is not.
  const MeshVertex clockwise[3] = {{1, 0, 1, 0, -1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                                   {-1, 0, 1, 0, -1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
                                   {1, 0, -1, 0, -1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0}};
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, clockwise, sizeof(MeshVertex));
  PGfxImage frame = Frame();
  EXPECT_EQ(0xFFFFFFFFu, Rgba(frame, 24, 18));
  EXPECT_EQ(0x000000FFu, Rgba(frame, 40, 30));

  // Swapping the last two vertices reverses the winding, so the same triangle is now culled.
  const MeshVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, counter, sizeof(MeshVertex));
  frame = Frame();
  EXPECT_EQ(0x000000FFu, Rgba(frame, 24, 18));
}

TEST_F(GlDeviceTest, RenderTargetsAreSampledTheRightWayUp) {
  std::unique_ptr<PGfxTexture> target;
  // A 32 by 32 render target, cleared blue and then given a red band over its top 8 rows.
  ASSERT_EQ(S_OK, device->CreateTexture(32, 32, 1, kPGfxUsageRenderTarget, PGfxFormat::A8R8G8B8, &target));
  ASSERT_EQ(S_OK, device->SetRenderTarget(target.get()));
  device->Clear(kPGfxClearTarget, 0xFF0000FFu, 1.0f, 0);
  DrawScreenQuad(*device, ScreenQuad(0, 0, 32, 8, 0xFFFF0000u));
  PGfxImage inside;
  // ReadBackBuffer reads the bound target, so the width is the texture's 32 and row 0 is in the
  // red band.
  ASSERT_EQ(S_OK, device->ReadBackBuffer(&inside));
  EXPECT_EQ(32u, inside.width);
  EXPECT_EQ(0xFF0000FFu, Rgba(inside, 0, 0));

  ASSERT_EQ(S_OK, device->SetRenderTarget(nullptr));
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->SetTexture(0, target.get());
  // Stage 0 now takes its colour from the target texture, drawn over the same 32 by 32 pixels. Red
  // at row 2 and blue at row 30 show that the band was not flipped when sampled.
  device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  DrawScreenQuad(*device, ScreenQuad(0, 0, 32, 32, 0xFFFFFFFFu));
  const PGfxImage frame = Frame();
  EXPECT_EQ(0xFF0000FFu, Rgba(frame, 16, 2));
  EXPECT_EQ(0x0000FFFFu, Rgba(frame, 16, 30));
}

TEST_F(GlDeviceTest, ABufferRedrawsWithWhatWasLastWrittenIntoIt) {
  std::unique_ptr<PGfxVertexBuffer> vb;
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(4 * sizeof(ScreenVertex), kPGfxFvfScreen, &vb));
  // All four vertices are copied in after a Lock with offset and size 0, so the test relies on
  // that lock exposing the whole buffer. The second fill passes kPGfxLockDiscard, and the next
  // draw must still see the new colour.
  auto fill = [&](std::uint32_t colour, std::uint32_t flags) {
    void *data = nullptr;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &data, flags));
    const auto quad = ScreenQuad(0, 0, 64, 48, colour);
    std::memcpy(data, quad.data(), 4 * sizeof(ScreenVertex));
    vb->Unlock();
  };
  device->SetFVF(kPGfxFvfScreen);
  device->SetStreamSource(vb.get(), 0, sizeof(ScreenVertex));
  fill(0xFF00FF00u, 0);
  device->DrawPrimitive(PGfxPrimitive::TriangleStrip, 0, 2);
  // There is no clear between the draws. Each quad covers the full 64 by 48 frame, so pixel
  // (10,10) shows only the last draw.
  EXPECT_EQ(0x00FF00FFu, Rgba(Frame(), 10, 10));
  fill(0xFFFF00FFu, kPGfxLockDiscard);
  device->DrawPrimitive(PGfxPrimitive::TriangleStrip, 0, 2);
  EXPECT_EQ(0xFF00FFFFu, Rgba(Frame(), 10, 10));
}

TEST_F(GlDeviceTest, IndexedDrawsAddTheBaseVertex) {
  std::unique_ptr<PGfxVertexBuffer> vb;
  std::unique_ptr<PGfxIndexBuffer> ib;
  ASSERT_EQ(S_OK, device->CreateVertexBuffer(8 * sizeof(ScreenVertex), kPGfxFvfScreen, &vb));
  ASSERT_EQ(S_OK, device->CreateIndexBuffer(12, &ib));
  void *data = nullptr;
  vb->Lock(0, 0, &data, 0);
  // Vertices 0 to 3 hold a red left half and vertices 4 to 7 hold a blue right half.
  auto left = ScreenQuad(0, 0, 32, 48, 0xFFFF0000u), right = ScreenQuad(32, 0, 64, 48, 0xFF0000FFu);
  std::memcpy(data, left.data(), 4 * sizeof(ScreenVertex));
  std::memcpy(static_cast<char *>(data) + 4 * sizeof(ScreenVertex), right.data(), 4 * sizeof(ScreenVertex));
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  // Six 16-bit indices, 12 bytes, forming two triangles over one quad's four vertices.
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(data, indices, 12);
  ib->Unlock();
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->SetFVF(kPGfxFvfScreen);
  device->SetStreamSource(vb.get(), 0, sizeof(ScreenVertex));
  device->SetIndices(ib.get());
  // With 4 as the base vertex, indices 0 to 3 fetch vertices 4 to 7. Only the blue half is drawn,
  // and the left half stays black.
  ASSERT_EQ(S_OK, device->DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 4, 0, 4, 0, 2));
  const PGfxImage frame = Frame();
  EXPECT_EQ(0x000000FFu, Rgba(frame, 10, 10));
  EXPECT_EQ(0x0000FFFFu, Rgba(frame, 50, 10));
}

TEST_F(GlDeviceTest, AShaderThatDoesNotCompileIsLoggedWithTheEffectName) {
  std::string logged;
  // The listener captures logged by reference, so it is removed before the checks and before
  // logged goes out of scope.
  GetLog().SetListener([&logged](int, const std::string &text) { logged += text; });
  // The effect source is split into sections by @vertex, @fragment, @technique and @pass lines;
  // here the fragment section uses an undeclared name.
  const std::string text = "@vertex\nvoid main() { gl_Position = vec4(0); }\n@fragment\nout vec4 c;\n"
                           "void main() { c = undeclared; }\n@technique T\n@pass P\n";
  std::unique_ptr<PGfxEffect> effect;
  std::string errors;
  EXPECT_TRUE(FAILED(device->CreateEffect("broken.fx", text.data(), text.size(), nullptr, &effect, &errors)));
  GetLog().SetListener(nullptr);
  EXPECT_FALSE(effect);
  // The returned errors name the failing stage and carry the compiler's message, and the log also
  // names the effect.
  EXPECT_NE(std::string::npos, errors.find("fragment shader")) << errors;
  EXPECT_NE(std::string::npos, errors.find("undeclared")) << errors;
  EXPECT_NE(std::string::npos, logged.find("broken.fx")) << logged;
  EXPECT_NE(std::string::npos, logged.find("undeclared")) << logged;
}

TEST_F(GlDeviceTest, EffectPassesDrawWithTheirUniformsAndStates) {
  // The @state lines set device render states for the pass. The vertex shader maps pixel
  // coordinates through g_vScreen: x 8 on a 64-wide screen gives 8/64*2-1 = -0.75.
  const std::string text = R"(@vertex
layout(location = 0) in vec4 a_position;
uniform vec4 g_vScreen;
void main() { gl_Position = vec4(a_position.x / g_vScreen.x * 2.0 - 1.0, 1.0 - a_position.y / g_vScreen.y * 2.0, 0.5, 1.0); }
@fragment
uniform vec4 tint;
uniform sampler2D tex0;
out vec4 colour;
void main() { colour = tint * texture(tex0, vec2(0.5)); }
@technique T
@pass P
@state AlphaBlendEnable true
@state SrcBlend SrcAlpha
@state DestBlend InvSrcAlpha
)";
  PGfxEffectPool pool;
  std::unique_ptr<PGfxEffect> effect;
  std::string errors;
  ASSERT_EQ(S_OK, device->CreateEffect("tint.fx", text.data(), text.size(), &pool, &effect, &errors)) << errors;
  auto white = MakeTexture(*device, 1, 1, {0xFFFFFFFFu});
  effect->SetTexture(effect->GetParameterByName("tex0"), white.get());
  // Blue at alpha 0.5, blended over the red clear, gives about 128 red and 128 blue.
  effect->SetVector(effect->GetParameterByName("tint"), {0, 0, 1, 0.5f});
  effect->SetVector(effect->GetParameterByName("g_vScreen"), {64, 48, 0, 0});
  device->Clear(kPGfxClearTarget, 0xFFFF0000u, 1.0f, 0);
  device->SetFVF(kPGfxFvfScreen);
  const auto quad = ScreenQuad(0, 0, 32, 48, 0xFFFFFFFFu);
  std::uint32_t passes = 0;
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  ASSERT_EQ(S_OK, effect->BeginPass(0));
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad.data(), sizeof(ScreenVertex));
  effect->SetVector(effect->GetParameterByName("tint"), {0, 1, 0, 1});
  // CommitChanges inside the pass carries the new opaque green tint to the second draw, which
  // covers columns 48 to 63.
  effect->CommitChanges();
  const auto right = ScreenQuad(48, 0, 64, 48, 0xFFFFFFFFu);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, right.data(), sizeof(ScreenVertex));
  effect->EndPass();
  effect->End();
  const PGfxImage frame = Frame();
  const std::uint8_t *left = frame.Pixel(8, 8);
  EXPECT_NEAR(128, left[0], 2);
  EXPECT_EQ(0, left[1]);
  EXPECT_NEAR(128, left[2], 2);
  EXPECT_EQ(0x00FF00FFu, Rgba(frame, 56, 8));
  // Column 40 lies between the two quads and keeps the red clear.
  EXPECT_EQ(0xFF0000FFu, Rgba(frame, 40, 8));
}

TEST_F(GlDeviceTest, EffectPixelsGoThroughTheAlphaTest) {
  // The vertex shader maps pixels with fixed halves of 64 and 48, and the pass turns the alpha
  // test on with reference 128.
  const std::string text = R"(@vertex
layout(location = 0) in vec4 a_position;
void main() { gl_Position = vec4(a_position.x / 32.0 - 1.0, 1.0 - a_position.y / 24.0, 0.5, 1.0); }
@fragment
uniform float alpha;
layout(location = 0) out vec4 result;
void main() { result = vec4(1.0, 1.0, 0.0, alpha); }
@technique T
@pass P
@state AlphaTestEnable true
@state AlphaRef 128
@state AlphaFunc GreaterEqual
)";
  std::unique_ptr<PGfxEffect> effect;
  std::string errors;
  ASSERT_EQ(S_OK, device->CreateEffect("cutout.fx", text.data(), text.size(), nullptr, &effect, &errors)) << errors;
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->SetFVF(kPGfxFvfScreen);
  effect->Begin(nullptr, 0);
  effect->BeginPass(0);
  // 0.25 gives alpha 64, which is below 128, so every pixel of the left half is dropped.
  effect->SetFloat(effect->GetParameterByName("alpha"), 0.25f);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, ScreenQuad(0, 0, 32, 48, 0).data(), sizeof(ScreenVertex));
  // 0.75 gives 191, which passes. No CommitChanges is called here, so the new value is expected to
  // reach this draw anyway.
  effect->SetFloat(effect->GetParameterByName("alpha"), 0.75f);
  device->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, ScreenQuad(32, 0, 64, 48, 0).data(), sizeof(ScreenVertex));
  effect->EndPass();
  effect->End();
  // After End the device's alpha test is off again, so the pass's states do not stay behind.
  EXPECT_EQ(0u, device->State().Render(PGfxRenderState::AlphaTestEnable));
  const PGfxImage frame = Frame();
  EXPECT_EQ(0x000000FFu, Rgba(frame, 8, 8));
  // 0xBF is 191: blending is off, so the fragment alpha is written straight through.
  EXPECT_EQ(0xFFFF00BFu, Rgba(frame, 40, 8));
}

TEST_F(GlDeviceTest, TheMostDetailedLevelFollowsTheTexturesLod) {
  std::unique_ptr<PGfxTexture> texture;
  // A level count of 0 asks for a full chain, which for 2 by 2 is two levels: 2 by 2 and 1 by 1.
  ASSERT_EQ(S_OK, device->CreateTexture(2, 2, 0, 0, PGfxFormat::X8R8G8B8, &texture));
  ASSERT_EQ(2u, texture->Levels());
  PGfxLockedRect rect;
  for (std::uint32_t level = 0; level < 2; ++level) {
    texture->LockRect(level, &rect, 0);
    // Written as 32-bit values, 0x00FF0000 fills level 0 with red and 0x000000FF fills level 1
    // with blue. The four level 0 texels are written back to back, which relies on a row pitch of
    // 8 bytes.
    const std::uint32_t colour = level == 0 ? 0x00FF0000u : 0x000000FFu;
    for (std::uint32_t i = 0; i < (level == 0 ? 4u : 1u); ++i)
      std::memcpy(static_cast<std::uint8_t *>(rect.bits) + 4 * i, &colour, 4);
    texture->UnlockRect(level);
  }
  device->SetTexture(0, texture.get());
  // Point mip filtering keeps each level's colour from mixing with the other.
  device->SetSamplerState(0, PGfxSamplerState::MipFilter, PGfxFilterPoint);
  device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  device->SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgTexture);
  DrawScreenQuad(*device, ScreenQuad(0, 0, 2, 2, 0xFFFFFFFFu));
  // The unused byte of X8R8G8B8 reads as opaque.
  EXPECT_EQ(0xFF0000FFu, Rgba(Frame(), 0, 0));
  // SetLod(1) makes the 1 by 1 level the most detailed one, so the same draw turns blue.
  texture->SetLod(1);
  DrawScreenQuad(*device, ScreenQuad(0, 0, 2, 2, 0xFFFFFFFFu));
  EXPECT_EQ(0x0000FFFFu, Rgba(Frame(), 0, 0));
}

TEST_F(GlDeviceTest, SixteenBitTexturesAreReadAsFiveSixFive) {
  // Rows of 6 bytes: red, green, blue on top; white, mid grey, black below.
  const std::uint16_t texels[6] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000};
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, device->CreateTexture(3, 2, 1, 0, PGfxFormat::R5G6B5, &texture));
  PGfxLockedRect rect;
  ASSERT_EQ(S_OK, texture->LockRect(0, &rect, 0));
  // Three 2-byte texels make a 6-byte row with no padding, which the single memcpy of both rows
  // relies on.
  ASSERT_EQ(6, rect.pitch);
  std::memcpy(rect.bits, texels, sizeof texels);
  ASSERT_EQ(S_OK, texture->UnlockRect(0));
  device->SetTexture(0, texture.get());
  // Point filtering over a 3 by 2 quad gives each pixel exactly one texel.
  device->SetSamplerState(0, PGfxSamplerState::MinFilter, PGfxFilterPoint);
  device->SetSamplerState(0, PGfxSamplerState::MagFilter, PGfxFilterPoint);
  device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  device->SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgTexture);
  // The unusual clear colour shows up at any pixel the quad fails to cover.
  device->Clear(kPGfxClearTarget, 0xFF123456u, 1.0f, 0);
  ASSERT_EQ(S_OK, DrawScreenQuad(*device, ScreenQuad(0, 0, 3, 2, 0xFFFFFFFFu)));
  const PGfxImage frame = Frame();
  EXPECT_EQ(0xFF0000FFu, Rgba(frame, 0, 0));
  EXPECT_EQ(0x00FF00FFu, Rgba(frame, 1, 0));
  EXPECT_EQ(0x0000FFFFu, Rgba(frame, 2, 0));
  EXPECT_EQ(0xFFFFFFFFu, Rgba(frame, 0, 1));
  // 16/31 and 32/63 of full, opaque.
  const std::uint8_t *grey = frame.Pixel(1, 1);
  // 16/31 of 255 is about 131.6 and 32/63 of 255 is about 129.5, hence 132 and 130 with a
  // tolerance of 1.
  EXPECT_NEAR(grey[0], 132, 1);
  EXPECT_NEAR(grey[1], 130, 1);
  EXPECT_NEAR(grey[2], 132, 1);
  EXPECT_EQ(0xFF, grey[3]);
  EXPECT_EQ(0x000000FFu, Rgba(frame, 2, 1));
}

TEST_F(GlDeviceTest, ResetResizesTheBackBuffer) {
  // After Reset the back buffer is 32 by 16, so (31,15) is its last pixel.
  ASSERT_EQ(S_OK, device->Reset(32, 16));
  device->Clear(kPGfxClearTarget, 0xFF00FF00u, 1.0f, 0);
  const PGfxImage frame = Frame();
  EXPECT_EQ(32u, frame.width);
  EXPECT_EQ(16u, frame.height);
  EXPECT_EQ(0x00FF00FFu, Rgba(frame, 31, 15));
}

TEST_F(GlDeviceTest, ReportsAnAnisotropyLimit) {
  EXPECT_GE(device->MaxAnisotropy(), 1u);
  EXPECT_LE(device->MaxAnisotropy(), 16u);
}

} // namespace
