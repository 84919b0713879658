/*
 * Gtest cases for the renderer's state handling on the recording device: fade and anisotropy
 * clamping, level render states and the screen camera, the thirty-slot light list, static meshes,
 * camera slots, projection to the screen, the loading screen and post-effect values. Each case
 * drives the renderer, then reads its getters or the device's recorded state and draws. Lua cases
 * check that script functions reach the renderer and place and test scene objects, and the last
 * case checks how a render object pairs its own vertices and its child parts' with world matrices
 * and groups them into deformation clusters.
 */
#include "RenderFixture.h"

#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptTables.h"
#include "world/CPGameObject.h"

#include <cmath>
#include <cstring>

namespace {

using RenderTest = RenderFixture;

// Copies a draw's bytes into screen vertices, rounding down to whole vertices.
std::vector<CPScreenVertex> ScreenVertices(const PGfxDrawRecord &draw) {
  std::vector<CPScreenVertex> v(draw.vertices.size() / sizeof(CPScreenVertex));
  std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(CPScreenVertex));
  return v;
}

// A white light at (x, 0, 0), a point light unless another type is given.
PGfxLight Light(float x, PGfxLightType type = PGfxLightPoint) {
  PGfxLight l;
  l.type = type;
  l.position = {x, 0, 0};
  l.diffuse = {1, 1, 1, 1};
  return l;
}

} // namespace

TEST_F(RenderTest, FadeIsClampedIntoItsRange) {
  render->SetFadeMaximum(200);
  // The fade is clamped to [0, 1] and scaled by the maximum: 0.25 x 200 = 50, 1.5 gives 200, -2
  // gives 0, and NaN ends as 0.
  const std::pair<float, float> cases[] = {{1.5f, 200.0f}, {-2.0f, 0.0f}, {0.25f, 50.0f}, {NAN, 0.0f}, {1.0f, 200.0f}};
  for (auto [in, out] : cases) {
    render->SetFade(in);
    EXPECT_FLOAT_EQ(render->GetFade(), out) << in;
  }
}

TEST_F(RenderTest, AnisotropyFollowsTheSettingUpToTheDevicesMaximum) {
  ASSERT_EQ(device->MaxAnisotropy(), 16u);
  // g_aniso scales the device maximum of 16: 0.5 gives 8, 2 is held at 16, and 0.01 x 16 = 0.16 is
  // raised to 1.
  const std::pair<float, std::uint32_t> cases[] = {{0.5f, 8}, {2.0f, 16}, {1.0f, 16}, {0.01f, 1}};
  for (auto [aniso, expected] : cases) {
    g_aniso = aniso;
    render->SetSamplerStates();
    const PGfxDeviceState &s = device->State();
    EXPECT_EQ(s.Sampler(0, PGfxSamplerState::MaxAnisotropy), expected) << aniso;
    EXPECT_EQ(s.Sampler(0, PGfxSamplerState::MinFilter), PGfxFilterAnisotropic);
    EXPECT_EQ(s.Sampler(0, PGfxSamplerState::MipFilter), PGfxFilterLinear);
    EXPECT_EQ(s.Sampler(1, PGfxSamplerState::MinFilter), PGfxFilterLinear);
  }
  g_aniso = 0.0f;
  render->SetSamplerStates();
  // With g_aniso 0 the magnification filter is linear.
  EXPECT_EQ(device->State().Sampler(0, PGfxSamplerState::MagFilter), PGfxFilterLinear);
}

