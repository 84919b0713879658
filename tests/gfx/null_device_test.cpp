/*
 * Exercises PGfxNullDevice, which records rather than renders: it keeps a state block and logs
 * each accepted draw and clear with a copy of that state and of its vertices. The fixture fills
 * vertex and index buffers through Lock and Unlock, then binds them with SetFVF, SetStreamSource
 * and SetIndices before drawing. The tests check default state, refused values that leave state
 * untouched, lock and bounds rules, texture level chains and pitches, render target binding, scene
 * nesting, the simulated backend clock, and the lost-device and Reset cycle.
 */
#include "platform/gfx/PGfxNullDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Position, normal, diffuse and specular colours, then two texture coordinate pairs: 48 bytes, the
// stride that kPGfxFvfMesh must have.
struct MeshVertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(MeshVertex) == 48);

class NullDeviceTest : public ::testing::Test {
protected:
  PGfxNullDevice device{640, 480};

  // Vertex i has x = i and diffuse 0xFF000000 + i, so tests can tell the vertices apart. Locking
  // offset 0 with size 0 covers the whole buffer.
  std::unique_ptr<PGfxVertexBuffer> Vertices(std::uint32_t count) {
    std::unique_ptr<PGfxVertexBuffer> vb;
    EXPECT_EQ(S_OK, device.CreateVertexBuffer(count * 48, kPGfxFvfMesh, &vb));
    void *data = nullptr;
    EXPECT_EQ(S_OK, vb->Lock(0, 0, &data, 0));
    auto *v = static_cast<MeshVertex *>(data);
    for (std::uint32_t i = 0; i < count; ++i)
      v[i] = {float(i), 0, 0, 0, 0, 1, 0xFF000000u + i, 0, 0, 0, 0, 0};
    EXPECT_EQ(S_OK, vb->Unlock());
    return vb;
  }

  // Indices are 16 bits each, so the buffer is two bytes per entry and the list is copied in
  // whole.
  std::unique_ptr<PGfxIndexBuffer> Indices(std::initializer_list<std::uint16_t> list) {
    std::unique_ptr<PGfxIndexBuffer> ib;
    EXPECT_EQ(S_OK, device.CreateIndexBuffer(static_cast<std::uint32_t>(list.size() * 2), &ib));
    void *data = nullptr;
    EXPECT_EQ(S_OK, ib->Lock(0, 0, &data, 0));
    std::memcpy(data, list.begin(), list.size() * 2);
    EXPECT_EQ(S_OK, ib->Unlock());
    return ib;
  }
};

TEST(GfxCreateDevice, PicksTheBackendAskedFor) {
  PGfxDeviceOptions options;
  options.backend = "null";
  options.width = 320;
  options.height = 200;
  auto device = PGfxCreateDevice(options);
  ASSERT_TRUE(device);
  EXPECT_STREQ("null", device->BackendName());
  EXPECT_EQ(320u, device->BackBufferWidth());
  EXPECT_EQ(200u, device->BackBufferHeight());

  // An unknown backend name gives a null device, and so does a zero width.
  options.backend = "vulkan";
  EXPECT_FALSE(PGfxCreateDevice(options));
  options.backend = "null";
  options.width = 0;
  EXPECT_FALSE(PGfxCreateDevice(options));
}

TEST(GfxCreateDevice, EnvironmentChoosesWhenOptionsDoNot) {
  ::setenv("VELBROOK_GFX", "null", 1);
  // Empty options leave the choice of backend to VELBROOK_GFX, which is unset right after creation
  // so it cannot reach later tests.
  auto device = PGfxCreateDevice({});
  ::unsetenv("VELBROOK_GFX");
  ASSERT_TRUE(device);
  EXPECT_STREQ("null", device->BackendName());
}

