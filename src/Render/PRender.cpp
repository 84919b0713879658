/*
 * Holds the renderer's shared state and sets up the graphics device. That state includes the
 * device and its anisotropy limit, the static layer opened and closed for filling, default render,
 * stage, sampler, material and fog states, and a sky made through a factory. It also covers lights
 * gathered per frame, camera slots keyed by id, fade and blur settings with a screen grid, debug
 * lines, and a cache of static meshes keyed by lower-case name. Most setters only store values
 * that drawing code reads later. Methods that touch the device return early, or skip that part,
 * when no device is set. SetSamplerStates reads the anisotropy limit that SetDevice stores, so it
 * gives that value only after SetDevice.
 */
#include "Render/PRender.h"

#include "Render/CPMaterial.h"
#include "Render/PIVertexBuffer.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/CPStringUtils.h"
#include "platform/gfx/PGfxDevice.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>

PRender *PRender::instance_ = nullptr;

PGfxMatrix ToGfx(const CPMatrix &m) {
  PGfxMatrix out;
  // The copy relies on both types holding sixteen floats in the same order; the assert catches a
  // size mismatch at compile time.
  static_assert(sizeof(out.m) == sizeof(CPMatrix));
  std::memcpy(out.m, &m[0][0], sizeof(out.m));
  return out;
}

PRender::PRender() {
  instance_ = this;
  // Construction makes this the instance, replacing any earlier one, and registers the renderer's
  // script functions again.
  RegisterRenderFunctions();
}

PRender::~PRender() {
  ReleaseStaticMeshes();
  // The pointer is cleared only when it still names this renderer, so a newer one stays reachable.
  if (instance_ == this)
    instance_ = nullptr;
}

void PRender::SetDevice(PGfxDevice *device) {
  device_ = device;
  // Without a device, the earlier anisotropy limit is kept.
  if (device)
    maxAnisotropy_ = static_cast<int>(device->MaxAnisotropy());
}

void PRender::SetDefaultShadowMaterial(CPMaterial *material) { shadowMaterial_ = material; }

void PRender::SetRenderList(CPRenderList *list) { renderList_ = list; }
void PRender::SetStaticLayer(PIVertexBuffer *layer) { staticLayer_ = layer; }
CPRenderList *PRender::GetRenderList() const { return renderList_; }
PIVertexBuffer *PRender::GetStaticLayer() const { return staticLayer_; }

bool PRender::BeginStaticLayer() {
  if (!staticLayer_) {
    GetLog().Print(0, "Static layer: the renderer has none to fill\n");
    return false;
  }
  // The current pair is locked over its whole capacity, vertices included, so AddStatic can fill
  // it until either capacity or the 16-bit index reach runs out.
  if (!staticLayer_->Lock(static_cast<int>(staticLayer_->GetVertexCapacity()),
                          static_cast<int>(staticLayer_->GetIndexCapacity()), true)) {
    GetLog().Print(0, "Static layer: it does not lock\n");
    return false;
  }
  return true;
}

void PRender::EndStaticLayer() {
  // Unlock makes the filled pair the draw pair and moves the ring to the next pair.
  if (staticLayer_)
    staticLayer_->Unlock(true);
}

