// The frame: the one place that draws the game world.
#include "Render/CPEffectManager.h"
#include "Render/CPMaterial.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/CPQuadTreeNode.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/PAVIPlayer.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/gfx/PGfxDevice.h"
#include "world/CPGameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstring>

namespace {

// Copies the components in r, g, b, a order. The light colour reaches the effects in this form.
PGfxVector4 ColorVector(const PGfxColorValue &c) { return {c.r, c.g, c.b, c.a}; }

// Sets the per-frame values of an effect: once through the pool for pooled
// effects, by name on effects outside it.
class FrameParameters {
public:
  // Defaults to identity. DrawScreens sets only viewProjection and time, so the view matrices stay
  // identity for screen draws.
  CPMatrix view{1.0f}, viewInverse{1.0f}, viewProjection{1.0f};
  PGfxVector4 light, lightColor, ambient, cameraPos;
  // Linear fog for effects that declare these: (start, end, on, density)
  // and the colour.
  PGfxVector4 fog, fogColor;
  // Written to each effect's time handle in SetOn, not through the shared effect.
  float time = 0.0f;

  // Writes every shared parameter once to the manager's shared effect. With no manager or no
  // shared effect it does nothing. RenderFrame calls it before any WithMaterial, so the pooled
  // check in SetOn compares against this frame's values.
  void SetShared(CPEffectManager *manager) {
    PGfxEffect *shared = manager ? manager->GetSharedEffect() : nullptr;
    if (!shared)
      return;
    for (int p = 0; p < kSharedParameterCount; ++p)
      Set(shared, manager->GetSharedHandle(p), p);
  }

  // Matrices for geometry with this world transform.
  void SetOn(CPEffect &effect, CPEffectManager *manager, const CPMatrix &world) {
    PGfxEffect *e = effect.GetEffect();
    PGfxEffect *shared = manager ? manager->GetSharedEffect() : nullptr;
    for (int p = 0; p < kSharedParameterCount; ++p) {
      PGfxHandle h = effect.GetSharedParameterHandle(p);
      if (!h)
        continue;
      // A parameter counts as pooled when the effect reads the same value as the shared effect's
      // slot. SetShared has already written that value this frame, so writing it again is skipped.
      const bool pooled = shared && e->GetValue(h) == shared->GetValue(manager->GetSharedHandle(p));
      // These two depend on the world transform, which differs per draw, so they are always
      // written, even when pooled.
      const bool perObject = p == kWorldViewProjection || p == kWorldView;
      if (!pooled || perObject)
        Set(e, h, p, world);
    }
    // Time and fog are set directly on every effect that declares them, whether pooled or not.
    if (effect.GetTimeHandle())
      e->SetFloat(effect.GetTimeHandle(), time);
    if (PGfxHandle h = effect.GetFogHandle())
      e->SetVector(h, fog);
    if (PGfxHandle h = effect.GetFogColorHandle())
      e->SetVector(h, fogColor);
  }

private:
  // A null handle and any index the switch does not list write nothing. world defaults to
  // identity, so from SetShared the world-view-projection matrix equals viewProjection, and
  // world-view equals view.
  void Set(PGfxEffect *e, PGfxHandle h, int p, const CPMatrix &world = CPMatrix(1.0f)) {
    if (!h)
      return;
    switch (p) {
    case kViewInverse:
      e->SetMatrix(h, ToGfx(viewInverse));
      break;
    case kLight:
      e->SetVector(h, light);
      break;
    case kLightColor:
      e->SetVector(h, lightColor);
      break;
    case kWorldViewProjection:
      e->SetMatrix(h, ToGfx(cpm::Multiply(world, viewProjection)));
      break;
    case kViewProjection:
      e->SetMatrix(h, ToGfx(viewProjection));
      break;
    case kWorldView:
      e->SetMatrix(h, ToGfx(cpm::Multiply(world, view)));
      break;
    case kAmbient:
      e->SetVector(h, ambient);
      break;
    case kCameraPos:
      e->SetVector(h, cameraPos);
      break;
    }
  }
};

// Binds the first min(texture count, handle count) textures in order. For example, a block of 3
// textures with 2 handles binds 2, and the third texture is ignored. A null texture in the block
// binds null to its slot. A material with no block binds nothing and leaves the effect's earlier
// textures in place.
void BindTextures(CPEffect &effect, const CPMaterial &material) {
  PGfxEffect *e = effect.GetEffect();
  const CPTextureBlock *block = material.GetTextureBlock();
  const auto &handles = effect.GetTextureHandles();
  const int n = block ? std::min<int>(block->GetCount(), static_cast<int>(handles.size())) : 0;
  for (int i = 0; i < n; ++i) {
    CPTexture *t = block->GetTexture(i);
    e->SetTexture(handles[static_cast<std::size_t>(i)], t ? t->GetTexture() : nullptr);
  }
}

// Runs draw once per pass of the material's effect, with its parameters set.
template <class Draw> void WithMaterial(CPMaterial *material, FrameParameters &frame, const CPMatrix &world, Draw draw) {
  // A missing material, CPEffect or device effect skips the draw entirely, with no error.
  // Parameters and textures are set before the passes run, so every pass sees them.
  CPEffect *effect = material ? material->GetEffect() : nullptr;
  PGfxEffect *e = effect ? effect->GetEffect() : nullptr;
  if (!e)
    return;
  frame.SetOn(*effect, CPEffectManager::Instance(), world);
  BindTextures(*effect, *material);
  ForEachPass(*e, draw);
}

// Screen quads for the post effects: colour and alpha from the vertices.
void SetOverlayStates(PGfxDevice &d) {
  // Unbinds the texture so the stage output is the vertex colour alone. Blend factors are left for
  // the caller to choose per overlay.
  d.SetTexture(0, nullptr);
  d.SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgDiffuse);
  d.SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgDiffuse);
  PRender::SetScreenQuadStates(d);
}