TEST_F(NullDeviceTest, StartsWithTheDeviceDefaults) {
  const PGfxDeviceState &s = device.State();
  EXPECT_EQ(1u, s.Render(PGfxRenderState::ZEnable));
  EXPECT_EQ(PGfxCmpLessEqual, s.Render(PGfxRenderState::ZFunc));
  EXPECT_EQ(PGfxCullCCW, s.Render(PGfxRenderState::CullMode));
  EXPECT_EQ(1u, s.Render(PGfxRenderState::Lighting));
  EXPECT_EQ(PGfxBlendOne, s.Render(PGfxRenderState::SrcBlend));
  EXPECT_EQ(1.0f, s.RenderFloat(PGfxRenderState::FogEnd));
  EXPECT_EQ(PGfxTextureOpModulate, s.Stage(0, PGfxStageState::ColorOp));
  EXPECT_EQ(PGfxTextureOpDisable, s.Stage(1, PGfxStageState::ColorOp));
  EXPECT_EQ(1u, s.Stage(1, PGfxStageState::TexCoordIndex));
  EXPECT_EQ(PGfxAddressWrap, s.Sampler(0, PGfxSamplerState::AddressU));
  EXPECT_EQ((PGfxViewport{0, 0, 640, 480, 0, 1}), s.viewport);
  EXPECT_EQ(PGfxMatrix{}, s.Transform(PGfxTransform::View));
  for (bool on : s.lightEnabled)
    EXPECT_FALSE(on);
}

// Each call gives an out-of-range value: AlphaRef above 255, texture stage 3, sampler 8, light 30,
// a viewport whose 600 + 100 passes the 640 width, a minimum depth above the maximum, and FVF flag
// pairs that cannot be combined. The comparisons below require that none of them changed the
// state.
TEST_F(NullDeviceTest, RefusesValuesWithoutMeaningAndKeepsTheOldOnes) {
  const PGfxDeviceState before = device.State();
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetRenderState(PGfxRenderState::SrcBlend, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetRenderState(PGfxRenderState::ZFunc, 9));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetRenderState(PGfxRenderState::AlphaRef, 256));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetRenderState(PGfxRenderState::Count, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetTextureStageState(0, PGfxStageState::ColorOp, 9));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetTextureStageState(3, PGfxStageState::ColorOp, PGfxTextureOpModulate));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetTextureStageState(0, PGfxStageState::ColorArg1, 5));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetSamplerState(8, PGfxSamplerState::MinFilter, PGfxFilterLinear));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetSamplerState(0, PGfxSamplerState::MaxAnisotropy, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetLight(30, PGfxLight{}));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.LightEnable(30, true));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetViewport({600, 0, 100, 100, 0, 1}));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetViewport({0, 0, 100, 100, 0.5f, 0.25f}));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetFVF(kPGfxFvfXyz | kPGfxFvfXyzRhw));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetFVF(kPGfxFvfTex1 | kPGfxFvfTex2 | kPGfxFvfXyz));
  const PGfxDeviceState &after = device.State();
  EXPECT_EQ(before.render, after.render);
  EXPECT_EQ(before.stage, after.stage);
  EXPECT_EQ(before.sampler, after.sampler);
  EXPECT_EQ(before.viewport, after.viewport);
  EXPECT_EQ(before.fvf, after.fvf);
}

// Index 29 is the highest light accepted, since 30 is refused above. A light type of 4 is outside
// the accepted types.
TEST_F(NullDeviceTest, ThirtyLightsByIndex) {
  PGfxLight light;
  light.type = PGfxLightPoint;
  light.range = 5;
  ASSERT_EQ(S_OK, device.SetLight(29, light));
  ASSERT_EQ(S_OK, device.LightEnable(29, true));
  EXPECT_EQ(light, device.State().light[29]);
  EXPECT_TRUE(device.State().lightEnabled[29]);
  light.type = static_cast<PGfxLightType>(4);
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetLight(0, light));
}

// The buffer is 96 bytes. Offset 48 with size 49 ends at 97 and offset 97 starts past the end, so
// both are refused. Offset 48 with size 0 locks the last 48 bytes.
TEST_F(NullDeviceTest, BufferLocksStayInsideAndDoNotNest) {
  std::unique_ptr<PGfxVertexBuffer> vb;
  ASSERT_EQ(S_OK, device.CreateVertexBuffer(96, kPGfxFvfMesh, &vb));
  void *data = nullptr;
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(48, 49, &data, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(97, 0, &data, 0));
  ASSERT_EQ(S_OK, vb->Lock(48, 0, &data, kPGfxLockDiscard | kPGfxLockNoSysLock));
  EXPECT_EQ(vb->Data() + 48, data);
  // A second lock while one is held is refused, and so is an unlock with none held.
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(0, 0, &data, 0));
  std::memset(data, 0xAB, 48);
  EXPECT_EQ(S_OK, vb->Unlock());
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Unlock());
  // Only bytes 48 to 95 were written, so byte 47 keeps the zero from the earlier state.
  EXPECT_EQ(0xAB, vb->Data()[95]);
  EXPECT_EQ(0, vb->Data()[47]);
  EXPECT_EQ(D3DERR_INVALIDCALL, device.CreateVertexBuffer(0, kPGfxFvfMesh, &vb));
}