namespace {

// One texture stage: the texture against a second argument, for colour and alpha.
void SetStage(PGfxDevice &d, int stage, std::uint32_t colorOp, std::uint32_t alphaOp, std::uint32_t secondArg) {
  d.SetTextureStageState(stage, PGfxStageState::ColorOp, colorOp);
  d.SetTextureStageState(stage, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  d.SetTextureStageState(stage, PGfxStageState::ColorArg2, secondArg);
  d.SetTextureStageState(stage, PGfxStageState::AlphaOp, alphaOp);
  d.SetTextureStageState(stage, PGfxStageState::AlphaArg1, PGfxTextureArgTexture);
  d.SetTextureStageState(stage, PGfxStageState::AlphaArg2, secondArg);
}

} // namespace

void PRender::ResetRenderStates() {
  if (!device_)
    return;
  PGfxDevice &d = *device_;
  d.SetTransform(PGfxTransform::View, ToGfx(glm::lookAtLH(CPVector3(0, 0, 14.5f), CPVector3(0), CPVector3(0, 0, 1))));
  // Field of view in radians, 4:3 aspect, depth from 0.1 to 1000 mapped to 0..1.
  d.SetTransform(PGfxTransform::Projection, ToGfx(glm::perspectiveLH_ZO(1.0995574f, 1.3333334f, 0.1f, 1000.0f)));

  d.SetRenderState(PGfxRenderState::SpecularEnable, false);
  d.SetRenderState(PGfxRenderState::Lighting, true);
  d.SetRenderState(PGfxRenderState::AlphaBlendEnable, false);
  d.SetRenderState(PGfxRenderState::ZEnable, true);
  d.SetRenderState(PGfxRenderState::ZWriteEnable, true);
  // The blend factors are set although blending is off, so enabling alpha blend later gives
  // source-alpha blending without further setup.
  d.SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
  d.SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);

  SetSamplerStates();

  // Stage 0 multiplies texture colour by the vertex diffuse and wraps in both directions.
  SetStage(d, 0, PGfxTextureOpModulate, PGfxTextureOpDisable, PGfxTextureArgDiffuse);
  d.SetSamplerState(0, PGfxSamplerState::AddressU, PGfxAddressWrap);
  d.SetSamplerState(0, PGfxSamplerState::AddressV, PGfxAddressWrap);

  d.SetRenderState(PGfxRenderState::ZFunc, PGfxCmpLessEqual);
  d.SetRenderState(PGfxRenderState::DitherEnable, true);
  d.SetRenderState(PGfxRenderState::Clipping, true);
  d.SetRenderState(PGfxRenderState::CullMode, PGfxCullCCW);
  d.SetRenderState(PGfxRenderState::Ambient, ambient_);

  d.SetFVF(kPGfxFvfMesh);

  // Stage 1 is disabled and clamped, and stage 2 is disabled, so only stage 0 takes effect until
  // something enables more.
  SetStage(d, 1, PGfxTextureOpDisable, PGfxTextureOpDisable, PGfxTextureArgCurrent);
  d.SetSamplerState(1, PGfxSamplerState::AddressU, PGfxAddressClamp);
  d.SetSamplerState(1, PGfxSamplerState::AddressV, PGfxAddressClamp);
  d.SetTextureStageState(2, PGfxStageState::ColorOp, PGfxTextureOpDisable);
  d.SetTextureStageState(2, PGfxStageState::AlphaOp, PGfxTextureOpDisable);

  // White diffuse and ambient with grey specular at power 10; the three sources below take colours
  // from this material, not from vertices.
  PGfxMaterial material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  material.specular = {0.3f, 0.3f, 0.3f, 1.0f};
  material.emissive = {0, 0, 0, 0};
  material.power = 10.0f;
  d.SetMaterial(material);
  d.SetRenderState(PGfxRenderState::DiffuseMaterialSource, PGfxMaterialSourceMaterial);
  d.SetRenderState(PGfxRenderState::SpecularMaterialSource, PGfxMaterialSourceMaterial);
  d.SetRenderState(PGfxRenderState::AmbientMaterialSource, PGfxMaterialSourceMaterial);

  d.SetRenderState(PGfxRenderState::FogEnable, false);
  d.SetRenderState(PGfxRenderState::FogVertexMode, PGfxFogLinear);
  d.SetRenderStateFloat(PGfxRenderState::FogDensity, 0.0f);
  d.SetRenderStateFloat(PGfxRenderState::FogStart, 50.0f);
  const float distance = static_cast<float>(g_distance);
  // Linear fog runs from 50 to 90% of g_distance; for example, a distance of 500 ends fog at 450.
  d.SetRenderStateFloat(PGfxRenderState::FogEnd, distance - 0.1f * distance);
  d.SetRenderState(PGfxRenderState::FogColor, fogColor_);

