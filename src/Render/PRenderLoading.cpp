// The loading screen: drawn straight through the device while a level loads.
#include "Render/PRender.h"

#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/gfx/PGfxDevice.h"

// Loads each texture once into the caller's pointer, which caches it. A file that cannot be read
// returns null and is tried again on the next call. A file the device cannot decode is logged and
// the pointer is emptied, so it too is retried.
PGfxTexture *PRender::LoadScreenTexture(const char *path, std::unique_ptr<PGfxTexture> &texture) {
  if (texture)
    return texture.get();
  CPFileReader reader(path, false);
  if (FAILED(reader.Load()))
    return nullptr;
  HRESULT hr = device_->CreateTextureFromFileInMemory(reader.Data(), reader.Size(), 0, false, &texture);
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Loading screen: \"%s\" is not an image the device can use\n", path);
    texture.reset();
  }
  return texture.get();
}

// Turns off depth, lighting, culling and fog for 2D quads, and turns on blending. Blend factors
// and texture stages are left to the caller.
void PRender::SetScreenQuadStates(PGfxDevice &d) {
  d.SetRenderState(PGfxRenderState::ZWriteEnable, false);
  d.SetRenderState(PGfxRenderState::ZEnable, false);
  d.SetRenderState(PGfxRenderState::Lighting, false);
  d.SetRenderState(PGfxRenderState::CullMode, PGfxCullNone);
  d.SetRenderState(PGfxRenderState::AlphaBlendEnable, true);
  d.SetRenderState(PGfxRenderState::FogEnable, false);
  d.SetFVF(kPGfxFvfScreen);
}

// Four strip vertices make two triangles.
void PRender::DrawScreenQuad(const CPScreenVertex *strip, PGfxTexture *texture) {
  device_->SetTexture(0, texture);
  device_->DrawPrimitiveUP(PGfxPrimitive::TriangleStrip, 2, strip, sizeof(CPScreenVertex));
}

void PRender::DrawLoadingScreen(int percent) {
  if (!device_)
    return;
  PGfxDevice &d = *device_;
  PGfxTexture *background = LoadScreenTexture("data\\textures\\back2.jpg", loadingBackground_);
  PGfxTexture *bar = LoadScreenTexture("data\\textures\\load.tga", loadingBar_);

  d.Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF000000u, 1.0f, 0);
  d.BeginScene();
  const PGfxMatrix identity;
  d.SetTransform(PGfxTransform::World, identity);
  d.SetTransform(PGfxTransform::View, identity);
  d.SetTransform(PGfxTransform::Projection, identity);
  d.SetTextureStageState(0, PGfxStageState::ColorOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::AlphaOp, PGfxTextureOpSelectArg1);
  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  SetScreenQuadStates(d);

  const float w = static_cast<float>(g_screenWidth), h = static_cast<float>(g_screenHeight);
  // The vertex order is top-right, bottom-right, top-left, bottom-left. The -0.5 offsets line
  // pixel centres up with texel centres. v stops at 0.75, so only the upper three quarters of the
  // image are shown.
  const CPScreenVertex back[4] = {{w - 0.5f, -0.5f, 1, 1, 0, 1, 0},
                                  {w - 0.5f, h - 0.5f, 1, 1, 0, 1, 0.75f},
                                  {-0.5f, -0.5f, 1, 1, 0, 0, 0},
                                  {-0.5f, h - 0.5f, 1, 1, 0, 0, 0.75f}};
  DrawScreenQuad(back, background);

  d.SetTextureStageState(0, PGfxStageState::ColorArg1, PGfxTextureArgTexture);
  d.SetTextureStageState(0, PGfxStageState::AlphaArg1, PGfxTextureArgTexture);
  const float p = static_cast<float>(percent);
  // 10.24 pixels per percent, so 100 fills 1024 pixels and 50 fills 512. The bar is the fixed rows
  // 758–768, whatever the screen size. u runs from 0 to the percent value itself.
  const float l = 10.24f * p;
  const CPScreenVertex progress[4] = {{l, 758, 1, 1, 0xFFFFFFFFu, p, 0},
                                     {l, 768, 1, 1, 0xFFFFFFFFu, p, 1},
                                     {0, 758, 1, 1, 0xFFFFFFFFu, 0, 0},
                                     {0, 768, 1, 1, 0xFFFFFFFFu, 0, 1}};
  DrawScreenQuad(progress, bar);

  d.EndScene();
  d.Present();
}
