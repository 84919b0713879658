#pragma once

#include "core/CPManagedObject.h"

#include <cstdint>
#include <memory>
#include <string>

class PGfxTexture;

// One image of "Data\Textures", loaded once per name (options after ","
// included: "nomip", "cube").
class CPTexture : public CPManagedObject {
public:
  CPTexture();
  ~CPTexture() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPTexture); }
  std::string GetTypeName() const override { return "CPTexture - " + name_; }

  bool Load(const std::string &name);

  // The texture to bind: the cube texture for "cube" names, else the 2D one.
  PGfxTexture *GetTexture() const { return cube_ ? cube_.get() : texture_.get(); }
  PGfxTexture *Get2D() const { return texture_.get(); }
  PGfxTexture *GetCube() const { return cube_.get(); }
  const std::string &GetName() const { return name_; }
  bool IsCube() const { return isCube_; }
  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }

  // The video players fill the reserved "video" textures with their frames.
  void SetName(const std::string &name) { name_ = name; }
  void Set2D(std::unique_ptr<PGfxTexture> texture);

private:
  std::unique_ptr<PGfxTexture> texture_;
  std::unique_ptr<PGfxTexture> cube_;
  std::string name_;
  bool isCube_ = false;
  std::uint32_t width_ = 0, height_ = 0;
};
