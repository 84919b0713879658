/*
 * Checks and records every state, resource and draw call made through the device, then passes the
 * accepted work to the backend's virtual New* and Execute* methods. Each setter checks its index
 * and value and stores the value into state_. If the check fails it returns D3DERR_INVALIDCALL and
 * changes nothing. Draws read that stored state, check each vertex or index they would touch, and
 * pack what they need into a Draw. Backend work runs inside a PGfxBackendTimer, so its wall time
 * adds up on the shared link. While status_ is not Ok, Clear and the draws still run their checks
 * but skip the backend.
 */
#include "platform/gfx/PGfxDevice.h"

#include "core/CPLog.h"
#include "platform/gfx/PGfxDeviceLink.h"
#include "platform/gfx/PGfxEffectFile.h"
#include "platform/gfx/PGfxImageData.h"
#include "platform/gfx/PGfxStateValues.h"

#include <algorithm>


PGfxDevice::PGfxDevice(std::uint32_t width, std::uint32_t height)
    : link_(std::make_shared<PGfxDeviceLink>()), width_(width), height_(height) {
  // Resources hold the shared link and can outlive the device. Pointing it here lets them reach
  // the device; the destructor below sets it back to null so they stop.
  link_->device = this;
  SetDefaults();
}

PGfxDevice::~PGfxDevice() { link_->device = nullptr; }

double PGfxDevice::BackendSeconds() const { return link_->backendSeconds; }

