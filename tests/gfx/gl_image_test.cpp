/*
 * Renders small scenes with the gl device offscreen at 96 by 72 and checks each frame with
 * MatchesReference against a stored picture. The fixture creates the device in SetUp.
 * EngineDefaults sets the depth, blend, material and modulate states that the lit scene uses,
 * while the other tests set their own states. Each test builds its geometry, textures and lights,
 * draws, and reads the back buffer through Frame.
 */
#include "DdsBuilder.h"
#include "FrameCompare.h"
#include "GfxScene.h"

#include <gtest/gtest.h>

namespace {

// Scenes of a few triangles drawn offscreen and compared with the pictures
// in tests/data/gfx.
class GlImageTest : public ::testing::Test {
protected:
  void SetUp() override {
    device = OffscreenGlDevice(96, 72);
    ASSERT_TRUE(device) << "no offscreen OpenGL 3.3";
  }

  PGfxImage Frame() {
    PGfxImage image;
    EXPECT_EQ(S_OK, device->ReadBackBuffer(&image));
    return image;
  }

  // The level defaults the renderer applies: lighting, depth, modulate.
  void EngineDefaults() {
    // The blend factors are set, but blending itself is left as the device has it. Diffuse and
    // specular come from the material rather than from vertex colours.
    device->SetRenderState(PGfxRenderState::ZFunc, PGfxCmpLessEqual);
    device->SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
    device->SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);
    device->SetRenderState(PGfxRenderState::DiffuseMaterialSource, PGfxMaterialSourceMaterial);
    device->SetRenderState(PGfxRenderState::SpecularMaterialSource, PGfxMaterialSourceMaterial);
    // Colour is texture times diffuse, and the alpha stage is disabled.
    device->SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpModulate);
    device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
    device->SetTextureStageState(0, PGfxStageState::ColorArg2, PGfxTextureArgDiffuse);
    device->SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpDisable);
    PGfxMaterial material;
    // A white diffuse and ambient material leaves the colour to the texture and the lights.
    material.diffuse = {1, 1, 1, 1};
    material.ambient = {1, 1, 1, 1};
    material.specular = {0.3f, 0.3f, 0.3f, 1};
    material.power = 10;
    device->SetMaterial(material);
  }

  std::unique_ptr<PGfxDevice> device;
};

TEST_F(GlImageTest, TexturedQuadUnderADirectionalAndAPointLight) {
  EngineDefaults();
  LookAt(*device, {0, -3.2f, 2.4f}, {0, 0, 0}, 96.0f / 72.0f);
  device->SetRenderState(PGfxRenderState::Ambient, 0xFF303030u);
  device->SetRenderState(PGfxRenderState::CullMode, PGfxCullNone);
  PGfxLight sun;
  sun.type = PGfxLightDirectional;
  sun.diffuse = {0.7f, 0.7f, 0.7f, 1};
  // The light shines mostly down onto the quad, which lies in the z = 0 plane. The point light
  // sits near one corner with range 2.5, and it uses slot 7 as well as slot 0.
  sun.direction = {0.4f, 0.6f, -1};
  PGfxLight lamp;
  lamp.type = PGfxLightPoint;
  lamp.diffuse = {1, 0.3f, 0, 1};
  lamp.position = {-1.2f, -1.2f, 0.5f};
  lamp.range = 2.5f;
  lamp.attenuation0 = 0.2f;
  lamp.attenuation1 = 0.8f;
  device->SetLight(0, sun);
  device->SetLight(7, lamp);
  device->LightEnable(0, true);
  device->LightEnable(7, true);
  // A 2 by 2 checker of light grey and blue.
  auto checker = MakeTexture(*device, 2, 2, {0xFFE0E0E0u, 0xFF2050C0u, 0xFF2050C0u, 0xFFE0E0E0u});
  device->SetTexture(0, checker.get());
  // A grid of quads, so the per-vertex light has vertices to work with.
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  const int n = 8;
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) {
      // 9 by 9 vertices across a 3 by 3 square. Normals point along +z, and texture coordinates
      // run from 0 to 2 across the grid.
      const float fx = -1.5f + 3.0f * x / n, fy = 1.5f - 3.0f * y / n;
      vertices.push_back({fx, fy, 0, 0, 0, 1, 0xFFFFFFFFu, 0, 2.0f * x / n, 2.0f * y / n, 0, 0});
    }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Cell (x, y) starts at i = y*9 + x and splits into (i, i+1, i+9) and (i+9, i+1, i+10). Cell
      // (0,0) gives 0,1,9 and 9,1,10, and all cells together make 128 triangles.
      const auto i = std::uint16_t(y * (n + 1) + x);
      indices.insert(indices.end(), {i, std::uint16_t(i + 1), std::uint16_t(i + n + 1), std::uint16_t(i + n + 1),
                                     std::uint16_t(i + 1), std::uint16_t(i + n + 2)});
    }
  device->Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF101018u, 1.0f, 0);
  device->BeginScene();
  device->SetFVF(kPGfxFvfMesh);
  // Draws straight from user memory; the 81 vertices fit in 16-bit indices.
  ASSERT_EQ(S_OK, device->DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 0, std::uint32_t(vertices.size()),
                                                 std::uint32_t(indices.size() / 3), indices.data(), vertices.data(),
                                                 sizeof(MeshVertex)));
  device->EndScene();
  EXPECT_TRUE(MatchesReference(Frame(), "lit_textured_quad"));
}