// A triangle strip covering (0,0)–(w,h), in the vertex order top-left, top-right, bottom-left,
// bottom-right. Its texture coordinates span 0..1, so the same quad also copies a whole texture to
// the screen.
void DrawOverlay(PGfxDevice &d, std::uint32_t color, float w, float h) {
  const CPScreenVertex quad[4] = {
      {0, 0, 0, 1, color, 0, 0}, {w, 0, 0, 1, color, 1, 0}, {0, h, 0, 1, color, 0, 1}, {w, h, 0, 1, color, 1, 1}};
  d.DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad, sizeof(CPScreenVertex));
}

// Clamps to [0,1] and rounds to the nearest byte. For example, 0.25 gives 64 and 0.5 gives 128;
// values of 1.5 or -0.2 saturate to 255 and 0.
std::uint32_t Byte(float x) { return static_cast<std::uint32_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Colour from the texture, opacity from the vertices, no wrapping at the edges.
void SetCopyStates(PGfxDevice &d, const PGfxTexture *texture) {
  // The screen-quad states come first, because they enable blending. The blend factors and stage
  // settings below then override anything the caller had.
  PRender::SetScreenQuadStates(d);
  d.SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
  d.SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);
  d.SetTexture(0, texture);
  d.SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  d.SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgDiffuse);
  d.SetSamplerState(0, PGfxSamplerState::AddressU, PGfxAddressClamp);
  d.SetSamplerState(0, PGfxSamplerState::AddressV, PGfxAddressClamp);
  d.SetSamplerState(0, PGfxSamplerState::MinFilter, PGfxFilterLinear);
  d.SetSamplerState(0, PGfxSamplerState::MagFilter, PGfxFilterLinear);
  d.SetSamplerState(0, PGfxSamplerState::MipFilter, PGfxFilterNone);
}

// Layers of the radial blur drawn over the sharp picture.
constexpr int kRadialLayers = 4;

} // namespace