TEST_F(RenderTest, LevelDefaultsAndTheScreenCamera) {
  g_distance = 300;
  g_screenWidth = 800;
  g_screenHeight = 600;
  render->SetFogColor(0xFF102030u);
  render->SetAmbientColor(0xFF404040u);
  render->ResetRenderStates();
  const PGfxDeviceState &s = device->State();
  EXPECT_EQ(s.Render(PGfxRenderState::CullMode), PGfxCullCCW);
  EXPECT_EQ(s.Render(PGfxRenderState::ZFunc), PGfxCmpLessEqual);
  EXPECT_EQ(s.Render(PGfxRenderState::Ambient), 0xFF404040u);
  EXPECT_EQ(s.Render(PGfxRenderState::FogColor), 0xFF102030u);
  // Fog stays off after the reset.
  EXPECT_EQ(s.Render(PGfxRenderState::FogEnable), 0u);
  // For g_distance 300 the fog ends at 270 and starts at 50.
  EXPECT_FLOAT_EQ(s.RenderFloat(PGfxRenderState::FogEnd), 270.0f);
  EXPECT_FLOAT_EQ(s.RenderFloat(PGfxRenderState::FogStart), 50.0f);
  EXPECT_EQ(s.Stage(0, PGfxStageState::ColorOp), PGfxTextureOpModulate);
  EXPECT_EQ(s.Stage(1, PGfxStageState::ColorOp), PGfxTextureOpDisable);
  EXPECT_EQ(s.Sampler(1, PGfxSamplerState::AddressU), PGfxAddressClamp);
  EXPECT_EQ(s.fvf, kPGfxFvfMesh);
  EXPECT_FLOAT_EQ(s.material.power, 10.0f);
  EXPECT_FLOAT_EQ(s.material.specular.r, 0.3f);
  // The view looks down from (0, 0, 14.5): the origin is 14.5 in front.
  const PGfxMatrix &view = s.Transform(PGfxTransform::View);
  EXPECT_FLOAT_EQ(view.m[3][2], 14.5f);

  const CPCameraSlot *slot = render->GetCameraSlot(PRender::kScreenCameraSlot);
  ASSERT_TRUE(slot && slot->camera);
  // Each ResetRenderStates sets the screen camera once, counted in changes: 1 here, 2 after the
  // second call.
  EXPECT_EQ(slot->changes, 1);
  // Pixel (800, 600) is the lower right corner of clip space.
  const CPVector3 corner = cpm::TransformCoord(CPVector3(800, 600, 0), slot->camera->view);
  EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
  EXPECT_NEAR(corner.y, -1.0f, 1e-6f);
  render->ResetRenderStates();
  EXPECT_EQ(render->GetCameraSlot(PRender::kScreenCameraSlot)->changes, 2);
}

TEST_F(RenderTest, TheLightListHoldsThirtyAndEmptiesWhenApplied) {
  // Light 3 is directional and the rest are point lights.
  for (int i = 0; i < 31; ++i)
    render->AddLight(Light(static_cast<float>(i), i == 3 ? PGfxLightDirectional : PGfxLightPoint));
  EXPECT_EQ(render->GetLightCount(), 30);
  // Slot 29 is switched off on the device beforehand, and ApplyLights switches it back on.
  device->LightEnable(29, false);
  render->ApplyLights();
  // Applying empties the list.
  EXPECT_EQ(render->GetLightCount(), 0);
  const PGfxDeviceState &s = device->State();
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(s.lightEnabled[i]) << i;
    EXPECT_EQ(s.light[i].position.x, static_cast<float>(i));
  }
  // The directional light among those applied is kept.
  EXPECT_EQ(render->GetDirectionalLight().position.x, 3.0f);
  render->AddLight(Light(100));
  render->ApplyLights();
  // A second apply with one light enables slot 0 and turns off the 29 left on from before.
  EXPECT_TRUE(s.lightEnabled[0]);
  for (int i = 1; i < 30; ++i)
    EXPECT_FALSE(s.lightEnabled[i]) << i;
}

TEST_F(RenderTest, StaticMeshesAreSharedByKeyInAnyCase) {
  CPMeshVertex v[3] = {};
  v[1].x = 1.0f;
  v[2].y = 1.0f;
  const std::uint16_t i[3] = {0, 1, 2};
  // Three vertices and three indices make one triangle: the index count over 3.
  CPStaticMesh *a = render->GetStaticMesh("Car.msh body", v, i, 3, 3);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->triangleCount, 1);
  EXPECT_EQ(a->vertexCount, 3);
  ASSERT_EQ(a->vertexBuffer->Size(), 3 * sizeof(CPMeshVertex));
  EXPECT_EQ(std::memcmp(a->vertexBuffer->Data(), v, sizeof v), 0);
  EXPECT_EQ(std::memcmp(a->indexBuffer->Data(), i, sizeof i), 0);
  // The key matches regardless of case, and the existing mesh comes back without the null data
  // being read.
  EXPECT_EQ(render->GetStaticMesh("CAR.MSH BODY", nullptr, nullptr, 0, 0), a);
  EXPECT_EQ(render->StaticMeshCount(), 1u);
  // Zero counts make no mesh.
  EXPECT_EQ(render->GetStaticMesh("empty", v, i, 0, 0), nullptr);
  render->ReleaseStaticMeshes();
  EXPECT_EQ(render->StaticMeshCount(), 0u);
}

