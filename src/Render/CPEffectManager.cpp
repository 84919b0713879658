#include "Render/CPEffectManager.h"

#include <algorithm>

CPEffectManager *CPEffectManager::instance_ = nullptr;

namespace {

const char *const kSharedNames[kSharedParameterCount] = {
    "g_mViewInv",       "g_vLight",    "g_vLightColor", "g_mWorldViewProjection",
    "g_mViewProjection", "g_mWorldView", "g_vAmbient",    "g_vCameraPos"};

} // namespace

const char *CPEffectManager::SharedParameterName(int parameter) { return kSharedNames[parameter]; }

CPEffectManager::CPEffectManager() { instance_ = this; }

CPEffectManager::~CPEffectManager() {
  while (!owned_.empty())
    delete owned_.back();
  effects_.clear();
  if (instance_ == this)
    instance_ = nullptr;
}

CPEffect *CPEffectManager::FindEffect(const std::string &name) const {
  auto it = effects_.find(name);
  return it == effects_.end() ? nullptr : it->second;
}

CPEffect *CPEffectManager::GetEffect(const std::string &name) {
  if (CPEffect *found = FindEffect(name))
    return found;
  auto *effect = new CPEffect;
  if (!effect->Load(name)) {
    delete effect;
    effect = new CPEffect;
    effect->Load("error.fx");
  }
  owned_.push_back(effect);
  effects_[name] = effect;
  return effect;
}

void CPEffectManager::SetSharedEffect(PGfxEffect *effect) {
  sharedEffect_ = effect;
  for (int i = 0; i < kSharedParameterCount; ++i)
    sharedHandles_[i] = effect ? effect->GetParameterByName(kSharedNames[i]) : nullptr;
}

void CPEffectManager::Forget(const CPEffect *effect) {
  owned_.erase(std::remove(owned_.begin(), owned_.end(), effect), owned_.end());
  for (auto it = effects_.begin(); it != effects_.end();)
    it = it->second == effect ? effects_.erase(it) : std::next(it);
  if (effect->GetEffect() && effect->GetEffect() == sharedEffect_)
    SetSharedEffect(nullptr);
}