TEST_F(NullDeviceTest, RecordsAnIndexedDrawWithItsState) {
  auto vb = Vertices(4);
  auto ib = Indices({0, 1, 2, 0, 2, 3});
  PGfxMaterial material;
  material.diffuse = {1, 0.5f, 0.25f, 1};
  material.power = 10;
  device.SetMaterial(material);
  device.SetRenderState(PGfxRenderState::AlphaBlendEnable, 1);
  device.SetFVF(kPGfxFvfMesh);
  device.SetStreamSource(vb.get(), 0, 48);
  device.SetIndices(ib.get());
  ASSERT_EQ(S_OK, device.BeginScene());
  // Start index 3 with one triangle reads indices 3 to 5 of the six, that is 0, 2 and 3. The
  // record copies the vertices in the 4-vertex range, 4 * 48 bytes.
  ASSERT_EQ(S_OK, device.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, 4, 3, 1));
  // This change comes after the draw, so the record must still show blending on: each record holds
  // the state as it stood at the draw.
  device.SetRenderState(PGfxRenderState::AlphaBlendEnable, 0);
  ASSERT_EQ(S_OK, device.EndScene());

  ASSERT_EQ(1u, device.Draws().size());
  const PGfxDrawRecord &r = device.Draws()[0];
  EXPECT_EQ(PGfxDrawRecord::Call::IndexedPrimitive, r.call);
  EXPECT_EQ(vb.get(), r.buffer);
  EXPECT_EQ((std::vector<std::uint16_t>{0, 2, 3}), r.indices);
  ASSERT_EQ(4u * 48, r.vertices.size());
  EXPECT_EQ(material, r.state.material);
  EXPECT_EQ(1u, r.state.Render(PGfxRenderState::AlphaBlendEnable));
  EXPECT_TRUE(r.effect.empty());
  EXPECT_EQ(1u, device.SceneCount());
}

// The backend clock measures simulated work: it advances on buffer uploads at Unlock, on draws,
// and on Clear and Present, but not on state changes.
TEST_F(NullDeviceTest, BackendTimeGrowsWithDrawsAndUploadsOnly) {
  const double start = device.BackendSeconds();
  auto vb = Vertices(3);
  const double uploaded = device.BackendSeconds();
  EXPECT_GT(uploaded, start) << "the buffer's unlock uploads";
  device.SetFVF(kPGfxFvfMesh);
  device.SetStreamSource(vb.get(), 0, 48);
  device.SetRenderState(PGfxRenderState::ZEnable, 0);
  EXPECT_EQ(uploaded, device.BackendSeconds()) << "states stay with the device until a draw";
  // A refused draw never reaches the backend.
  EXPECT_NE(S_OK, device.DrawPrimitive(PGfxPrimitive::TriangleList, 1, 1));
  EXPECT_EQ(uploaded, device.BackendSeconds());
  ASSERT_EQ(S_OK, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));
  const double drawn = device.BackendSeconds();
  EXPECT_GT(drawn, uploaded);
  ASSERT_EQ(S_OK, device.Clear(kPGfxClearTarget, 0, 1.0f, 0));
  ASSERT_EQ(S_OK, device.Present());
  EXPECT_GT(device.BackendSeconds(), drawn);
}