TEST_F(GlImageTest, AlphaBlendedAndAlphaTestedSprites) {
  device->SetRenderState(PGfxRenderState::Lighting, 0);
  device->SetRenderState(PGfxRenderState::ZEnable, 0);
  device->SetRenderState(PGfxRenderState::AlphaBlendEnable, 1);
  device->SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
  device->SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);
  device->SetTextureStageState(0, PGfxStageState::ColorArg2, PGfxTextureArgDiffuse);
  // Pixel alpha is texture alpha times diffuse alpha: 0x80 from the vertex for the white texture,
  // and the ramp's own alpha for the third quad, whose diffuse alpha is 0xFF.
  device->SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpModulate);
  device->SetTextureStageState(0, PGfxStageState::AlphaArg2, PGfxTextureArgDiffuse);
  auto white = MakeTexture(*device, 1, 1, {0xFFFFFFFFu});
  auto ramp = MakeTexture(*device, 4, 1, {0x00FFFFFFu, 0x55FFFFFFu, 0xAAFFFFFFu, 0xFFFFFFFFu});
  device->Clear(kPGfxClearTarget, 0xFF204060u, 1.0f, 0);
  device->SetTexture(0, white.get());
  // Half-transparent red and green quads that overlap between (32,20) and (56,48).
  DrawScreenQuad(*device, ScreenQuad(8, 8, 56, 48, 0x80FF0000u));
  DrawScreenQuad(*device, ScreenQuad(32, 20, 80, 60, 0x8000FF00u));
  // Quarters of the ramp with alpha below 100 are cut away.
  device->SetTexture(0, ramp.get());
  device->SetRenderState(PGfxRenderState::AlphaTestEnable, 1);
  // The ramp alphas are 0, 85, 170 and 255, so with Greater than 100 only the right two quarters
  // remain.
  device->SetRenderState(PGfxRenderState::AlphaRef, 100);
  device->SetRenderState(PGfxRenderState::AlphaFunc, PGfxCmpGreater);
  DrawScreenQuad(*device, ScreenQuad(8, 56, 88, 68, 0xFFFFFF00u));
  EXPECT_TRUE(MatchesReference(Frame(), "alpha_sprites"));
}

TEST_F(GlImageTest, LinearFogThickensWithDistance) {
  device->SetRenderState(PGfxRenderState::Lighting, 0);
  device->SetRenderState(PGfxRenderState::FogEnable, 1);
  device->SetRenderState(PGfxRenderState::FogVertexMode, PGfxFogLinear);
  device->SetRenderState(PGfxRenderState::FogColor, 0xFFC0C0C0u);
  // Linear fog by vertex between distances 3 and 14. The clear colour equals the fog colour, so
  // fully fogged posts fade into the background.
  device->SetRenderStateFloat(PGfxRenderState::FogStart, 3.0f);
  device->SetRenderStateFloat(PGfxRenderState::FogEnd, 14.0f);
  device->SetRenderState(PGfxRenderState::CullMode, PGfxCullNone);
  device->SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  device->SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgDiffuse);
  LookAt(*device, {0, -2, 1.5f}, {0, 8, 0}, 96.0f / 72.0f);
  device->Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFFC0C0C0u, 1.0f, 0);
  device->SetFVF(kPGfxFvfMesh);
  // Posts of one colour standing further and further away.
  for (int i = 0; i < 6; ++i) {
    // Posts stand at y = 1, 3.5, 6, 8.5, 11 and 13.5, alternating left and right. Each is 0.8 wide
    // and reaches from z -1 to 1.5.
    const float y = 1.0f + 2.5f * i, x = (i % 2 ? 1.2f : -1.2f);
    const std::uint32_t c = 0xFF803010u;
    // The strip order top-left, top-right, bottom-left, bottom-right makes two triangles, and
    // culling is off, so their winding does not matter.
    const MeshVertex post[4] = {{x - 0.4f, y, 1.5f, 0, -1, 0, c, 0, 0, 0, 0, 0},
                                {x + 0.4f, y, 1.5f, 0, -1, 0, c, 0, 0, 0, 0, 0},
                                {x - 0.4f, y, -1, 0, -1, 0, c, 0, 0, 0, 0, 0},
                                {x + 0.4f, y, -1, 0, -1, 0, c, 0, 0, 0, 0, 0}};
    ASSERT_EQ(S_OK, device->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, post, sizeof(MeshVertex)));
  }
  EXPECT_TRUE(MatchesReference(Frame(), "linear_fog"));
}