// The states every world draw starts from; effects change them per pass.
void PRender::SetWorldStates() {
  // The blend factors are set even though blending is off. An effect pass that only enables
  // blending therefore gets source-alpha blending.
  PGfxDevice &d = *device_;
  d.SetRenderState(PGfxRenderState::ZEnable, true);
  d.SetRenderState(PGfxRenderState::ZWriteEnable, true);
  d.SetRenderState(PGfxRenderState::AlphaBlendEnable, false);
  d.SetRenderState(PGfxRenderState::Lighting, true);
  d.SetRenderState(PGfxRenderState::CullMode, PGfxCullCCW);
  d.SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendSrcAlpha);
  d.SetRenderState(PGfxRenderState::DestBlend, PGfxBlendInvSrcAlpha);
  d.SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpModulate);
  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  d.SetTextureStageState(0, PGfxStageState::ColorArg2, PGfxTextureArgDiffuse);
  d.SetFVF(kPGfxFvfMesh);
}

// Needs the flag and at least one vertex pair. Each pair of vertices is one line, and an odd last
// vertex is dropped by the division (5 vertices → 2 lines). The world transform is reset, so the
// vertices are taken as world positions. Lighting is switched off here and not restored.
void PRender::DrawDebugLines() {
  if (!debugLines_ || debugLineVertices_.size() < 2)
    return;
  PGfxDevice &d = *device_;
  d.SetTransform(PGfxTransform::World, PGfxMatrix());
  d.SetTexture(0, nullptr);
  d.SetRenderState(PGfxRenderState::Lighting, false);
  d.SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgDiffuse);
  d.SetFVF(kPGfxFvfMesh);
  d.DrawPrimitiveUP(PGfxPrimitive::LineList, static_cast<std::uint32_t>(debugLineVertices_.size() / 2),
                    debugLineVertices_.data(), sizeof(CPMeshVertex));
}

void PRender::DrawPostEffects() {
  PGfxDevice &d = *device_;
  // Read before any overlay, because SetScreenQuadStates turns fog off.
  const bool fogWasOn = d.State().Render(PGfxRenderState::FogEnable) != 0;
  const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
  // Makes the overlay states apply once, even when both the light overlay and the fade overlay are
  // drawn.
  bool set = false;
  auto overlay = [&](std::uint32_t color, PGfxBlend source, PGfxBlend destination) {
    if (!set)
      SetOverlayStates(d);
    set = true;
    d.SetRenderState(PGfxRenderState::SrcBlend, source);
    d.SetRenderState(PGfxRenderState::DestBlend, destination);
    DrawOverlay(d, color, w, h);
  };
  // The light coefficient scales the picture: darker below 1, brighter above.
  if (lightCoeff_ < 1.0f)
    overlay(Byte(1.0f - lightCoeff_) << 24, PGfxBlendSrcAlpha, PGfxBlendInvSrcAlpha);
  else if (lightCoeff_ > 1.0f)
    overlay(0xFF000000u | Byte(lightCoeff_ - 1.0f) * 0x010101u, PGfxBlendDestColor, PGfxBlendOne);
  // Black with alpha fade_/fadeMaximum_. For example, 30 of 60 gives alpha 128, so the picture is
  // half faded. Values above the maximum clamp to full black.
  if (fadeMaximum_ > 0 && fade_ > 0.0f)
    overlay(Byte(fade_ / static_cast<float>(fadeMaximum_)) << 24, PGfxBlendSrcAlpha, PGfxBlendInvSrcAlpha);
  // Fog is restored only when an overlay actually ran SetScreenQuadStates; otherwise it was never
  // turned off.
  if (set && fogWasOn)
    d.SetRenderState(PGfxRenderState::FogEnable, true);
}

// Back to the world's sampling after a texture was copied to the screen.
void PRender::EndCopy(bool fogWasOn) {
  // Copies clamp the texture coordinates. Wrap addressing is restored here so that world textures
  // tile again, and then fog is turned back on if it was on before.
  PGfxDevice &d = *device_;
  d.SetTexture(0, nullptr);
  d.SetSamplerState(0, PGfxSamplerState::AddressU, PGfxAddressWrap);
  d.SetSamplerState(0, PGfxSamplerState::AddressV, PGfxAddressWrap);
  SetSamplerStates();
  if (fogWasOn)
    d.SetRenderState(PGfxRenderState::FogEnable, true);
}