  auto screen = std::make_unique<CPBaseCamera>();
  // Orthographic over pixels with left 0, right g_screenWidth, bottom g_screenHeight and top 0, so
  // y grows downwards from the top-left corner.
  screen->SetMatrix(glm::orthoLH_ZO(0.0f, static_cast<float>(g_screenWidth), static_cast<float>(g_screenHeight), 0.0f,
                                    0.0f, 1.0f));
  // The slot points at the new camera before screenCamera_ gives up the previous one.
  SetCameraSlot(kScreenCameraSlot, screen.get());
  screenCamera_ = std::move(screen);
}

void PRender::SetSamplerStates() {
  if (!device_)
    return;
  PGfxDevice &d = *device_;
  const float a = g_aniso;
  // With anisotropy, stage 0 is set here and the linear loop starts at stage 1; otherwise both
  // stages get linear filtering.
  const int first = a > 0.0f ? 1 : 0;
  if (a > 0.0f) {
    const int m = maxAnisotropy_;
    // The level is ceil(limit × g_aniso), capped at the limit; with a limit of 16, 0.3 gives
    // ceil(4.8) = 5, and 2 gives 32, capped to 16.
    const double c = std::ceil(static_cast<double>(m) * a);
    const int n = c <= m ? static_cast<int>(c) : m;
    d.SetSamplerState(0, PGfxSamplerState::MagFilter, PGfxFilterAnisotropic);
    d.SetSamplerState(0, PGfxSamplerState::MinFilter, PGfxFilterAnisotropic);
    d.SetSamplerState(0, PGfxSamplerState::MipFilter, PGfxFilterLinear);
    d.SetSamplerState(0, PGfxSamplerState::MaxAnisotropy, static_cast<std::uint32_t>(n));
  }
  for (int s = first; s < 2; ++s)
    for (PGfxSamplerState state : {PGfxSamplerState::MagFilter, PGfxSamplerState::MinFilter, PGfxSamplerState::MipFilter})
      d.SetSamplerState(static_cast<std::uint32_t>(s), state, PGfxFilterLinear);
}

// Starts null; each renderer copies the current value into skyFactory_ when it is constructed.
PRender::SkyFactory PRender::defaultSkyFactory_ = nullptr;

void PRender::SetLevelLight(PGfxLight *light, std::function<void()> changed) {
  levelLight_ = light;
  // A null light drops the callback, so LevelLightChanged does nothing until a light is set again.
  levelLightChanged_ = light ? std::move(changed) : std::function<void()>();
}

void PRender::LevelLightChanged() {
  if (levelLightChanged_)
    levelLightChanged_();
}

void PRender::LoadSky(int level) {
  // The old sky is destroyed first; without a factory, or when it returns null, the level has no
  // sky.
  sky_.reset();
  skyTime_ = -1.0f;
  if (!skyFactory_)
    return;
  sky_ = skyFactory_();
  if (sky_)
    sky_->Load(level);
}

CPVector3 PRender::WorldToScreen(const CPVector3 &p) const {
  const CPVector4 r = viewProjection_ * CPVector4(p, 1.0f);
  const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
  // Clip space to pixels: x = (x/w + 1) × width/2, and y is flipped so +1 is the top row; at width
  // 640, x/w = 0 gives 320. z is always 0.
  return CPVector3((r.x / r.w + 1.0f) * w / 2.0f, h / 2.0f - h * (r.y / r.w) / 2.0f, 0.0f);
}

void PRender::AddLight(const PGfxLight &light) {
  // Lights past the 30th in a frame are dropped without notice.
  if (lightCount_ < kMaxLights)
    lights_[lightCount_++] = light;
}

