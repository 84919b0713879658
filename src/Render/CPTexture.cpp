/*
 * Loads one image from Data\Textures into a device texture and keeps a cube texture apart from the
 * 2D one. Video players can swap in a 2D texture through Set2D. The destructor removes the texture
 * from the manager's cache.
 */
#include "Render/CPTexture.h"

#include "Render/CPTextureManager.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "core/CPTokenizer.h"
#include "platform/gfx/PGfxDevice.h"

#include <cstdio>

namespace {

bool CanOpen(const std::string &gamePath) {
  std::FILE *f = std::fopen(ResolvePath(gamePath).c_str(), "rb");
  if (!f)
    return false;
  std::fclose(f);
  return true;
}

} // namespace

CPTexture::CPTexture() = default;

CPTexture::~CPTexture() {
  if (CPTextureManager *manager = CPTextureManager::Instance())
    manager->Forget(this);
}

void CPTexture::Set2D(std::unique_ptr<PGfxTexture> texture) {
  texture_ = std::move(texture);
  width_ = texture_ ? texture_->Width() : 0;
  height_ = texture_ ? texture_->Height() : 0;
}

// name_ is set first, so a failed load still keeps its name. "sky.tga,nomip" reads the file
// "sky.tga" with nomip set; unknown options are ignored.
bool CPTexture::Load(const std::string &name) {
  name_ = name;
  CPTokenizer tokens(name, ",", false);
  std::string file, option;
  tokens.NextToken(file);
  bool noMip = false, cube = false;
  while (tokens.NextToken(option)) {
    if (option == "nomip")
      noMip = true;
    else if (option == "cube")
      cube = true;
  }

  std::string path = "Data\\Textures\\" + file;
  // When the file cannot be opened, its last three characters become "jpg", so "sky.tga" is tried
  // as "sky.jpg".
  if (!CanOpen(path) && file.size() >= 3)
    path = "Data\\Textures\\" + file.substr(0, file.size() - 3) + "jpg";
  CPFileReader reader(path, false);
  if (FAILED(reader.Load()))
    return false;

  PRender *render = PRender::Instance();
  PGfxDevice *device = render ? render->GetDevice() : nullptr;
  if (!device)
    return false;
  std::unique_ptr<PGfxTexture> created;
  PGfxImageInfo info;
  // A nomip texture asks the device for one mip level; any other passes 0.
  HRESULT hr = device->CreateTextureFromFileInMemory(reader.Data(), reader.Size(), noMip ? 1 : 0, cube, &created,
                                                     &info);
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Texture \"%s\" cannot be created from \"%s\"\n", name.c_str(), path.c_str());
    return false;
  }
  width_ = created->Width();
  height_ = created->Height();
  if (cube) {
    cube_ = std::move(created);
    isCube_ = true;
  } else {
    texture_ = std::move(created);
    // A g_texlod of -1 leaves the level of detail alone, and only 2D textures with more than one
    // level are changed.
    if (!noMip && g_texlod != -1 && texture_->Levels() > 1)
      texture_->SetLod(static_cast<std::uint32_t>(g_texlod));
  }
  return true;
}