TEST_F(RenderTest, CameraSlotsCountTheirChanges) {
  CPBaseCamera camera;
  render->SetCameraSlot(7, &camera);
  CPMatrix m = cpm::Translation(1, 2, 3);
  // SetCameraSlot and SetCameraMatrix each count one change, giving 2, and the matrix marks the
  // slot overridden.
  render->SetCameraMatrix(7, m);
  const CPCameraSlot *slot = render->GetCameraSlot(7);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->changes, 2);
  EXPECT_EQ(slot->id, 7);
  EXPECT_EQ(slot->camera.Get(), &camera);
  EXPECT_TRUE(slot->overridden);
  EXPECT_EQ(slot->matrix, m);
  // A slot never set is null.
  EXPECT_EQ(render->GetCameraSlot(8), nullptr);
  render->SetCameraSlot(7, nullptr);
}

TEST_F(RenderTest, WorldToScreenProjectsWithTheFramesViewProjection) {
  g_screenWidth = 1000;
  g_screenHeight = 500;
  render->SetViewProjection(cpm::Scaling(0.5f, 0.25f, 1.0f));
  // After the scaling clip x = 0.5 and y = 0.5; screen x = (0.5 + 1) / 2 x 1000 = 750 and y = (1 -
  // 0.5) / 2 x 500 = 125, with y running down.
  const CPVector3 p = render->WorldToScreen(CPVector3(1.0f, 2.0f, 3.0f));
  EXPECT_FLOAT_EQ(p.x, 750.0f);
  EXPECT_FLOAT_EQ(p.y, 125.0f);
  EXPECT_FLOAT_EQ(p.z, 0.0f);
}

TEST_F(RenderTest, TheLoadingScreenDrawsTheBackgroundAndABarOfPercentRepeats) {
  g_screenWidth = 800;
  g_screenHeight = 600;
  // A background quad and the bar, after one clear to black and followed by one present.
  render->DrawLoadingScreen(50);
  ASSERT_EQ(device->Draws().size(), 2u);
  ASSERT_EQ(device->Clears().size(), 1u);
  EXPECT_EQ(device->Clears()[0].color, 0xFF000000u);
  EXPECT_EQ(device->PresentCount(), 1u);
  const auto back = ScreenVertices(device->Draws()[0]);
  ASSERT_EQ(back.size(), 4u);
  // The corner at 800 - 0.5 and 600 - 0.5 carries a half-pixel offset.
  EXPECT_FLOAT_EQ(back[1].x, 799.5f);
  EXPECT_FLOAT_EQ(back[1].y, 599.5f);
  EXPECT_FLOAT_EQ(back[1].v, 0.75f);
  ASSERT_TRUE(device->Draws()[0].state.texture[0]);
  // back2.jpg, 256 wide, covers the background.
  EXPECT_EQ(device->Draws()[0].state.texture[0]->Width(), 256u);
  const auto bar = ScreenVertices(device->Draws()[1]);
  // The bar is laid out in 1024 x 768 coordinates whatever the screen: 50 percent puts its left
  // edge at x = 512, it spans rows 758 to 768, and its texture repeats 50 times.
  EXPECT_FLOAT_EQ(bar[0].x, 512.0f);
  EXPECT_FLOAT_EQ(bar[0].y, 758.0f);
  EXPECT_FLOAT_EQ(bar[1].y, 768.0f);
  EXPECT_FLOAT_EQ(bar[0].u, 50.0f);
  EXPECT_FLOAT_EQ(bar[2].x, 0.0f);
  EXPECT_EQ(bar[0].diffuse, 0xFFFFFFFFu);
  const PGfxDeviceState &s = device->Draws()[1].state;
  EXPECT_EQ(s.fvf, kPGfxFvfScreen);
  EXPECT_EQ(s.Render(PGfxRenderState::ZEnable), 0u);
  // The bar is drawn blended, without a depth test.
  EXPECT_EQ(s.Render(PGfxRenderState::AlphaBlendEnable), 1u);
  // The bar texture is load.tga, 16 high.
  EXPECT_EQ(s.texture[0]->Height(), 16u);

  device->ClearRecords();
  render->DrawLoadingScreen(0);
  // At 0 percent the bar's left edge is at x = 0.
  EXPECT_FLOAT_EQ(ScreenVertices(device->Draws()[1])[0].x, 0.0f);
}

