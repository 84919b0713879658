#pragma once

#include "Render/CPEffect.h"
#include "Render/CPNamedCache.h"
#include "core/CPManagedObject.h"
#include "platform/gfx/PGfxEffect.h"

#include <string>
#include <unordered_map>
#include <vector>

// Shares effects by name (options included) and owns them; keeps the shared
// pool and the handles of the shared parameters.
class CPEffectManager : public CPManagedObject {
public:
  CPEffectManager();
  ~CPEffectManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPEffectManager); }
  std::string GetTypeName() const override { return "CPEffectManager"; }

  static CPEffectManager *Instance() { return instance_; }
  static const char *SharedParameterName(int parameter);

  // Never null. A name that does not load is "error.fx" under that name.
  CPEffect *GetEffect(const std::string &name);
  CPEffect *FindEffect(const std::string &name) const;
  std::size_t EffectCount() const { return effects_.Size(); }

  PGfxEffectPool *GetPool() { return &pool_; }
  // The first effect compiled into the pool; its handles reach every pooled
  // effect's shared values.
  PGfxEffect *GetSharedEffect() const { return sharedEffect_; }
  PGfxHandle GetSharedHandle(int parameter) const { return sharedHandles_[parameter]; }
  void SetSharedEffect(PGfxEffect *effect);

  void Forget(const CPEffect *effect);

private:
  static CPEffectManager *instance_;
  CPNamedCache<CPEffect> effects_;
  PGfxEffectPool pool_;
  PGfxEffect *sharedEffect_ = nullptr;
  PGfxHandle sharedHandles_[kSharedParameterCount] = {};
};
