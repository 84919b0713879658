#pragma once

#include "Render/CPDeviceListener.h"
#include "core/CPManagedObject.h"
#include "platform/gfx/PGfxEffect.h"

#include <memory>
#include <string>
#include <vector>

// The values every pooled effect shares, by name.
enum CPSharedParameter {
  kViewInverse,          // "g_mViewInv"
  kLight,                // "g_vLight"
  kLightColor,           // "g_vLightColor"
  kWorldViewProjection,  // "g_mWorldViewProjection"
  kViewProjection,       // "g_mViewProjection"
  kWorldView,            // "g_mWorldView"
  kAmbient,              // "g_vAmbient"
  kCameraPos,            // "g_vCameraPos"
  kSharedParameterCount
};

// One effect file of "Data\Effects", compiled once per name. The name may
// carry options after ","; "shared" puts the effect into the shared pool.
class CPEffect : public CPManagedObject, public CPDeviceListener {
public:
  CPEffect();
  ~CPEffect() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPEffect); }
  std::string GetTypeName() const override { return "CPEffect - " + name_; }

  bool Load(const std::string &name);

  void OnLostDevice() override;
  void OnResetDevice() override;

  // Null when nothing could be compiled.
  PGfxEffect *GetEffect() const { return effect_.get(); }
  const std::vector<PGfxHandle> &GetTextureHandles() const { return textureHandles_; }
  PGfxHandle GetTimeHandle() const { return time_; }
  // The handles the frame sets on every draw, found once per compiled
  // effect rather than by name on each draw; null where the effect has none.
  PGfxHandle GetSharedParameterHandle(int parameter) const { return shared_[parameter]; }
  PGfxHandle GetFogHandle() const { return fog_; }
  PGfxHandle GetFogColorHandle() const { return fogColor_; }
  const std::string &GetName() const { return name_; }

private:
  bool Create(const std::string &path, const void *bytes, std::size_t size, bool shared);

  std::vector<PGfxHandle> textureHandles_;
  std::unique_ptr<PGfxEffect> effect_;
  PGfxHandle time_ = nullptr;
  PGfxHandle shared_[kSharedParameterCount] = {};
  PGfxHandle fog_ = nullptr, fogColor_ = nullptr;
  std::string name_;
};

// Runs draw(effect) once per pass of the effect's current technique.
template <class Draw> void ForEachPass(PGfxEffect &effect, Draw draw) {
  std::uint32_t passes = 0;
  if (FAILED(effect.Begin(&passes, 0)))
    return;
  for (std::uint32_t p = 0; p < passes; ++p) {
    if (FAILED(effect.BeginPass(p)))
      continue;
    draw(effect);
    effect.EndPass();
  }
  effect.End();
}
