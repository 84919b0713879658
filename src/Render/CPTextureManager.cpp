/*
 * Keeps textures in a named cache and texture blocks in a list, and hands out shared instances.
 * Both kinds find the manager through its static instance and remove themselves when destroyed.
 * The two reserved "video" textures exist from construction but have no image until a video player
 * fills them.
 */
#include "Render/CPTextureManager.h"

#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "platform/gfx/PGfxDevice.h"

#include <algorithm>

CPTextureManager *CPTextureManager::instance_ = nullptr;

CPTextureBlock::CPTextureBlock(const std::vector<CPTexture *> &textures) {
  for (CPTexture *t : textures)
    textures_.emplace_back(t);
}

CPTextureBlock::~CPTextureBlock() {
  if (CPTextureManager *manager = CPTextureManager::Instance())
    manager->Forget(this);
}

// Blocks match only with the same pointers in the same order, so {a, b} and {b, a} are different
// blocks.
bool CPTextureBlock::Holds(const std::vector<CPTexture *> &textures) const {
  if (textures.size() != textures_.size())
    return false;
  for (std::size_t i = 0; i < textures.size(); ++i)
    if (textures_[i].Get() != textures[i])
      return false;
  return true;
}

CPTextureManager::CPTextureManager() {
  instance_ = this;
  for (const char *name : {"video", "video1"}) {
    auto *texture = new CPTexture;
    texture->SetName(name);
    textures_.Adopt(name, texture);
  }
}

// Each deleted block's destructor calls Forget and so leaves blocks_, which is what ends the loop.
// This needs instance_ to point here until the end.
CPTextureManager::~CPTextureManager() {
  // Blocks first: they hold references to the textures.
  while (!blocks_.empty())
    delete blocks_.front();
  textures_.Clear();
  if (instance_ == this)
    instance_ = nullptr;
}

CPTexture *CPTextureManager::FindTexture(const std::string &name) const { return textures_.Find(name); }

// A texture the name stood for stays owned: blocks may still hold it.
void CPTextureManager::AddTexture(const std::string &name, CPTexture *texture) { textures_.Adopt(name, texture); }

CPTexture *CPTextureManager::GetTexture(const std::string &name) { return textures_.Get(name, "error.tga"); }

// Names resolve to textures first, so blocks are compared by pointer; the search is linear over
// all blocks.
CPTextureBlock *CPTextureManager::GetTextureBlock(const std::vector<std::string> &names) {
  std::vector<CPTexture *> textures;
  for (const std::string &name : names)
    textures.push_back(GetTexture(name));
  for (CPTextureBlock *block : blocks_)
    if (block->Holds(textures))
      return block;
  auto *block = new CPTextureBlock(textures);
  blocks_.push_back(block);
  return block;
}

void CPTextureManager::Forget(const CPTexture *texture) { textures_.Forget(texture); }

void CPTextureManager::Forget(const CPTextureBlock *block) { blocks_.remove(const_cast<CPTextureBlock *>(block)); }

// The outputs are zeroed first, so every early return leaves 0, 0. The whole image is decoded only
// to read its size, and the texture is dropped on return.
void GetImageFileSize(const std::string &path, std::uint32_t *width, std::uint32_t *height) {
  *width = *height = 0;
  CPFileReader reader(path, false);
  if (FAILED(reader.Load()))
    return;
  PRender *render = PRender::Instance();
  PGfxDevice *device = render ? render->GetDevice() : nullptr;
  if (!device)
    return;
  std::unique_ptr<PGfxTexture> texture;
  PGfxImageInfo info;
  if (FAILED(device->CreateTextureFromFileInMemory(reader.Data(), reader.Size(), 0, false, &texture, &info)))
    return;
  *width = info.width;
  *height = info.height;
}
