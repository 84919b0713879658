/*
 * Defines materials and their manager, which shares one material per type, effect and texture
 * block and owns all of them.
 */
#include "Render/CPMaterial.h"

#include "Render/CPMaterialManager.h"
#include "Render/PRender.h"

// The manager's static instance is defined here, alongside the material code.
CPMaterialManager *CPMaterialManager::instance_ = nullptr;

CPMaterial::CPMaterial(int type, CPEffect *effect, CPTextureBlock *block)
    : render_(PRender::Instance()), effect_(effect), block_(block), type_(type) {}

CPMaterial::~CPMaterial() = default;

std::string CPMaterial::GetTypeName() const {
  // The effect name is empty when the material has no effect.
  return "CPMaterial - " + (effect_ ? effect_->GetName() : std::string());
}

CPMaterialManager::CPMaterialManager() {
  instance_ = this;
  textures_ = std::make_unique<CPTextureManager>();
  effects_ = std::make_unique<CPEffectManager>();
}

CPMaterialManager::~CPMaterialManager() {
  // Materials hold references into both managers.
  for (CPMaterial *m : materials_)
    delete m;
  materials_.clear();
  // The managers are released after the materials, textures first and then effects.
  textures_.reset();
  effects_.reset();
  if (instance_ == this)
    instance_ = nullptr;
}

CPMaterial *CPMaterialManager::GetMaterial(int type, const std::string &effectName,
                                           const std::vector<std::string> &textureNames) {
  // The effect manager shares effects by name, so the search below can compare pointers.
  CPEffect *effect = effects_->GetEffect(effectName);
  CPTextureBlock *block = textures_->GetTextureBlock(textureNames);
  // A linear search; a new material is made only when no existing one matches on all three.
  for (CPMaterial *m : materials_)
    if (m->GetType() == type && m->GetEffect() == effect && m->GetTextureBlock() == block)
      return m;
  auto *material = new CPMaterial(type, effect, block);
  materials_.push_back(material);
  return material;
}
