#pragma once

#include "Render/CPDeviceListener.h"
#include "Render/CPMeshVertex.h"
#include "world/CPMath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PGfxDevice;
class PGfxEffect;
class PGfxIndexBuffer;
class PGfxTexture;
class PGfxVertexBuffer;

// A drawable part of the sky: its own vertex and index buffers, a texture,
// an effect and a second effect, each made straight from a file of the data
// folder (not through the texture and effect managers).
class VertexObject : public CPDeviceListener {
public:
  VertexObject();
  ~VertexObject() override;
  VertexObject(const VertexObject &) = delete;
  VertexObject &operator=(const VertexObject &) = delete;

  // Each replaces what was there; a file that cannot be read, or made into
  // a texture or effect, is reported and leaves that resource absent.
  bool LoadTexture(const std::string &path);
  bool LoadEffect(const std::string &path);
  bool LoadSecondEffect(const std::string &path);

  PGfxTexture *GetTexture() const { return texture_.get(); }
  PGfxEffect *GetEffect() const { return effect_.get(); }
  PGfxEffect *GetSecondEffect() const { return secondEffect_.get(); }
  // Set whenever a resource is replaced.
  bool IsChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }

  // Copies the geometry into the object's buffers, growing them as needed.
  bool SetGeometry(const std::vector<CPMeshVertex> &vertices, const std::vector<std::uint16_t> &indices);
  std::size_t GetIndexCount() const { return indexCount_; }

  // Draws the geometry once per pass of the effect (the first or the second
  // one), its texture as "tex0" and the matrix as "g_mWorldViewProjection";
  // `parameters` sets any others.
  void Draw(bool second, const CPMatrix &worldViewProjection,
            const std::function<void(PGfxEffect &)> &parameters = {});

  void OnLostDevice() override;
  void OnResetDevice() override;

private:
  bool CreateEffect(const std::string &path, std::unique_ptr<PGfxEffect> &effect);

  std::unique_ptr<PGfxVertexBuffer> vertexBuffer_;
  std::unique_ptr<PGfxIndexBuffer> indexBuffer_;
  std::unique_ptr<PGfxTexture> texture_;
  std::unique_ptr<PGfxEffect> effect_, secondEffect_;
  PGfxDevice *device_ = nullptr; // the buffers' device
  std::size_t vertexCount_ = 0, indexCount_ = 0;
  bool changed_ = false;
};