void PRender::ApplyLights() {
  if (device_) {
    // Each collected light goes to its own index and is enabled; the last directional one becomes
    // the directional light, and indices up to 29 beyond the count are disabled.
    for (int i = 0; i < lightCount_; ++i) {
      device_->SetLight(static_cast<std::uint32_t>(i), lights_[i]);
      if (lights_[i].type == PGfxLightDirectional)
        directionalLight_ = lights_[i];
      device_->LightEnable(static_cast<std::uint32_t>(i), true);
    }
    for (int i = lightCount_; i < kMaxLights; ++i)
      device_->LightEnable(static_cast<std::uint32_t>(i), false);
  }
  // The count is reset even without a device, so each frame collects its lights anew.
  lightCount_ = 0;
}

void PRender::SetCameraSlot(int id, CPBaseCamera *camera) {
  // The map creates a slot on first use; changes counts every update of the slot.
  CPCameraSlot &slot = cameraSlots_[id];
  ++slot.changes;
  slot.id = id;
  slot.camera = camera;
}

void PRender::SetCameraMatrix(int id, const CPMatrix &matrix) {
  CPCameraSlot &slot = cameraSlots_[id];
  ++slot.changes;
  slot.id = id;
  // Once set, overridden stays true; SetCameraSlot does not clear it.
  slot.overridden = true;
  slot.matrix = matrix;
}

const CPCameraSlot *PRender::GetCameraSlot(int id) const {
  auto it = cameraSlots_.find(id);
  // Null for an id never set; std::map keeps the returned pointer valid across later inserts.
  return it == cameraSlots_.end() ? nullptr : &it->second;
}

void PRender::SetFade(float x) {
  // The negated test also turns NaN into 0; x is clamped to 0..1 and then scaled, so 0.5 with a
  // maximum of 255 gives 127.5.
  if (!(x >= 0.0f))
    x = 0.0f;
  if (x > 1.0f)
    x = 1.0f;
  const float maximum = static_cast<float>(fadeMaximum_);
  fade_ = x * maximum;
  if (fade_ < 0.0f)
    fade_ = 0.0f;
  if (fade_ > maximum)
    fade_ = maximum;
}

void PRender::SetMotionBlur(float amount) {
  // An amount of 0 turns motion blur off and stores 0.
  motionBlurOn_ = amount != 0.0f;
  motionBlur_ = motionBlurOn_ ? amount : 0.0f;
}

void PRender::SetBlurGrid(int columns, int rows) {
  // A refused size keeps the previous grid.
  if (columns < 1 || rows < 1) {
    GetLog().Print(0, "Radial-blur grid %d x %d refused: it needs at least one cell\n", columns, rows);
    return;
  }
  gridColumns_ = columns;
  gridRows_ = rows;
  const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
  blurGrid_.clear();
  // The grid holds (columns+1) × (rows+1) white vertices row by row; 4 × 3 cells give 20 vertices,
  // with pixel positions and u, v from 0 to 1.
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(columns);
      const float v = static_cast<float>(r) / static_cast<float>(rows);
      blurGrid_.push_back({u * w, v * h, 0.0f, 1.0f, 0xFFFFFFFFu, u, v});
    }
  blurDirections_.assign(blurGrid_.size(), CPVector2(0.0f));
  AimBlurGrid(0.0f);
}

void PRender::SetBlurCentre(float c) {
  // Only with g_blur set; otherwise the directions keep their last aim.
  if (g_blur != 0)
    AimBlurGrid(c);
}

void PRender::AimBlurGrid(float c) {
  // The centre is mid-width, with y = (c+1) × height/2: c = −1 is the top, 0 the middle and 1 the
  // bottom; at height 480, c = 0.5 gives 360.
  const CPVector2 centre(static_cast<float>(g_screenWidth) / 2.0f, (c + 1.0f) * static_cast<float>(g_screenHeight) / 2.0f);
  for (std::size_t i = 0; i < blurGrid_.size(); ++i) {
    const CPVector2 d = CPVector2(blurGrid_[i].x, blurGrid_[i].y) - centre;
    const float length = glm::length(d);
    // Each vertex gets a unit vector pointing away from the centre; a vertex exactly at the centre
    // gets zero.
    blurDirections_[i] = length > 0.0f ? d / length : CPVector2(0.0f);
  }
}