TEST_F(RenderTest, LoadingScreenFilesMissingAreSilentAndBrokenOnesReported) {
  // back2.jpg is removed and load.tga replaced by bytes that are not an image.
  Remove("Data/Textures/back2.jpg");
  Write("Data/Textures/load.tga", "not an image");
  render->DrawLoadingScreen(10);
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(device->Draws()[0].state.texture[0], nullptr);
  EXPECT_EQ(device->Draws()[1].state.texture[0], nullptr);
  // The missing file logs nothing, while the broken one logs DXError with its name.
  EXPECT_EQ(log.find("back2"), std::string::npos) << log;
  EXPECT_NE(log.find("DXError"), std::string::npos);
  EXPECT_NE(log.find("load.tga"), std::string::npos);
  // The next call tries again.
  std::filesystem::copy_file(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Textures/back2.jpg",
                             dir.Path() / "Data/Textures/back2.jpg");
  // The failed tries leave nothing cached: the copied back2.jpg is found on the next call, whose
  // background draw is index 2.
  render->DrawLoadingScreen(10);
  EXPECT_NE(device->Draws()[2].state.texture[0], nullptr);
}

TEST_F(RenderTest, PostEffectValuesAndTheBlurGrid) {
  render->SetMotionBlur(0.4f);
  EXPECT_TRUE(render->IsMotionBlurOn());
  render->SetMotionBlur(0.0f);
  EXPECT_FALSE(render->IsMotionBlurOn());
  EXPECT_EQ(render->GetMotionBlur(), 0.0f);

  g_screenWidth = 200;
  g_screenHeight = 100;
  // 2 x 2 cells have 3 x 3 = 9 corner points; point 8 is the far corner (200, 100).
  render->SetBlurGrid(2, 2);
  ASSERT_EQ(render->GetBlurGrid().size(), 9u);
  EXPECT_FLOAT_EQ(render->GetBlurGrid()[8].x, 200.0f);
  g_blur = 1;
  render->SetBlurCentre(1.0f); // centre (100, 100)
  // Point 0 at (0, 0) minus the centre (100, 100) is (-100, -100), divided by its length
  // sqrt(20000).
  const CPVector2 d = render->GetBlurDirections()[0];
  EXPECT_NEAR(d.x, -100.0f / std::sqrt(20000.0f), 1e-6f);
  EXPECT_NEAR(d.y, -100.0f / std::sqrt(20000.0f), 1e-6f);
  EXPECT_EQ(render->GetBlurDirections()[7], CPVector2(0.0f)); // the centre itself
  g_blur = 0;
  // With g_blur 0, SetBlurCentre leaves the directions as they were.
  render->SetBlurCentre(-1.0f);
  EXPECT_EQ(render->GetBlurDirections()[0], d);
}