// Builds a fresh PGfxDeviceState and replaces state_ with it whole. Any field not set below keeps
// its member default (null buffer, texture and target bindings, fvf 0, every light disabled). So
// Reset also unbinds everything.
void PGfxDevice::SetDefaults() {
  PGfxDeviceState s;
  auto rs = [&s](PGfxRenderState state, std::uint32_t v) { s.render[static_cast<int>(state)] = v; };
  rs(PGfxRenderState::ZEnable, 1);
  rs(PGfxRenderState::ZWriteEnable, 1);
  rs(PGfxRenderState::ZFunc, PGfxCmpLessEqual);
  rs(PGfxRenderState::AlphaBlendEnable, 0);
  rs(PGfxRenderState::SrcBlend, PGfxBlendOne);
  rs(PGfxRenderState::DestBlend, PGfxBlendZero);
  rs(PGfxRenderState::AlphaTestEnable, 0);
  rs(PGfxRenderState::AlphaRef, 0);
  rs(PGfxRenderState::AlphaFunc, PGfxCmpAlways);
  rs(PGfxRenderState::CullMode, PGfxCullCCW);
  rs(PGfxRenderState::Lighting, 1);
  rs(PGfxRenderState::SpecularEnable, 0);
  rs(PGfxRenderState::Ambient, 0);
  rs(PGfxRenderState::ColorVertex, 1);
  rs(PGfxRenderState::DiffuseMaterialSource, PGfxMaterialSourceColor1);
  rs(PGfxRenderState::SpecularMaterialSource, PGfxMaterialSourceColor2);
  rs(PGfxRenderState::AmbientMaterialSource, PGfxMaterialSourceMaterial);
  rs(PGfxRenderState::EmissiveMaterialSource, PGfxMaterialSourceMaterial);
  rs(PGfxRenderState::NormalizeNormals, 0);
  rs(PGfxRenderState::FogEnable, 0);
  rs(PGfxRenderState::FogColor, 0);
  rs(PGfxRenderState::FogVertexMode, PGfxFogNone);
  rs(PGfxRenderState::FogTableMode, PGfxFogNone);
  // Float render states are stored as their bit pattern and read back through RenderFloat.
  rs(PGfxRenderState::FogStart, PGfxFloatBits(0.0f));
  rs(PGfxRenderState::FogEnd, PGfxFloatBits(1.0f));
  rs(PGfxRenderState::FogDensity, PGfxFloatBits(1.0f));
  rs(PGfxRenderState::DitherEnable, 0);
  rs(PGfxRenderState::Clipping, 1);
  rs(PGfxRenderState::TextureFactor, 0xFFFFFFFFu);
  rs(PGfxRenderState::ColorWriteEnable, 0xF);
  for (auto &sampler : s.sampler) {
    sampler[static_cast<int>(PGfxSamplerState::AddressU)] = PGfxAddressWrap;
    sampler[static_cast<int>(PGfxSamplerState::AddressV)] = PGfxAddressWrap;
    sampler[static_cast<int>(PGfxSamplerState::AddressW)] = PGfxAddressWrap;
    sampler[static_cast<int>(PGfxSamplerState::MagFilter)] = PGfxFilterPoint;
    sampler[static_cast<int>(PGfxSamplerState::MinFilter)] = PGfxFilterPoint;
    sampler[static_cast<int>(PGfxSamplerState::MipFilter)] = PGfxFilterNone;
    sampler[static_cast<int>(PGfxSamplerState::MaxAnisotropy)] = 1;
  }
  // Stage 0 modulates the texture by the current colour and takes alpha from the texture; every
  // later stage is disabled. TexCoordIndex gives stages 0 and 1 their own coordinate set and all
  // others set 0, e.g. stage 3 gets 0.
  for (int i = 0; i < kPGfxStageCount; ++i) {
    auto &stage = s.stage[i];
    stage[static_cast<int>(PGfxStageState::ColorOp)] = i == 0 ? PGfxTextureOpModulate : PGfxTextureOpDisable;
    stage[static_cast<int>(PGfxStageState::ColorArg1)] = PGfxTextureArgTexture;
    stage[static_cast<int>(PGfxStageState::ColorArg2)] = PGfxTextureArgCurrent;
    stage[static_cast<int>(PGfxStageState::AlphaOp)] = i == 0 ? PGfxTextureOpSelectArg1 : PGfxTextureOpDisable;
    stage[static_cast<int>(PGfxStageState::AlphaArg1)] = PGfxTextureArgTexture;
    stage[static_cast<int>(PGfxStageState::AlphaArg2)] = PGfxTextureArgCurrent;
    stage[static_cast<int>(PGfxStageState::TexCoordIndex)] = i < 2 ? i : 0;
  }
  for (auto &light : s.light) {
    light.type = PGfxLightDirectional;
    light.diffuse = {1, 1, 1, 0};
    light.direction = {0, 0, 1};
  }
  // The viewport covers the whole back buffer with depth 0 to 1. It reads width_, so Reset must
  // store the new size before calling this.
  s.viewport = {0, 0, width_, height_, 0, 1};
  state_ = s;
}

HRESULT PGfxDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t fvf,
                                       std::unique_ptr<PGfxVertexBuffer> *buffer) {
  // An fvf of 0 is accepted here, but a non-zero fvf must have a non-zero stride.
  if (!buffer || length == 0 || (fvf != 0 && PGfxFvfStride(fvf) == 0))
    return D3DERR_INVALIDCALL;
  return NewVertexBuffer(length, fvf, buffer);
}

HRESULT PGfxDevice::CreateIndexBuffer(std::uint32_t length, std::unique_ptr<PGfxIndexBuffer> *buffer) {
  if (!buffer || length == 0)
    return D3DERR_INVALIDCALL;
  return NewIndexBuffer(length, buffer);
}

HRESULT PGfxDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                  std::uint32_t usage, PGfxFormat format, std::unique_ptr<PGfxTexture> *texture) {
  // Each side must be between 1 and 8192.
  if (!texture || width == 0 || height == 0 || width > 8192 || height > 8192 || format == PGfxFormat::Unknown)
    return D3DERR_INVALIDCALL;
  // A render target must be uncompressed and have at most one level. A levels value of 0 is then
  // forced to 1 below instead of becoming a full chain.
  if ((usage & kPGfxUsageRenderTarget) && (PGfxIsCompressed(format) || levels > 1))
    return D3DERR_INVALIDCALL;
  const std::uint32_t full = PGfxFullChainLevels(width, height);
  if (usage & kPGfxUsageRenderTarget)
    levels = 1;
  // A levels value of 0 asks for the full chain; a larger request is clamped to the full chain.
  levels = levels == 0 ? full : std::min(levels, full);
  return NewTexture(format, width, height, levels, 1, usage, texture);
}