PAVIPlayer *PRender::FullScreenVideo() {
  // PAVIPlayer is checked first, then PAVIPlayer1. The first one shown full screen wins, and a
  // null instance is skipped.
  for (PAVIPlayer *player : {PAVIPlayer::Instance(), static_cast<PAVIPlayer *>(PAVIPlayer1::Instance())})
    if (player && player->IsShownFullScreen())
      return player;
  return nullptr;
}

// The video covers the world: black bars around the letterboxed picture.
void PRender::DrawFullScreenVideo() {
  PAVIPlayer *player = FullScreenVideo();
  if (!player)
    return;
  PGfxDevice &d = *device_;
  PGfxTexture *texture = player->GetTexture();
  // Read before SetOverlayStates turns fog off, so EndCopy can restore it.
  const bool fogWasOn = d.State().Render(PGfxRenderState::FogEnable) != 0;
  const float w = static_cast<float>(d.BackBufferWidth()), h = static_cast<float>(d.BackBufferHeight());
  const PVideoRect &r = player->DestRectFor(static_cast<int>(d.BackBufferWidth()), static_cast<int>(d.BackBufferHeight()));
  SetOverlayStates(d);
  // One/Zero blending replaces the whole back buffer with opaque black, so whatever the world drew
  // there is gone. Sizes here come from the back buffer, not from g_screenWidth.
  d.SetRenderState(PGfxRenderState::SrcBlend, PGfxBlendOne);
  d.SetRenderState(PGfxRenderState::DestBlend, PGfxBlendZero);
  DrawOverlay(d, 0xFF000000u, w, h);
  SetCopyStates(d, texture);
  // Texel centres at the picture's edges: linear filtering never reaches the
  // unused part of the texture beyond it.
  const float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
  const float u0 = 0.5f / tw, v0 = 0.5f / th;
  // For example, a 640-pixel video in a 1024 texture gives u0 = 0.5/1024 and u1 = 639.5/1024.
  const float u1 = (static_cast<float>(player->GetVideoWidth()) - 0.5f) / tw;
  const float v1 = (static_cast<float>(player->GetVideoHeight()) - 0.5f) / th;
  const auto left = static_cast<float>(r.left), top = static_cast<float>(r.top);
  const auto right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
  const CPScreenVertex quad[4] = {{left, top, 0, 1, 0xFFFFFFFFu, u0, v0},
                                  {right, top, 0, 1, 0xFFFFFFFFu, u1, v0},
                                  {left, bottom, 0, 1, 0xFFFFFFFFu, u0, v1},
                                  {right, bottom, 0, 1, 0xFFFFFFFFu, u1, v1}};
  d.DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, quad, sizeof(CPScreenVertex));
  EndCopy(fogWasOn);
}

