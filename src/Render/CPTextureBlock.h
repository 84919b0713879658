/*
 * Holds one material's textures in order through smart pointers, so they stay referenced while the
 * block lives. The manager reuses any block whose Holds matches a list.
 */
#pragma once

#include "Render/CPTexture.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

#include <vector>

// The textures of one material, in order; equal lists share one block.
class CPTextureBlock : public CPManagedObject {
public:
  explicit CPTextureBlock(const std::vector<CPTexture *> &textures);
  ~CPTextureBlock() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPTextureBlock); }
  std::string GetTypeName() const override { return "CPTextureBlock"; }

  int GetCount() const { return static_cast<int>(textures_.size()); }
  // i must lie between 0 and GetCount() - 1.
  CPTexture *GetTexture(int i) const { return textures_[static_cast<std::size_t>(i)].Get(); }
  bool Holds(const std::vector<CPTexture *> &textures) const;

private:
  std::vector<CPSmartPointer<CPTexture>> textures_;
};