HRESULT PGfxDevice::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, PGfxFormat format,
                                      std::unique_ptr<PGfxTexture> *texture) {
  if (!texture || edge == 0 || edge > 8192 || format == PGfxFormat::Unknown)
    return D3DERR_INVALIDCALL;
  const std::uint32_t full = PGfxFullChainLevels(edge, edge);
  levels = levels == 0 ? full : std::min(levels, full);
  // Six faces and usage 0, so a cube texture can never be bound as a render target.
  return NewTexture(format, edge, edge, levels, 6, 0, texture);
}

HRESULT PGfxDevice::CreateTextureFromFileInMemory(const void *bytes, std::size_t size, std::uint32_t levels,
                                                  bool cube, std::unique_ptr<PGfxTexture> *texture,
                                                  PGfxImageInfo *info) {
  if (!texture || !bytes)
    return D3DERR_INVALIDCALL;
  PGfxImageData image;
  if (!PGfxDecodeImageFile(bytes, size, &image))
    return D3DXERR_INVALIDDATA;
  // info is filled as soon as decoding succeeds, even when a later check rejects the image.
  if (info)
    *info = image.info;
  if (cube && image.faces != 6)
    return D3DXERR_INVALIDDATA;
  // A file with several faces loaded as a 2D texture keeps only its first face.
  if (!cube && image.faces != 1)
    image.KeepFirstFace();
  // With levels 0, a single-level file gets a built chain and a multi-level file keeps its own
  // chain. A request below the file's count trims it, and a larger one keeps what the file has:
  // for a 9-level file, 4 gives 4 and 12 gives 9.
  if (levels == 0 && image.levels == 1)
    image.BuildMipChain();
  if (levels != 0 && levels < image.levels)
    image.KeepLevels(levels);
  // The size limit is checked on the decoded top level; the level changes above leave it as it is.
  if (image.width > 8192 || image.height > 8192)
    return D3DXERR_INVALIDDATA;
  std::unique_ptr<PGfxTexture> created;
  // The texture is built in a local, so the caller's pointer is set only when every level has
  // uploaded. An early return destroys the partial texture.
  HRESULT hr = NewTexture(image.format, image.width, image.height, image.levels, image.faces, 0, &created);
  if (FAILED(hr))
    return hr;
  for (std::uint32_t f = 0; f < image.faces; ++f)
    for (std::uint32_t l = 0; l < image.levels; ++l) {
      PGfxLockedRect rect;
      // Face index f becomes a cube face; a 2D texture only ever uses f = 0.
      const auto face = static_cast<PGfxCubeFace>(f);
      if (FAILED(created->LockRect(face, l, &rect, 0)))
        return E_FAIL;
      const std::vector<std::uint8_t> &src = image.Level(f, l);
      // Copies the decoded level's bytes in one run starting at rect.bits.
      std::copy(src.begin(), src.end(), static_cast<std::uint8_t *>(rect.bits));
      created->UnlockRect(face, l);
    }
  *texture = std::move(created);
  return S_OK;
}