// Screens go over the world (and a full-screen video) in the order they were
// submitted, through the screen camera.
void PRender::DrawScreens(float time) {
  DrawFullScreenVideo();
  // The video is drawn first, even when there are no screen visuals.
  if (!renderList_ || renderList_->ScreenVisuals().empty())
    return;
  PGfxDevice &d = *device_;
  FrameParameters frame;
  const CPCameraSlot *slot = GetCameraSlot(kScreenCameraSlot);
  const CPBaseCamera *screen = slot ? slot->camera.Get() : nullptr;
  // A live screen camera supplies the view and projection. Otherwise an orthographic projection
  // maps pixels with top = 0, so y grows downward, and depth runs 0..1.
  if (screen && CPManagedObject::IsLive(screen))
    frame.viewProjection = cpm::Multiply(screen->view, screen->projection);
  else
    frame.viewProjection = glm::orthoLH_ZO(0.0f, static_cast<float>(g_screenWidth),
                                           static_cast<float>(g_screenHeight), 0.0f, 0.0f, 1.0f);
  frame.time = time;
  const CPMatrix identity(1.0f);
  d.SetTransform(PGfxTransform::World, PGfxMatrix());
  d.SetFVF(kPGfxFvfMesh);
  // Neighbours of one material (the labels of one font) go in one draw.
  const std::vector<CPRenderVisual *> &visuals = renderList_->ScreenVisuals();
  // Running counts of vertices and indices gathered in screenVertices_ and screenIndices_ for the
  // current batch.
  std::uint32_t vertices = 0, indices = 0;
  CPMaterial *material = nullptr;
  // Draws the batch only if it holds at least one triangle, then empties it. material is kept, so
  // the caller replaces it.
  auto flush = [&] {
    if (indices >= 3)
      WithMaterial(material, frame, identity, [&](PGfxEffect &) {
        d.DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 0, vertices, indices / 3, screenIndices_.data(),
                                 screenVertices_.data(), sizeof(CPMeshVertex));
      });
    vertices = indices = 0;
  };
  for (std::size_t k = 0; k < visuals.size(); ++k) {
    CPRenderVisual *visual = visuals[k];
    const std::uint32_t vc = visual->GetVertexCount(), ic = visual->GetIndexCount();
    // Visuals with no geometry are skipped. So are visuals with more than 65536 vertices, which
    // 16-bit indices cannot address.
    if (vc == 0 || ic < 3 || vc > 65536)
      continue;
    // A new batch starts when the material changes or when the batch would pass 65536 vertices.
    // For example, 60000 gathered plus 6000 more flushes first.
    if (visual->GetRenderMaterial() != material || vertices + vc > 65536) {
      flush();
      material = visual->GetRenderMaterial();
    }
    // A visual alone in its draw (a screen's batch) is drawn from its own
    // storage rather than copied.
    const CPMeshVertex *own = nullptr;
    const std::uint16_t *ownIndices = nullptr;
    // This applies only when the batch is empty, and only when this is the last visual or the next
    // one uses another material. If GetDrawData returns false, the visual falls through and is
    // copied like the others.
    if (vertices == 0 && (k + 1 == visuals.size() || visuals[k + 1]->GetRenderMaterial() != material) &&
        visual->GetDrawData(&own, &ownIndices)) {
      WithMaterial(material, frame, identity, [&](PGfxEffect &) {
        d.DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 0, vc, ic / 3, ownIndices, own, sizeof(CPMeshVertex));
      });
      continue;
    }
    // The buffers only grow and are kept between frames, so steady frames do no allocation.
    if (screenVertices_.size() < vertices + vc)
      screenVertices_.resize(vertices + vc);
    if (screenIndices_.size() < indices + ic)
      screenIndices_.resize(indices + ic);
    // The running vertex count is this visual's offset in the shared vertex array; FillBuffers
    // receives it along with the write positions.
    visual->FillBuffers(screenVertices_.data() + vertices, screenIndices_.data() + indices, static_cast<int>(vertices));
    vertices += vc;
    indices += ic;
  }
  // Draws whatever is left after the last visual.
  flush();
}

PGfxTexture *PRender::BeginBlur() {
  // The radial blur also needs the grid that EndBlur draws its layers on.
  const bool motion = motionBlurOn_ && motionBlur_ > 0.0f;
  const bool radial = radialBlur_ != 0.0f && !blurGrid_.empty();
  if (!motion)
    blurHistory_ = false;
  if (!motion && !radial)
    return nullptr;
  PGfxDevice &d = *device_;
  for (auto &target : blurTargets_)
    if (!target || target->Width() != d.BackBufferWidth() || target->Height() != d.BackBufferHeight()) {
      target.reset();
      blurHistory_ = false;
      if (const HRESULT hr = d.CreateTexture(d.BackBufferWidth(), d.BackBufferHeight(), 1, kPGfxUsageRenderTarget,
                                             PGfxFormat::A8R8G8B8, &target);
          FAILED(hr)) {
        DXERROR(hr);
        return nullptr;
      }
    }
  // The two targets swap each frame: the new frame goes into one, and the other still holds the
  // previous result.
  blurCurrent_ ^= 1;
  PGfxTexture *frame = blurTargets_[blurCurrent_].get();
  // Set before RenderFrame clears, so the clear and the whole world go into this target.
  d.SetRenderTarget(frame);
  return frame;
}

