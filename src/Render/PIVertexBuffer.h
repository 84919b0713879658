#pragma once

#include "Render/CPMeshVertex.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CPGameObject;
class CPMaterial;
class CPRenderVisual;
class PGfxDevice;
class PGfxIndexBuffer;
class PGfxVertexBuffer;

// The static layer: a small ring of vertex and index buffer pairs, filled
// in turn between Lock and Unlock, so a filled pair is not overwritten by
// the next fill while it may still be drawn.
class PIVertexBuffer {
public:
  // What one written visual occupies in its pair.
  struct Range {
    CPMaterial *material;
    std::int32_t firstVertex, vertexCount;
    std::int32_t firstIndex, indexCount;
  };

  // Pairs of the given capacities; a pair the device refuses stays empty and
  // cannot be locked.
  PIVertexBuffer(PGfxDevice *device, int pairs, std::uint32_t vertexCapacity, std::uint32_t indexCapacity);
  ~PIVertexBuffer();

  void SetKeepContents(bool keep) { keep_ = keep; }
  // pair −1 keeps the current one.
  bool Lock(int vertexCount, int indexCount, bool lockVertices, int pair = -1);
  void Unlock(bool unlockVertices);
  bool AddStatic(CPRenderVisual *visual);

  bool IsLocked() const { return locked_; }
  int GetCurrent() const { return current_; }
  int GetPairCount() const { return static_cast<int>(vertexBuffers_.size()); }
  std::uint32_t GetVertexCapacity() const { return vertexCapacity_; }
  std::uint32_t GetIndexCapacity() const { return indexCapacity_; }
  std::int32_t GetWrittenVertices() const { return writtenVertices_; }
  std::int32_t GetWrittenIndices() const { return writtenIndices_; }

  // The pair filled last, and what it holds, in writing order.
  int GetDrawPair() const { return drawPair_; }
  PGfxVertexBuffer *GetVertexBuffer(int pair) const { return vertexBuffers_[static_cast<std::size_t>(pair)].get(); }
  PGfxIndexBuffer *GetIndexBuffer(int pair) const { return indexBuffers_[static_cast<std::size_t>(pair)].get(); }
  const std::vector<Range> &GetRanges(int pair) const { return ranges_[static_cast<std::size_t>(pair)]; }

private:
  std::vector<std::unique_ptr<PGfxVertexBuffer>> vertexBuffers_;
  std::vector<std::unique_ptr<PGfxIndexBuffer>> indexBuffers_;
  std::vector<std::vector<Range>> ranges_;
  std::uint32_t vertexCapacity_ = 0, indexCapacity_ = 0;
  int current_ = 0;
  int drawPair_ = -1;
  bool keep_ = false;
  bool locked_ = false;
  bool vertexLocked_ = false;
  CPMeshVertex *vertexWrite_ = nullptr;
  std::uint16_t *indexWrite_ = nullptr;
  CPMeshVertex *vertexStart_ = nullptr;
  std::uint16_t *indexStart_ = nullptr;
  std::int32_t lockedVertices_ = 0, lockedIndices_ = 0;
  std::int32_t nextBase_ = 0;
  std::int32_t writtenVertices_ = 0, writtenIndices_ = 0;
  std::unordered_map<const CPRenderVisual *, std::int32_t> written_;
};

// Writes the visible mesh nodes of a tree that carry the pass flag into the
// static layer.
void AddStaticTree(PIVertexBuffer &layer, CPGameObject *object);
