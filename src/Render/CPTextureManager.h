#pragma once

#include "Render/CPNamedCache.h"
#include "Render/CPTexture.h"
#include "Render/CPTextureBlock.h"
#include "core/CPManagedObject.h"

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Shares textures by name and texture blocks by their texture lists. Owns
// both; a texture or block deleted earlier leaves the manager itself.
class CPTextureManager : public CPManagedObject {
public:
  CPTextureManager();
  ~CPTextureManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPTextureManager); }
  std::string GetTypeName() const override { return "CPTextureManager"; }

  static CPTextureManager *Instance() { return instance_; }

  // Never null: a name that does not load is "error.tga" under that name.
  CPTexture *GetTexture(const std::string &name);
  CPTextureBlock *GetTextureBlock(const std::vector<std::string> &names);

  CPTexture *FindTexture(const std::string &name) const;
  // Takes a texture made in memory (a glyph atlas) under that name.
  void AddTexture(const std::string &name, CPTexture *texture);
  std::size_t TextureCount() const { return textures_.Size(); }
  std::size_t BlockCount() const { return blocks_.size(); }

  void Forget(const CPTexture *texture);
  void Forget(const CPTextureBlock *block);

private:
  static CPTextureManager *instance_;
  CPNamedCache<CPTexture> textures_;
  std::list<CPTextureBlock *> blocks_;
};

// Width and height of an image file read at a path of the game folder;
// 0, 0 when it cannot be read or decoded.
void GetImageFileSize(const std::string &path, std::uint32_t *width, std::uint32_t *height);