HRESULT PGfxDevice::CreateEffect(const std::string &name, const void *source, std::size_t size,
                                 PGfxEffectPool *pool, std::unique_ptr<PGfxEffect> *effect, std::string *errors) {
  // A null source is allowed only with size 0.
  if (!effect || (!source && size))
    return D3DERR_INVALIDCALL;
  auto file = std::make_shared<PGfxEffectFile>();
  std::string message;
  // Parsing comes first. Its message is logged at level 1 and copied to errors; the backend step
  // below handles its own message the same way.
  if (!PGfxParseEffectFile(static_cast<const char *>(source), size, file.get(), &message)) {
    GetLog().Print(1, "Effect %s: %s\n", name.c_str(), message.c_str());
    if (errors)
      *errors = message;
    return D3DXERR_INVALIDDATA;
  }
  HRESULT hr = NewEffect(name, std::move(file), pool, effect, &message);
  if (FAILED(hr)) {
    GetLog().Print(1, "Effect %s: %s\n", name.c_str(), message.c_str());
    if (errors)
      *errors = message;
  }
  return hr;
}

// Only stores the value. The setters in this group make no backend call.
HRESULT PGfxDevice::SetRenderState(PGfxRenderState state, std::uint32_t value) {
  const int i = static_cast<int>(state);
  if (i < 0 || i >= kPGfxRenderStateCount || !PGfxValidRenderValue(state, value))
    return D3DERR_INVALIDCALL;
  state_.render[i] = value;
  return S_OK;
}

HRESULT PGfxDevice::SetSamplerState(std::uint32_t sampler, PGfxSamplerState state, std::uint32_t value) {
  const int i = static_cast<int>(state);
  if (sampler >= kPGfxSamplerCount || i < 0 || i >= kPGfxSamplerStateCount || !PGfxValidSamplerValue(state, value))
    return D3DERR_INVALIDCALL;
  state_.sampler[sampler][i] = value;
  return S_OK;
}

HRESULT PGfxDevice::SetTextureStageState(std::uint32_t stage, PGfxStageState state, std::uint32_t value) {
  const int i = static_cast<int>(state);
  if (stage >= kPGfxStageCount || i < 0 || i >= kPGfxStageStateCount || !PGfxValidStageValue(state, value))
    return D3DERR_INVALIDCALL;
  state_.stage[stage][i] = value;
  return S_OK;
}

HRESULT PGfxDevice::SetTransform(PGfxTransform transform, const PGfxMatrix &matrix) {
  const int i = static_cast<int>(transform);
  if (i < 0 || i >= kPGfxTransformCount)
    return D3DERR_INVALIDCALL;
  state_.transform[i] = matrix;
  return S_OK;
}

HRESULT PGfxDevice::SetLight(std::uint32_t index, const PGfxLight &light) {
  // The light type must lie in the PGfxLightPoint to PGfxLightDirectional range.
  if (index >= kPGfxMaxLights || light.type < PGfxLightPoint || light.type > PGfxLightDirectional)
    return D3DERR_INVALIDCALL;
  state_.light[index] = light;
  return S_OK;
}

HRESULT PGfxDevice::LightEnable(std::uint32_t index, bool enable) {
  if (index >= kPGfxMaxLights)
    return D3DERR_INVALIDCALL;
  state_.lightEnabled[index] = enable;
  return S_OK;
}

HRESULT PGfxDevice::SetMaterial(const PGfxMaterial &material) {
  state_.material = material;
  return S_OK;
}

HRESULT PGfxDevice::SetViewport(const PGfxViewport &viewport) {
  const std::uint32_t w = state_.renderTarget ? state_.renderTarget->Width() : width_;
  const std::uint32_t h = state_.renderTarget ? state_.renderTarget->Height() : height_;
  // Bounds come from the bound target, or the back buffer when none is bound. x and y are checked
  // against the size first, so w - x and h - y cannot wrap. For example, w = 800, x = 600, width =
  // 300 fails because 300 > 200. The negated depth comparisons also reject NaN.
  if (viewport.width == 0 || viewport.height == 0 || viewport.x > w || viewport.y > h ||
      viewport.width > w - viewport.x || viewport.height > h - viewport.y || !(viewport.minZ >= 0) ||
      !(viewport.maxZ <= 1) || !(viewport.minZ <= viewport.maxZ))
    return D3DERR_INVALIDCALL;
  state_.viewport = viewport;
  return S_OK;
}