void PRender::SetAmbient(std::uint32_t color, float r, float g, float b) {
  ambient_ = color;
  SetSecondaryColor(r, g, b);
  // The secondary colour's alpha is forced to 1.
  secondary_[3] = 1.0f;
  if (device_)
    device_->SetRenderState(PGfxRenderState::Ambient, color);
}

void PRender::AddDebugLine(std::uint32_t color, const CPVector3 &a, const CPVector3 &b) {
  debugLines_ = true;
  for (const CPVector3 &p : {a, b}) {
    // Each line adds two vertices holding only position and colour; other fields are zeroed.
    CPMeshVertex v{};
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.diffuse = color;
    debugLineVertices_.push_back(v);
  }
}

void PRender::ClearDebugLines() {
  debugLines_ = false;
  debugLineVertices_.clear();
}

CPStaticMesh *PRender::GetStaticMesh(const std::string &key, const CPMeshVertex *vertices,
                                     const std::uint16_t *indices, int vertexCount, int indexCount) {
  // A key already cached returns its mesh, and the passed data are ignored.
  const std::string k = Lowered(key);
  if (auto it = staticMeshes_.find(k); it != staticMeshes_.end())
    return it->second.get();
  // Failures are not cached, so a later call with the same key tries again.
  if (!device_ || vertexCount <= 0 || indexCount <= 0 || !vertices || !indices) {
    GetLog().Print(0, "Static mesh \"%s\": no device or no geometry (%d vertices, %d indices)\n", key.c_str(),
                   vertexCount, indexCount);
    return nullptr;
  }
  auto mesh = std::make_unique<CPStaticMesh>();
  const std::uint32_t vertexBytes = static_cast<std::uint32_t>(vertexCount) * sizeof(CPMeshVertex);
  const std::uint32_t indexBytes = static_cast<std::uint32_t>(indexCount) * sizeof(std::uint16_t);
  HRESULT hr = device_->CreateVertexBuffer(vertexBytes, kPGfxFvfMesh, &mesh->vertexBuffer);
  if (SUCCEEDED(hr))
    hr = device_->CreateIndexBuffer(indexBytes, &mesh->indexBuffer);
  void *vertexData = nullptr, *indexData = nullptr;
  if (SUCCEEDED(hr))
    hr = mesh->vertexBuffer->Lock(0, 0, &vertexData, 0);
  if (SUCCEEDED(hr)) {
    hr = mesh->indexBuffer->Lock(0, 0, &indexData, 0);
    // When the index lock fails, the vertex buffer is unlocked so nothing stays locked as the mesh
    // is dropped.
    if (FAILED(hr))
      mesh->vertexBuffer->Unlock();
  }
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Static mesh \"%s\": buffers of %d vertices and %d indices cannot be made\n", key.c_str(),
                   vertexCount, indexCount);
    // The mesh and any buffer already created are freed on return.
    return nullptr;
  }
  std::memcpy(vertexData, vertices, vertexBytes);
  std::memcpy(indexData, indices, indexBytes);
  // CPU copies of the geometry are kept beside the device buffers.
  mesh->vertices.assign(vertices, vertices + vertexCount);
  mesh->indices.assign(indices, indices + indexCount);
  mesh->vertexBuffer->Unlock();
  mesh->indexBuffer->Unlock();
  mesh->vertexCount = vertexCount;
  // Triangles are counted as whole index triples; 10 indices give 3.
  mesh->triangleCount = indexCount / 3;
  CPStaticMesh *result = mesh.get();
  staticMeshes_[k] = std::move(mesh);
  return result;
}

void PRender::ReleaseStaticMeshes() {
  for (auto &[key, mesh] : staticMeshes_) {
    // Each mesh's buffers are freed before the map is cleared; pointers returned by GetStaticMesh
    // dangle afterwards.
    mesh->vertexBuffer.reset();
    mesh->indexBuffer.reset();
  }
  staticMeshes_.clear();
}