// One DXT1 block of a single 565 colour, and one DXT5 block whose alpha runs
// from opaque at the top row to clear at the bottom row.
std::string SolidDxt1(std::uint16_t colour) {
  // Colour0 goes little-endian in the first two bytes. Colour1 and all sixteen 2-bit indices stay
  // zero, so every texel takes index 0, which is colour0.
  std::string block(8, '\0');
  block[0] = char(colour & 0xFF);
  block[1] = char(colour >> 8);
  return block;
}

TEST_F(GlImageTest, DdsTexturesUploadTheirBlocks) {
  DdsLayout layout;
  layout.width = 8;
  layout.height = 8;
  layout.fourCC = "DXT1";
  // An 8 by 8 DXT1 image is 2 by 2 blocks stored row by row: red and green on top, blue and yellow
  // (0xFFE0) below.
  std::string dxt1 = DdsHeader(layout) + SolidDxt1(0xF800) + SolidDxt1(0x07E0) + SolidDxt1(0x001F) + SolidDxt1(0xFFE0);
  layout.width = 4;
  layout.height = 4;
  layout.fourCC = "DXT5";
  std::string dxt5 = DdsHeader(layout);
  // Alpha endpoints 255 and 0 with eight-step codes: row 0 code 0 (255),
  // row 1 code 2, row 2 code 4, row 3 code 1 (0); colour block white.
  const std::uint64_t codes = 0x000u | (0x492ull << 12) | (0x924ull << 24) | (0x249ull << 36);
  dxt5 += std::string{char(255), char(0)};
  for (int i = 0; i < 6; ++i)
    dxt5 += char((codes >> (8 * i)) & 0xFF);
  // In the colour block both endpoints are 0xFFFF and all indices are 0, so every texel is white.
  dxt5 += std::string{char(0xFF), char(0xFF), char(0xFF), char(0xFF), 0, 0, 0, 0};

  std::unique_ptr<PGfxTexture> quarters, fade;
  ASSERT_EQ(S_OK, device->CreateTextureFromFileInMemory(dxt1.data(), dxt1.size(), 0, false, &quarters));
  ASSERT_EQ(S_OK, device->CreateTextureFromFileInMemory(dxt5.data(), dxt5.size(), 0, false, &fade));
  EXPECT_EQ(PGfxFormat::DXT5, fade->Format());

  device->SetRenderState(PGfxRenderState::Lighting, 0);
  device->SetRenderState(PGfxRenderState::ZEnable, 0);
  device->SetRenderState(PGfxRenderState::AlphaBlendEnable, 1);
  device->SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
  device->SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);
  device->SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpSelectArg1);
  device->Clear(kPGfxClearTarget, 0xFF000000u, 1.0f, 0);
  device->SetTexture(0, quarters.get());
  // Each texture is stretched over a 40 by 64 pixel quad, and blending is on, so the fade's rows
  // darken toward the black clear.
  DrawScreenQuad(*device, ScreenQuad(4, 4, 44, 68, 0xFFFFFFFFu));
  device->SetTexture(0, fade.get());
  DrawScreenQuad(*device, ScreenQuad(52, 4, 92, 68, 0xFFFFFFFFu));
  EXPECT_TRUE(MatchesReference(Frame(), "dds_blocks"));
}

} // namespace