HRESULT PGfxDevice::SetFVF(std::uint32_t fvf) {
  // Unlike CreateVertexBuffer, fvf 0 is refused here.
  if (PGfxFvfStride(fvf) == 0)
    return D3DERR_INVALIDCALL;
  state_.fvf = fvf;
  return S_OK;
}

HRESULT PGfxDevice::SetStreamSource(const PGfxVertexBuffer *buffer, std::uint32_t offset, std::uint32_t stride) {
  // An offset equal to the buffer size passes and leaves no whole vertices. A null buffer unbinds
  // and zeroes offset and stride.
  if (buffer && (offset > buffer->Size() || stride == 0))
    return D3DERR_INVALIDCALL;
  state_.stream = buffer;
  state_.streamOffset = buffer ? offset : 0;
  state_.streamStride = buffer ? stride : 0;
  return S_OK;
}

HRESULT PGfxDevice::SetIndices(const PGfxIndexBuffer *buffer) {
  state_.indices = buffer;
  return S_OK;
}

HRESULT PGfxDevice::SetTexture(std::uint32_t sampler, const PGfxTexture *texture) {
  if (sampler >= kPGfxSamplerCount)
    return D3DERR_INVALIDCALL;
  state_.texture[sampler] = texture;
  return S_OK;
}

HRESULT PGfxDevice::SetRenderTarget(const PGfxTexture *target) {
  if (target && !(target->Usage() & kPGfxUsageRenderTarget))
    return D3DERR_INVALIDCALL;
  state_.renderTarget = target;
  // The viewport always becomes the whole new target, dropping any earlier viewport.
  state_.viewport = {0, 0, target ? target->Width() : width_, target ? target->Height() : height_, 0, 1};
  {
    // The timer's scope ends after the backend call, so only that call is counted.
    PGfxBackendTimer timer(link_.get());
    ExecuteSetRenderTarget(target);
  }
  return S_OK;
}

HRESULT PGfxDevice::Clear(std::uint32_t flags, PGfxColor color, float z, std::uint32_t stencil) {
  // Flag bits other than target, z-buffer and stencil are refused, and z must lie in [0, 1]; NaN
  // fails.
  if ((flags & ~std::uint32_t(kPGfxClearTarget | kPGfxClearZBuffer | kPGfxClearStencil)) || !(z >= 0 && z <= 1))
    return D3DERR_INVALIDCALL;
  // On a lost device a valid Clear reports success without reaching the backend.
  if (status_ != PGfxDeviceStatus::Ok)
    return S_OK;
  {
    PGfxBackendTimer timer(link_.get());
    ExecuteClear(flags, color, z, stencil);
  }
  return S_OK;
}

// Scenes only track nesting and count BeginScene calls; the draws do not check inScene_.
HRESULT PGfxDevice::BeginScene() {
  if (inScene_)
    return D3DERR_INVALIDCALL;
  inScene_ = true;
  ++scenes_;
  return S_OK;
}

HRESULT PGfxDevice::EndScene() {
  if (!inScene_)
    return D3DERR_INVALIDCALL;
  inScene_ = false;
  return S_OK;
}

// The timer is destroyed after ExecutePresent returns, so presenting is counted in BackendSeconds.
HRESULT PGfxDevice::Present() {
  if (status_ != PGfxDeviceStatus::Ok)
    return D3DERR_DEVICELOST;
  PGfxBackendTimer timer(link_.get());
  return ExecutePresent();
}

HRESULT PGfxDevice::Reset(std::uint32_t width, std::uint32_t height) {
  if (inScene_)
    return D3DERR_INVALIDCALL;
  // A width or height of 0 keeps the current one.
  const std::uint32_t w = width ? width : width_, h = height ? height : height_;
  if (w > 8192 || h > 8192)
    return D3DERR_INVALIDCALL;
  // The backend resets first. If it fails, size, status and state stay as they were.
  HRESULT hr = ExecuteReset(w, h);
  if (FAILED(hr))
    return hr;
  width_ = w;
  height_ = h;
  status_ = PGfxDeviceStatus::Ok;
  // The bound effect pass is dropped and SetDefaults builds the viewport from the new width_ and
  // height_. The backend is then pointed back at the back buffer to match the null target.
  effect_ = nullptr;
  SetDefaults();
  ExecuteSetRenderTarget(nullptr);
  return S_OK;
}