TEST_F(RenderTest, ScriptFunctionsReachTheRenderer) {
  // With a maximum of 100, SetFade(0.5) reads back as 50.
  render->SetFadeMaximum(100);
  lua_State *L = CPLuaScript::OpenScriptState(ScriptTables());
  // GetTextureSize returns 0, 0 both for a path climbing out with .. and for an absent file, and
  // the first of these is named in the log.
  ASSERT_EQ(luaL_dostring(L, R"(
    SetFade(0.5)
    SetMotionBlur(0.25)
    SetRadialBlur(2)
    SetLightCoeff(0.75)
    DrawLine(1, 2, 3, 4, 5, 6)
    InitWarning(42.9)
    local w, h = GetTextureSize("Data\\Textures\\load.tga")
    assert(w == 4 and h == 16, tostring(w) .. " " .. tostring(h))
    w, h = GetTextureSize("../../etc/passwd")
    assert(w == 0 and h == 0)
    w, h = GetTextureSize("Data\\Textures\\none.tga")
    assert(w == 0 and h == 0)
  )"),
            0)
      << lua_tostring(L, -1);
  lua_close(L);
  EXPECT_FLOAT_EQ(render->GetFade(), 50.0f);
  EXPECT_FLOAT_EQ(render->GetMotionBlur(), 0.25f);
  EXPECT_FLOAT_EQ(render->GetRadialBlur(), 2.0f);
  EXPECT_FLOAT_EQ(render->GetLightCoeff(), 0.75f);
  ASSERT_EQ(render->GetDebugLineVertices().size(), 2u);
  // DrawLine draws in red, its second vertex at (4, 5, 6).
  EXPECT_EQ(render->GetDebugLineVertices()[1].diffuse, 0xFFFF0000u);
  EXPECT_FLOAT_EQ(render->GetDebugLineVertices()[1].z, 6.0f);
  ASSERT_EQ(device->Draws().size(), 2u);
  // InitWarning draws two quads; the second one's u is 42, the fraction of 42.9 dropped.
  EXPECT_FLOAT_EQ(ScreenVertices(device->Draws()[1])[0].u, 42.0f);
  EXPECT_NE(log.find("../../etc/passwd"), std::string::npos);
}

TEST_F(RenderTest, ScriptsPlaceObjectsTestVisibilityAndSetTheLevelLight) {
  CPGameObject crate("crate");
  crate.SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f)));
  auto *lid = new CPGameObject("lid");
  lid->SetPosition(1, 0, 0);
  crate.AddChild(lid);
  // The lid sits at local (1, 0, 0) under the crate.
  crate.UpdateTransform();
  CPPerspectiveCamera camera(1.0f, 0.5f, 100.0f);
  camera.SetEye(CPVector3(0, -10, 0));
  camera.SetTarget(CPVector3(0, 0, 0));
  lua_State *L = CPLuaScript::OpenScriptState(ScriptTables());
  lua_pushlightuserdata(L, static_cast<CPManagedObject *>(&crate));
  lua_setglobal(L, "crate");
  auto run = [&](const char *code) {
    ASSERT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
  };

  // Roll first, then pitch, then yaw: x turns to y and stays there.
  run("SetPTransformation(crate, 1, 2, 3, math.pi / 2, 0, math.pi / 2) SetPTransformation(nil, 1, 1, 1, 0, 0, 0)");
  // The crate at (1, 2, 3) turns the lid's offset (1, 0, 0) onto (0, 1, 0), giving (1, 3, 3); the
  // call with nil is accepted without error.
  const CPVector3 at = cpm::GetTranslation(lid->GetWorldTransform());
  EXPECT_NEAR(at.x, 1.0f, 1e-5f);
  EXPECT_NEAR(at.y, 3.0f, 1e-5f);
  EXPECT_NEAR(at.z, 3.0f, 1e-5f);
  EXPECT_TRUE(crate.IsMoved());
  // Later placements work from position and rotation again.
  crate.SetPosition(5, 0, 0);
  crate.UpdateTransform();
  // After SetPosition and UpdateTransform the crate is at (5, 0, 0) and unturned, so the lid is at
  // 6.
  EXPECT_EQ(cpm::GetTranslation(lid->GetWorldTransform()), CPVector3(6, 0, 0));

  // Without a level there is no light and nothing is visible.
  CPPerspectiveCamera::SetCurrent(&camera);
  run("assert(select('#', GetLight()) == 0) SetLight(1) assert(CheckVisible(crate) == false)");
  // GetLight logs this when no level light is set.
  EXPECT_NE(log.find("GetLight: there is no level light"), std::string::npos);

  PGfxLight level;
  level.type = PGfxLightDirectional;
  level.range = 10000.0f;
  render->SetLevelLight(&level);
  // SetLight takes twelve colour values in groups of four, the second group specular and the third
  // ambient by the checks below, then three direction values; type and range are left alone.
  run(R"(
    SetLight(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1, 1.1, 1.2, 0, 0.6, -0.8)
    local v = {GetLight()}
    assert(#v == 15)
    for i = 1, 12 do assert(math.abs(v[i] - i / 10) < 1e-6, i) end
    assert(v[13] == 0 and math.abs(v[14] - 0.6) < 1e-6 and math.abs(v[15] + 0.8) < 1e-6)
    assert(CheckVisible(crate) == true)
    assert(CheckVisible(nil) == false)
  )");
  EXPECT_FLOAT_EQ(level.specular.g, 0.6f);
  EXPECT_FLOAT_EQ(level.ambient.a, 1.2f);
  EXPECT_EQ(level.type, PGfxLightDirectional);
  EXPECT_FLOAT_EQ(level.range, 10000.0f);

  crate.SetPosition(0, -30, 0); // behind the camera
  crate.UpdateTransform();
  // The crate is now behind the camera.
  run("assert(CheckVisible(crate) == false)");
  CPPerspectiveCamera::SetCurrent(nullptr);
  // With no current camera CheckVisible is false.
  run("assert(CheckVisible(crate) == false)");
  render->SetLevelLight(nullptr);
  lua_close(L);
}