TEST_F(NullDeviceTest, DrawsFromMemoryAreCopied) {
  device.SetFVF(kPGfxFvfScreen);
  float quad[4][7] = {};
  for (int i = 0; i < 4; ++i)
    quad[i][0] = float(i * 10);
  // Two strip triangles use 4 vertices of 28 bytes each. Writing to quad after the call must leave
  // the recorded copy at x = 30.
  ASSERT_EQ(S_OK, device.DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad, 28));
  quad[3][0] = -1;
  ASSERT_EQ(1u, device.Draws().size());
  const PGfxDrawRecord &r = device.Draws()[0];
  EXPECT_EQ(PGfxDrawRecord::Call::PrimitiveUP, r.call);
  ASSERT_EQ(4u * 28, r.vertices.size());
  float x3;
  std::memcpy(&x3, r.vertices.data() + 3 * 28, 4);
  EXPECT_EQ(30.0f, x3);
  EXPECT_EQ(kPGfxFvfScreen, r.state.fvf);
}

TEST_F(NullDeviceTest, RefusesDrawsThatWouldReadOutsideTheirVertices) {
  auto vb = Vertices(3);
  auto ib = Indices({0, 1, 3});
  device.SetFVF(kPGfxFvfMesh);
  device.SetStreamSource(vb.get(), 0, 48);
  device.SetIndices(ib.get());
  // The index 3 points past the 3 vertices, a base vertex of -1 is refused, and start index 1
  // needs indices 1 to 3 of a 3-index buffer.
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, 3, 0, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, -1, 0, 3, 0, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, 3, 1, 1));
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitive(PGfxPrimitive::TriangleList, 1, 1));
  EXPECT_EQ(S_OK, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));

  const std::uint16_t indices[3] = {4, 5, 7};
  MeshVertex vertices[8] = {};
  // With min index 4 and 3 vertices the range is 4 to 6, so index 7 falls outside; with 4 vertices
  // (4 to 7) the draw is accepted. The record then copies min index plus count, 8 vertices of 48
  // bytes.
  EXPECT_EQ(D3DERR_INVALIDCALL,
            device.DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 4, 3, 1, indices, vertices, 48));
  EXPECT_EQ(S_OK, device.DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 4, 4, 1, indices, vertices, 48));
  ASSERT_EQ(2u, device.Draws().size());
  EXPECT_EQ(8u * 48, device.Draws()[1].vertices.size());

  void *data = nullptr;
  // Drawing from a vertex buffer that is still locked is refused.
  vb->Lock(0, 0, &data, 0);
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));
  vb->Unlock();

  // Vertices closer than the format is long, or no format at all.
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, vertices, 28));
  // A stride of 12 is shorter than the 48-byte mesh format.
  device.SetStreamSource(vb.get(), 0, 12);
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));
  // Reset drops the vertex format, so the 48-byte draw after it has no format to check against.
  device.Reset();
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitiveUP(PGfxPrimitive::TriangleList, 1, vertices, 48));
}

// Destroying a bound buffer or texture clears its binding in the device, so a later draw finds no
// stream and is refused.
TEST_F(NullDeviceTest, ResourcesThatGoAreUnboundFromTheDevice) {
  auto vb = Vertices(3);
  std::unique_ptr<PGfxTexture> texture;
  ASSERT_EQ(S_OK, device.CreateTexture(4, 4, 1, 0, PGfxFormat::A8R8G8B8, &texture));
  device.SetFVF(kPGfxFvfMesh);
  device.SetStreamSource(vb.get(), 0, 48);
  device.SetTexture(2, texture.get());
  vb.reset();
  texture.reset();
  EXPECT_EQ(nullptr, device.State().stream);
  EXPECT_EQ(nullptr, device.State().texture[2]);
  EXPECT_EQ(D3DERR_INVALIDCALL, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));
}

// The buffer stays usable after its device is destroyed while the buffer was still bound.
TEST_F(NullDeviceTest, ResourcesMayOutliveTheirDevice) {
  auto other = std::make_unique<PGfxNullDevice>(8, 8);
  std::unique_ptr<PGfxVertexBuffer> vb;
  ASSERT_EQ(S_OK, other->CreateVertexBuffer(48, kPGfxFvfMesh, &vb));
  other->SetStreamSource(vb.get(), 0, 48);
  other.reset();
  void *data = nullptr;
  EXPECT_EQ(S_OK, vb->Lock(0, 0, &data, 0));
  EXPECT_EQ(S_OK, vb->Unlock());
}