void PGfxDevice::BindEffectPass(const PGfxEffect *effect) { effect_ = effect; }

// Compares pointer identity against every binding, so one call serves buffers, textures, targets
// and effects.
void PGfxDevice::Forget(const void *resource) {
  if (state_.stream == resource)
    state_.stream = nullptr;
  if (state_.indices == resource)
    state_.indices = nullptr;
  for (auto &texture : state_.texture)
    if (texture == resource)
      texture = nullptr;
  // Goes through SetRenderTarget so the backend also switches away and the viewport resets to the
  // back buffer.
  if (state_.renderTarget == resource)
    SetRenderTarget(nullptr);
  if (effect_ == resource)
    effect_ = nullptr;
}

// Vertices closer together than the vertex format is long would make the
// last one reach past its memory.
HRESULT PGfxDevice::CheckDraw(PGfxPrimitive type, std::uint32_t primCount, std::uint32_t stride) const {
  // The primitive type must lie in the PointList to TriangleFan range.
  if (type < PGfxPrimitive::PointList || type > PGfxPrimitive::TriangleFan)
    return D3DERR_INVALIDCALL;
  // primCount is capped at 1 << 24, which is 16,777,216.
  if (primCount > (1u << 24))
    return D3DERR_INVALIDCALL;
  // Uses the format set by SetFVF. While fvf is still the default 0, needed is 0 and every draw is
  // refused.
  const std::uint32_t needed = PGfxFvfStride(state_.fvf);
  if (needed == 0 || stride < needed)
    return D3DERR_INVALIDCALL;
  return S_OK;
}

HRESULT PGfxDevice::DrawPrimitive(PGfxPrimitive type, std::uint32_t startVertex, std::uint32_t primCount) {
  HRESULT hr = CheckDraw(type, primCount, state_.streamStride);
  if (FAILED(hr))
    return hr;
  const PGfxVertexBuffer *vb = state_.stream;
  if (!vb || vb->IsLocked())
    return D3DERR_INVALIDCALL;
  const std::uint32_t stride = state_.streamStride;
  // The number of whole vertices after the stream offset. With a size of 1000, an offset of 40 and
  // a stride of 32, 960 / 32 gives 30, so startVertex + count must not exceed 30.
  const std::uint64_t span = (vb->Size() - state_.streamOffset) / stride;
  const std::uint32_t count = PGfxVertexCount(type, primCount);
  // The sum is done in 64 bits so a large startVertex cannot wrap past the check.
  if (std::uint64_t(startVertex) + count > span)
    return D3DERR_INVALIDCALL;
  // A zero-vertex draw or a lost device passes every check and then does nothing.
  if (count == 0 || status_ != PGfxDeviceStatus::Ok)
    return S_OK;
  // vertices starts at the stream offset; first carries startVertex and baseVertex is 0.
  Draw d{type, primCount, count, vb->Data() + state_.streamOffset, static_cast<std::uint32_t>(span), stride,
         nullptr, startVertex, vb, state_.streamOffset, 0};
  {
    PGfxBackendTimer timer(link_.get());
    Execute(d);
  }
  return S_OK;
}