TEST_F(RenderTest, DeformationPairsEveryBodyAndPartVertexWithItsWorldMatrix) {
  auto mesh = [](CPGameObject *object, std::initializer_list<float> xs) {
    std::vector<CPMeshVertex> v;
    for (float x : xs) {
      CPMeshVertex m{};
      m.x = x;
      m.diffuse = 0xFF00FF00u;
      v.push_back(m);
    }
    // A render object built directly on the part, with no index data.
    auto *visual = new CPRenderObject(object);
    visual->SetMesh(std::move(v), {});
    object->SetVisual(visual);
    return visual;
  };
  CPGameObject body("body");
  CPRenderObject *hull = mesh(&body, {0.0f, 0.05f, 1.0f});
  auto *door = new CPGameObject("door");
  door->SetPosition(0, 2, 0);
  mesh(door, {0.0f, 0.2f});
  body.AddChild(door);
  auto *wheel = new CPGameObject("w0");
  mesh(wheel, {5.0f});
  body.AddChild(wheel);
  body.SetPosition(3, 0, 0);
  body.UpdateTransform();

  hull->BuildDeformationClusters();
  EXPECT_TRUE(hull->IsDeformable());
  const auto &entries = hull->DeformationEntries();
  // Body vertices are entries 0 to 2 and door vertices 3 and 4; the wheel named w0 is left out.
  ASSERT_EQ(entries.size(), 5u) << "the body once, the door, no wheel";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].part, i < 3 ? &body : door) << i;
    // The local copies have their diffuse set to white.
    EXPECT_EQ(entries[i].Local().diffuse, 0xFFFFFFFFu) << i;
  }
  // The door at (0, 2, 0) under the body at (3, 0, 0) makes (3, 2, 0).
  EXPECT_EQ(cpm::GetTranslation(entries[4].World()), CPVector3(3, 2, 0));
  EXPECT_FLOAT_EQ(entries[4].Local().x, 0.2f);
  // Within 0.1 in object space a group, within 0.3 a cluster; small spans get a 0.3 box.
  auto &clusters = hull->Clusters();
  ASSERT_EQ(clusters.size(), 2u);
  // Local x values 0, 0.05, 1.0, 0 and 0.2: entries 0, 1 and 3 group within 0.1, entry 4 at 0.2
  // joins their cluster within 0.3, and entry 2 at 1.0 stands alone.
  EXPECT_EQ(clusters[0].groups, (std::vector<std::vector<int>>{{0, 1, 3}, {4}}));
  EXPECT_EQ(clusters[1].groups, (std::vector<std::vector<int>>{{2}}));
  EXPECT_EQ(clusters[0].box.GetCentre(), CPVector3(0.0f));
  EXPECT_EQ(clusters[1].box.GetCentre(), CPVector3(1, 0, 0));
  // The lone point at 1.0 has no span, so its box gets half size 0.3.
  EXPECT_EQ(clusters[1].box.GetHalf(), CPVector3(0.3f));
}
