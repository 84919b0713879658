/*
 * Owns the effect cache, the pool and the shared parameter handles, and is reached through a
 * single static instance.
 */
#include "Render/CPEffectManager.h"

CPEffectManager *CPEffectManager::instance_ = nullptr;

namespace {

// Listed in the order of CPSharedParameter, which indexes this array.
const char *const kSharedNames[kSharedParameterCount] = {
    "g_mViewInv",       "g_vLight",    "g_vLightColor", "g_mWorldViewProjection",
    "g_mViewProjection", "g_mWorldView", "g_vAmbient",    "g_vCameraPos"};

} // namespace

const char *CPEffectManager::SharedParameterName(int parameter) { return kSharedNames[parameter]; }

CPEffectManager::CPEffectManager() { instance_ = this; }

CPEffectManager::~CPEffectManager() {
  // Cleared while instance_ still points here, so an effect that calls Forget as it is destroyed
  // reaches this manager.
  effects_.Clear();
  if (instance_ == this)
    instance_ = nullptr;
}

CPEffect *CPEffectManager::FindEffect(const std::string &name) const { return effects_.Find(name); }

CPEffect *CPEffectManager::GetEffect(const std::string &name) { return effects_.Get(name, "error.fx"); }

void CPEffectManager::SetSharedEffect(PGfxEffect *effect) {
  sharedEffect_ = effect;
  for (int i = 0; i < kSharedParameterCount; ++i)
    sharedHandles_[i] = effect ? effect->GetParameterByName(kSharedNames[i]) : nullptr;
}

void CPEffectManager::Forget(const CPEffect *effect) {
  effects_.Forget(effect);
  // Drops the shared handles when the effect being forgotten owned the shared compiled effect.
  if (effect->GetEffect() && effect->GetEffect() == sharedEffect_)
    SetSharedEffect(nullptr);
}