HRESULT PGfxDevice::DrawIndexedPrimitive(PGfxPrimitive type, std::int32_t baseVertex, std::uint32_t,
                                         std::uint32_t, std::uint32_t startIndex, std::uint32_t primCount) {
  HRESULT hr = CheckDraw(type, primCount, state_.streamStride);
  if (FAILED(hr))
    return hr;
  const PGfxVertexBuffer *vb = state_.stream;
  const PGfxIndexBuffer *ib = state_.indices;
  if (!vb || !ib || vb->IsLocked() || ib->IsLocked())
    return D3DERR_INVALIDCALL;
  const std::uint32_t count = PGfxVertexCount(type, primCount);
  // The index buffer holds 16-bit indices, so Size() / 2 of them; 600 bytes gives 300.
  if (std::uint64_t(startIndex) + count > ib->Size() / 2)
    return D3DERR_INVALIDCALL;
  const std::uint32_t stride = state_.streamStride;
  const std::int64_t span = (vb->Size() - state_.streamOffset) / stride;
  // indices already points at startIndex, so the check loop and the backend both start from there.
  const auto *indices = reinterpret_cast<const std::uint16_t *>(ib->Data()) + startIndex;
  // Every vertex an index names must lie in the buffer.
  for (std::uint32_t i = 0; i < count; ++i) {
    // baseVertex may be negative. The sum is done in 64 bits and must land in [0, span).
    const std::int64_t v = std::int64_t(indices[i]) + baseVertex;
    if (v < 0 || v >= span)
      return D3DERR_INVALIDCALL;
  }
  if (count == 0 || status_ != PGfxDeviceStatus::Ok)
    return S_OK;
  // Passes the indices already offset by startIndex, along with startIndex itself as first and the
  // signed baseVertex.
  Draw d{type, primCount, count, vb->Data() + state_.streamOffset, static_cast<std::uint32_t>(span), stride,
         indices, startIndex, vb, state_.streamOffset, baseVertex};
  {
    PGfxBackendTimer timer(link_.get());
    Execute(d);
  }
  return S_OK;
}

HRESULT PGfxDevice::DrawPrimitiveUP(PGfxPrimitive type, std::uint32_t primCount, const void *vertices,
                                    std::uint32_t stride) {
  HRESULT hr = CheckDraw(type, primCount, stride);
  if (FAILED(hr))
    return hr;
  if (!vertices || stride == 0)
    return D3DERR_INVALIDCALL;
  const std::uint32_t count = PGfxVertexCount(type, primCount);
  if (count == 0 || status_ != PGfxDeviceStatus::Ok)
    return S_OK;
  // Caller memory has no buffer, so buffer is null and the span is exactly the count vertices read
  // in order.
  Draw d{type, primCount, count, static_cast<const std::uint8_t *>(vertices), count, stride, nullptr, 0,
         nullptr, 0, 0};
  {
    PGfxBackendTimer timer(link_.get());
    Execute(d);
  }
  return S_OK;
}

HRESULT PGfxDevice::DrawIndexedPrimitiveUP(PGfxPrimitive type, std::uint32_t minIndex, std::uint32_t numVertices,
                                           std::uint32_t primCount, const std::uint16_t *indices,
                                           const void *vertices, std::uint32_t stride) {
  HRESULT hr = CheckDraw(type, primCount, stride);
  if (FAILED(hr))
    return hr;
  if (!vertices || !indices || stride == 0)
    return D3DERR_INVALIDCALL;
  const std::uint32_t count = PGfxVertexCount(type, primCount);
  // One past the highest index allowed: with minIndex 10 and numVertices 5, every index must be 10
  // to 14.
  const std::uint64_t span = std::uint64_t(minIndex) + numVertices;
  for (std::uint32_t i = 0; i < count; ++i)
    if (indices[i] < minIndex || indices[i] >= span)
      return D3DERR_INVALIDCALL;
  if (count == 0 || status_ != PGfxDeviceStatus::Ok)
    return S_OK;
  // The indices stay absolute into vertices, and the span ends at minIndex + numVertices.
  Draw d{type, primCount, count, static_cast<const std::uint8_t *>(vertices), static_cast<std::uint32_t>(span),
         stride, indices, 0, nullptr, 0, 0};
  {
    PGfxBackendTimer timer(link_.get());
    Execute(d);
  }
  return S_OK;
}