void PRender::EndBlur(PGfxTexture &frame) {
  PGfxDevice &d = *device_;
  const bool fogWasOn = d.State().Render(PGfxRenderState::FogEnable) != 0;
  const float w = static_cast<float>(d.BackBufferWidth()), h = static_cast<float>(d.BackBufferHeight());
  const bool motion = motionBlurOn_ && motionBlur_ > 0.0f;
  // The render target is still frame here, so the old picture is blended onto the new one.
  if (motion && blurHistory_) {
    // The new picture covers the earlier ones by 1 - amount, less while the
    // blur alpha is lowered.
    const float opacity = std::clamp((1.0f - motionBlur_) * static_cast<float>(blurAlpha_) / 255.0f, 0.05f, 1.0f);
    SetCopyStates(d, blurTargets_[blurCurrent_ ^ 1].get());
    DrawOverlay(d, Byte(1.0f - opacity) << 24 | 0xFFFFFFu, w, h);
  }
  // Next frame the targets swap, so this frame's target becomes the history.
  blurHistory_ = motion;
  PGfxTexture *shown = &frame;
  if (radialBlur_ != 0.0f && !blurGrid_.empty()) {
    // Smeared in the other target, which the history no longer needs, so the
    // blending leaves the back buffer opaque.
    shown = blurTargets_[blurCurrent_ ^ 1].get();
    d.SetRenderTarget(shown);
    SetCopyStates(d, &frame);
    // An opaque copy of the frame, so the layers blend over a full picture.
    DrawOverlay(d, 0xFFFFFFFFu, w, h);
    std::vector<std::uint16_t> indices;
    // The grid has gridColumns_ + 1 vertices per row. Each cell gives two triangles. For example,
    // in a 2×2 grid (9 vertices) the cell at row 0, column 0 gives (0,1,3) and (1,4,3), 24 indices
    // in all.
    const int columns = gridColumns_ + 1;
    for (int r = 0; r < gridRows_; ++r)
      for (int c = 0; c < gridColumns_; ++c) {
        const auto i = static_cast<std::uint16_t>(c + r * columns);
        const auto below = static_cast<std::uint16_t>(i + columns);
        indices.insert(indices.end(), {i, static_cast<std::uint16_t>(i + 1), below, static_cast<std::uint16_t>(i + 1),
                                       static_cast<std::uint16_t>(below + 1), below});
      }
    // Positions come from blurGrid_. Each layer rewrites only u, v and the vertex colour.
    std::vector<CPScreenVertex> layer = blurGrid_;
    // Each layer samples nearer the centre; equal weights for all of them.
    for (int k = 1; k <= kRadialLayers; ++k) {
      // For example, radialBlur_ 0.1 gives shifts of 0.025, 0.05, 0.075 and 0.1.
      const float shift = radialBlur_ * static_cast<float>(k) / kRadialLayers;
      // Alphas of 1/2, 1/3, 1/4 and 1/5 keep a running average. After layer 1 the frame and layer
      // 1 weigh 1/2 each, and after layer 2 each of the three weighs 1/3.
      const std::uint32_t alpha = Byte(1.0f / static_cast<float>(k + 1)) << 24;
      for (std::size_t i = 0; i < layer.size(); ++i) {
        layer[i].u = blurGrid_[i].u - blurDirections_[i].x * shift;
        layer[i].v = blurGrid_[i].v - blurDirections_[i].y * shift;
        layer[i].diffuse = alpha | 0xFFFFFFu;
      }
      d.DrawIndexedPrimitiveUP(PGfxPrimitive::TriangleList, 0, static_cast<std::uint32_t>(layer.size()),
                               static_cast<std::uint32_t>(indices.size() / 3), indices.data(), layer.data(),
                               sizeof(CPScreenVertex));
    }
  }
  // An alpha of 255 in the copy makes the source-alpha blend replace the back buffer.
  d.SetRenderTarget(nullptr);
  SetCopyStates(d, shown);
  DrawOverlay(d, 0xFFFFFFFFu, w, h);
  EndCopy(fogWasOn);
}