TEST_F(NullDeviceTest, TexturesHaveTheirChainsAndLockableLevels) {
  std::unique_ptr<PGfxTexture> texture;
  // Levels 0 builds a full chain: 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1, five levels, with each
  // side halved down to no less than 1.
  ASSERT_EQ(S_OK, device.CreateTexture(16, 4, 0, 0, PGfxFormat::X8R8G8B8, &texture));
  EXPECT_EQ(5u, texture->Levels());
  PGfxLevelDesc desc;
  ASSERT_EQ(S_OK, texture->GetLevelDesc(2, &desc));
  EXPECT_EQ(4u, desc.width);
  EXPECT_EQ(1u, desc.height);
  EXPECT_EQ(D3DERR_INVALIDCALL, texture->GetLevelDesc(5, &desc));
  PGfxLockedRect rect;
  ASSERT_EQ(S_OK, texture->LockRect(1, &rect, 0));
  // Level 1 is 8 pixels wide at 4 bytes each, so its rows are 32 bytes; locking the same level
  // twice is refused.
  EXPECT_EQ(32, rect.pitch);
  EXPECT_EQ(D3DERR_INVALIDCALL, texture->LockRect(1, &rect, 0));
  static_cast<std::uint8_t *>(rect.bits)[33] = 7;
  EXPECT_EQ(S_OK, texture->UnlockRect(1));
  EXPECT_EQ(7, texture->LevelData(PGfxCubeFace::PositiveX, 1)[33]);
  // SetLod returns the previous value. A request of 9 is clamped to 4, the last level of the five.
  EXPECT_EQ(0u, texture->SetLod(2));
  EXPECT_EQ(2u, texture->SetLod(9));
  EXPECT_EQ(4u, texture->GetLod());

  ASSERT_EQ(S_OK, device.CreateTexture(8, 8, 1, 0, PGfxFormat::DXT5, &texture));
  ASSERT_EQ(S_OK, texture->LockRect(0, &rect, 0));
  // DXT5 rows count in 4 x 4 blocks: 8 pixels is two 16-byte blocks, giving a pitch of 32 and 64
  // bytes for the level.
  EXPECT_EQ(32, rect.pitch);
  EXPECT_EQ(64u, texture->LevelData(PGfxCubeFace::PositiveX, 0).size());

  // Two bytes a pixel; an odd width gives rows of no multiple of four.
  ASSERT_EQ(S_OK, device.CreateTexture(3, 5, 2, 0, PGfxFormat::R5G6B5, &texture));
  ASSERT_EQ(S_OK, texture->LockRect(0, &rect, 0));
  EXPECT_EQ(6, rect.pitch);
  EXPECT_EQ(30u, texture->LevelData(PGfxCubeFace::PositiveX, 0).size());
  // Level 1 of 3 x 5 is 1 x 2, which at two bytes a pixel is 4 bytes.
  EXPECT_EQ(4u, texture->LevelData(PGfxCubeFace::PositiveX, 1).size());
  EXPECT_STREQ("R5G6B5", PGfxFormatName(PGfxFormat::R5G6B5));
}

TEST_F(NullDeviceTest, RenderTargetsTakeTheViewportAndCannotBeLocked) {
  std::unique_ptr<PGfxTexture> target, plain;
  ASSERT_EQ(S_OK, device.CreateTexture(128, 64, 1, kPGfxUsageRenderTarget, PGfxFormat::A8R8G8B8, &target));
  ASSERT_EQ(S_OK, device.CreateTexture(128, 64, 1, 0, PGfxFormat::A8R8G8B8, &plain));
  // Only a texture created with the render target usage can be bound, and such a texture cannot be
  // locked.
  EXPECT_EQ(D3DERR_INVALIDCALL, device.SetRenderTarget(plain.get()));
  PGfxLockedRect rect;
  EXPECT_EQ(D3DERR_INVALIDCALL, target->LockRect(0, &rect, 0));
  ASSERT_EQ(S_OK, device.SetRenderTarget(target.get()));
  // Binding the target sets the viewport to its 128 x 64. Destroying it later unbinds it and
  // returns the viewport to the 640-wide back buffer.
  EXPECT_EQ((PGfxViewport{0, 0, 128, 64, 0, 1}), device.State().viewport);
  ASSERT_EQ(S_OK, device.Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF102030u, 1.0f, 0));
  ASSERT_EQ(1u, device.Clears().size());
  EXPECT_EQ(target.get(), device.Clears()[0].target);
  EXPECT_EQ(0xFF102030u, device.Clears()[0].color);
  target.reset();
  EXPECT_EQ(nullptr, device.State().renderTarget);
  EXPECT_EQ(640u, device.State().viewport.width);
}

