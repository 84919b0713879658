#pragma once

#include "Render/CPIVBlock.h"
#include "core/CPManagedObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class CPGameObject;
class CPMaterial;
class PGfxDevice;
class PGfxIndexBuffer;
class PGfxVertexBuffer;

// Where a frame's batches are written: one dynamic vertex and index buffer
// pair that grows to the largest frame seen.
class CPBatchBuffers {
public:
  explicit CPBatchBuffers(PGfxDevice *device) : device_(device) {}
  ~CPBatchBuffers();

  // Room for at least that many; false (logged) when the device refuses.
  bool Reserve(std::uint32_t vertices, std::uint32_t indices);
  PGfxVertexBuffer *Vertices() const { return vertices_.get(); }
  PGfxIndexBuffer *Indices() const { return indices_.get(); }

private:
  PGfxDevice *device_;
  std::unique_ptr<PGfxVertexBuffer> vertices_;
  std::unique_ptr<PGfxIndexBuffer> indices_;
  std::uint32_t vertexCapacity_ = 0, indexCapacity_ = 0;
};

// A run of one block's vertices in the batch buffers that 16-bit indices
// reach: drawn with the block's material from firstVertex on.
struct CPBatchSegment {
  CPIVBlock *block;
  std::uint32_t firstVertex, vertexCount, firstIndex, indexCount;
};

// The visible objects of a frame, sorted by material into batches; lights
// go to the renderer's light list.
class CPRenderList : public CPManagedObject {
public:
  explicit CPRenderList(PGfxDevice *device);
  ~CPRenderList() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPRenderList); }
  std::string GetTypeName() const override { return "CPRenderList"; }

  void Add(CPGameObject *object);
  void AddTree(CPGameObject *object);
  // Writes every non-static visual into the batch buffers, block by block;
  // a block grows a new segment where 16-bit indices end.
  void FillBatches(std::vector<CPBatchSegment> &segments);
  // Empties every block; blocks of materials unused for a frame go.
  void Clear();
  // Objects list themselves during the kernel's pass, and a later task of
  // the same pass may destroy them: the frame drops those before drawing.
  void DropGone();

  // Reduced drawing: only objects with the pass flag.
  void SetPassOnly(bool on) { passOnly_ = on; }
  bool IsPassOnly() const { return passOnly_; }

  // Blocks with visuals, in the order their materials first appeared.
  const std::vector<CPIVBlock *> &Blocks() const { return order_; }
  CPIVBlock *FindBlock(const CPMaterial *material) const;
  CPBatchBuffers &Buffers() { return buffers_; }

  std::int32_t ObjectCount() const { return objects_; }
  // Visuals with screen materials, in the order they came; not batched by
  // material, so each screen keeps its texts above its own windows.
  const std::vector<CPRenderVisual *> &ScreenVisuals() const { return screen_; }

private:
  CPBatchBuffers buffers_;
  std::map<const CPMaterial *, std::unique_ptr<CPIVBlock>> blocks_;
  std::vector<CPIVBlock *> order_;
  std::vector<CPRenderVisual *> screen_;
  bool passOnly_ = false;
  std::int32_t objects_ = 0;
};