bool PRender::RenderFrame(int cameraSlot, float time) {
  const CPCameraSlot *slot = GetCameraSlot(cameraSlot);
  CPBaseCamera *camera = slot ? slot->camera.Get() : nullptr;
  // Fails only without a device, or with nothing to show and no camera.
  if (!device_)
    return false;
  // Dropped before the emptiness check below, so gone visuals do not keep the menu path drawing.
  if (renderList_)
    renderList_->DropGone();
  if (!camera || !CPManagedObject::IsLive(camera)) {
    // Menus before any level: only the screens (and a video), on black.
    if ((!renderList_ || renderList_->ScreenVisuals().empty()) && !FullScreenVideo())
      return false;
    PGfxDevice &d = *device_;
    d.Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF000000u, 1.0f, 0);
    d.BeginScene();
    SetWorldStates();
    FinishFrame(time);
    return true;
  }
  PGfxDevice &d = *device_;
  auto *perspective = dynamic_cast<CPPerspectiveCamera *>(camera);
  // Updated before its view and projection are read below.
  if (perspective)
    perspective->Update();
  // An overridden slot replaces only the view; the projection is still the camera's.
  const CPMatrix view = slot->overridden ? slot->matrix : camera->view;
  viewProjection_ = cpm::Multiply(view, camera->projection);
  submittedObjects_ = 0;
  // The sky's hooks may change the fog colour the frame is cleared with.
  if (sky_) {
    // Elapsed time since the last update, clamped at 0. The first update, while skyTime_ is
    // negative, gets 0. For example, skyTime_ 10 and time 10.5 give 0.5.
    sky_->Update(skyTime_ < 0.0f ? 0.0f : std::max(time - skyTime_, 0.0f));
    skyTime_ = time;
  }

  // Must come before Clear, because it switches the render target.
  PGfxTexture *blurFrame = BeginBlur();
  d.Clear(kPGfxClearTarget | kPGfxClearZBuffer, fogColor_, 1.0f, 0);
  d.BeginScene();
  SetWorldStates();
  d.SetTransform(PGfxTransform::World, PGfxMatrix());
  d.SetTransform(PGfxTransform::View, ToGfx(view));
  d.SetTransform(PGfxTransform::Projection, ToGfx(camera->projection));

  // Only a perspective camera culls the scene tree.
  if (sceneTree_ && perspective)
    sceneTree_->Cull(*perspective);
  if (levelLight_)
    AddLight(*levelLight_);
  if (sky_)
    sky_->Draw(*this);
  else
    ApplyLights();

  FrameParameters frame;
  frame.view = view;
  frame.viewInverse = cpm::Inverse(view);
  frame.viewProjection = viewProjection_;
  const PGfxVector3 &dir = directionalLight_.direction;
  // w = 0 marks a direction rather than a position.
  frame.light = {dir.x, dir.y, dir.z, 0.0f};
  frame.lightColor = ColorVector(directionalLight_.diffuse);
  frame.ambient = {secondary_[0], secondary_[1], secondary_[2], secondary_[3]};
  // The camera's position is the translation of the inverse view.
  const CPVector3 eye = cpm::GetTranslation(frame.viewInverse);
  frame.cameraPos = {eye.x, eye.y, eye.z, 1.0f};
  frame.time = time;
  const PGfxDeviceState &state = d.State();
  // Read from the device after the sky has run, so the values match the fog the device is actually
  // using.
  frame.fog = {state.RenderFloat(PGfxRenderState::FogStart), state.RenderFloat(PGfxRenderState::FogEnd),
               state.Render(PGfxRenderState::FogEnable) ? 1.0f : 0.0f, state.RenderFloat(PGfxRenderState::FogDensity)};
  // The red, green and blue bytes sit in bits 16–23, 8–15 and 0–7, and alpha is fixed at 1. For
  // example, 0x00804020 gives about (0.502, 0.251, 0.125, 1).
  const std::uint32_t fc = state.Render(PGfxRenderState::FogColor);
  frame.fogColor = {static_cast<float>((fc >> 16) & 0xFF) / 255.0f, static_cast<float>((fc >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(fc & 0xFF) / 255.0f, 1.0f};
  frame.SetShared(CPEffectManager::Instance());
  const CPMatrix identity(1.0f);

  // A negative draw pair means there is no static geometry to draw.
  if (staticLayer_ && staticLayer_->GetDrawPair() >= 0) {
    const int pair = staticLayer_->GetDrawPair();
    const auto &ranges = staticLayer_->GetRanges(pair);
    d.SetStreamSource(staticLayer_->GetVertexBuffer(pair), 0, sizeof(CPMeshVertex));
    d.SetIndices(staticLayer_->GetIndexBuffer(pair));
    std::vector<CPMaterial *> materials;
    // Materials are listed once each, in order of first use, so each effect is set up once and
    // draws all of its ranges in every pass.
    for (const auto &r : ranges)
      if (std::find(materials.begin(), materials.end(), r.material) == materials.end())
        materials.push_back(r.material);
    for (CPMaterial *m : materials)
      WithMaterial(m, frame, identity, [&](PGfxEffect &) {
        for (const auto &r : ranges)
          if (r.material == m)
            d.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, static_cast<std::uint32_t>(r.firstVertex),
                                   static_cast<std::uint32_t>(r.vertexCount), static_cast<std::uint32_t>(r.firstIndex),
                                   static_cast<std::uint32_t>(r.indexCount / 3));
      });
  }

  if (renderList_) {
    if (CPParticleEffectsManager *particles = CPParticleEffectsManager::Instance())
      particles->Draw(*renderList_, CPVector3(frame.viewInverse[0]), CPVector3(frame.viewInverse[1]));
    std::vector<CPBatchSegment> segments;
    renderList_->FillBatches(segments);
    CPBatchBuffers &buffers = renderList_->Buffers();
    // Runs of neighbouring segments with the same block share one material setup. For example,
    // blocks A, A, B, A make three runs.
    for (std::size_t s = 0; s < segments.size();) {
      std::size_t end = s;
      while (end < segments.size() && segments[end].block == segments[s].block)
        ++end;
      d.SetStreamSource(buffers.Vertices(), 0, sizeof(CPMeshVertex));
      d.SetIndices(buffers.Indices());
      WithMaterial(segments[s].block->GetMaterial(), frame, identity, [&](PGfxEffect &) {
        for (std::size_t k = s; k < end; ++k)
          d.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, static_cast<std::int32_t>(segments[k].firstVertex), 0,
                                 segments[k].vertexCount, segments[k].firstIndex, segments[k].indexCount / 3);
      });
      s = end;
    }
    // Static render objects of the blocks draw from their store entries.
    for (CPIVBlock *block : renderList_->Blocks())
      for (CPRenderVisual *v : block->Visuals()) {
        auto *object = dynamic_cast<CPRenderObject *>(v);
        CPStaticMesh *entry = object && object->IsStatic() ? object->GetStoreEntry() : nullptr;
        // Only static render objects that have both a store entry and an owner draw here.
        if (!entry || !object->GetOwner())
          continue;
        const CPMatrix &world = object->GetOwner()->GetWorldTransform();
        // The world transform goes both to the device and to WithMaterial, for the per-object
        // matrices. It is reset afterwards so that later draws are not moved.
        d.SetTransform(PGfxTransform::World, ToGfx(world));
        d.SetStreamSource(entry->vertexBuffer.get(), 0, sizeof(CPMeshVertex));
        d.SetIndices(entry->indexBuffer.get());
        WithMaterial(block->GetMaterial(), frame, world, [&](PGfxEffect &) {
          d.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, static_cast<std::uint32_t>(entry->vertexCount), 0,
                                 static_cast<std::uint32_t>(entry->triangleCount));
        });
        d.SetTransform(PGfxTransform::World, PGfxMatrix());
      }
  }

  // Drawn before EndBlur, so the lines are blurred with the world. They are cleared every frame,
  // whether or not they were drawn.
  DrawDebugLines();
  ClearDebugLines();
  if (blurFrame)
    EndBlur(*blurFrame);
  FinishFrame(time);
  return true;
}

// Both frame kinds end alike: the screens over whatever was drawn, then the
// post effects; the list is emptied for the next pass.
void PRender::FinishFrame(float time) {
  // Screens may hold a full-screen video. The post effects come after the screens, so darkening
  // and fading cover them too.
  DrawScreens(time);
  if (renderList_)
    renderList_->Clear();
  DrawPostEffects();
  device_->EndScene();
  device_->Present();
}