TEST_F(NullDeviceTest, ScenesDoNotNest) {
  EXPECT_EQ(D3DERR_INVALIDCALL, device.EndScene());
  EXPECT_EQ(S_OK, device.BeginScene());
  EXPECT_EQ(D3DERR_INVALIDCALL, device.BeginScene());
  EXPECT_EQ(S_OK, device.EndScene());
  EXPECT_EQ(S_OK, device.Present());
  EXPECT_EQ(1u, device.PresentCount());
}

TEST_F(NullDeviceTest, ALostDeviceDrawsNothingUntilReset) {
  auto vb = Vertices(3);
  device.SetFVF(kPGfxFvfMesh);
  device.SetStreamSource(vb.get(), 0, 48);
  device.SetRenderState(PGfxRenderState::Lighting, 0);
  // While lost, draws and clears report S_OK but nothing is recorded, and Present reports the
  // loss.
  device.LoseDevice();
  EXPECT_EQ(PGfxDeviceStatus::NotReset, device.TestCooperativeLevel());
  EXPECT_EQ(S_OK, device.DrawPrimitive(PGfxPrimitive::TriangleList, 0, 1));
  EXPECT_EQ(S_OK, device.Clear(kPGfxClearTarget, 0, 1, 0));
  EXPECT_EQ(D3DERR_DEVICELOST, device.Present());
  EXPECT_TRUE(device.Draws().empty());
  EXPECT_TRUE(device.Clears().empty());

  // Reset takes the new back buffer size, restores default states such as Lighting, unbinds the
  // stream and sizes the viewport to 800. Buffer contents survive it: vertex 2 still has x = 2.
  ASSERT_EQ(S_OK, device.Reset(800, 600));
  EXPECT_EQ(PGfxDeviceStatus::Ok, device.TestCooperativeLevel());
  EXPECT_EQ(800u, device.BackBufferWidth());
  EXPECT_EQ(1u, device.State().Render(PGfxRenderState::Lighting));
  EXPECT_EQ(nullptr, device.State().stream);
  EXPECT_EQ(800u, device.State().viewport.width);
  EXPECT_EQ(2.0f, reinterpret_cast<const MeshVertex *>(vb->Data())[2].x);
  EXPECT_EQ(S_OK, device.Present());
}

// Reset is refused between BeginScene and EndScene and accepted once the scene has ended.
TEST_F(NullDeviceTest, NoResetInsideAScene) {
  device.BeginScene();
  EXPECT_EQ(D3DERR_INVALIDCALL, device.Reset());
  device.EndScene();
  EXPECT_EQ(S_OK, device.Reset());
}

// Position plus diffuse is 12 + 4 = 16 bytes. A normal with no position, or any unrecognised extra
// bit, gives a stride of 0. The vertex counts are: a strip of 2 triangles uses 4, 3 line-list
// lines use 6, and an empty fan uses 0.
TEST(GfxTypes, StridesOfVertexFormats) {
  EXPECT_EQ(48u, PGfxFvfStride(kPGfxFvfMesh));
  EXPECT_EQ(28u, PGfxFvfStride(kPGfxFvfScreen));
  EXPECT_EQ(16u, PGfxFvfStride(kPGfxFvfXyz | kPGfxFvfDiffuse));
  EXPECT_EQ(0u, PGfxFvfStride(kPGfxFvfNormal));
  EXPECT_EQ(0u, PGfxFvfStride(kPGfxFvfXyz | 0x8000));
  EXPECT_EQ(4u, PGfxVertexCount(PGfxPrimitive::TriangleStrip, 2));
  EXPECT_EQ(6u, PGfxVertexCount(PGfxPrimitive::LineList, 3));
  EXPECT_EQ(0u, PGfxVertexCount(PGfxPrimitive::TriangleFan, 0));
}

} // namespace
