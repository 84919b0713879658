/*
 * Declares the material manager. It builds the texture and effect managers, hands out shared
 * materials for a type, effect name and texture names, and deletes them when it is destroyed,
 * before the managers that own their effects and textures.
 */
#pragma once

#include "Render/CPEffectManager.h"
#include "Render/CPMaterial.h"
#include "Render/CPTextureManager.h"
#include "core/CPManagedObject.h"

#include <memory>
#include <string>
#include <vector>

// Shares materials by (type, effect, texture block); creates and owns the
// texture and effect managers.
class CPMaterialManager : public CPManagedObject {
public:
  CPMaterialManager();
  ~CPMaterialManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPMaterialManager); }
  std::string GetTypeName() const override { return "CPMaterialManager"; }

  static CPMaterialManager *Instance() { return instance_; }

  CPMaterial *GetMaterial(int type, const std::string &effect, const std::vector<std::string> &textures);
  const std::vector<CPMaterial *> &Materials() const { return materials_; }

  CPTextureManager *GetTextureManager() const { return textures_.get(); }
  CPEffectManager *GetEffectManager() const { return effects_.get(); }

private:
  // Set by the constructor, and cleared by the destructor only while it still points to that
  // manager.
  static CPMaterialManager *instance_;
  std::unique_ptr<CPTextureManager> textures_;
  std::unique_ptr<CPEffectManager> effects_;
  // Raw pointers owned by this manager, kept in creation order.
  std::vector<CPMaterial *> materials_;
};
