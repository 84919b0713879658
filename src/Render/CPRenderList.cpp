/*
 * Gathers a frame's visible objects into one block per material and writes them into a shared pair
 * of dynamic buffers. Add places batchable visuals in blocks, kept in first-appearance order,
 * sends screen-material visuals to a separate list and lights to the renderer. AddTree recurses
 * through visible children. DropGone removes visuals destroyed since they were listed. FillBatches
 * writes non-static visuals into the buffers block by block, cut into segments that 16-bit indices
 * reach, and Clear empties blocks between frames and discards those that stayed empty.
 */
#include "Render/CPRenderList.h"

#include "Render/CPSprite.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "platform/gfx/PGfxDevice.h"
#include "world/CPGameObject.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxBatchVertices = 65536;

} // namespace

CPIVBlock::CPIVBlock(CPMaterial *material, CPBatchBuffers *buffers) : buffers_(buffers), material_(material) {}

CPIVBlock::~CPIVBlock() = default;

void CPIVBlock::Add(CPRenderVisual *visual) {
  visuals_.push_back(visual);
  // Static visuals stay listed but add nothing to the totals, since FillBatches skips them.
  if (!visual->IsStatic()) {
    indexTotal_ += static_cast<std::int32_t>(visual->GetIndexCount());
    vertexTotal_ += static_cast<std::int32_t>(visual->GetVertexCount());
  }
  filled_ = false;
}

void CPIVBlock::Clear() {
  visuals_.clear();
  indexTotal_ = vertexTotal_ = 0;
  filled_ = false;
}

// FromPointer gives null for a destroyed visual. Surviving visuals are re-added so the totals are
// recounted, and the count removed is returned for the list's object total.
std::int32_t CPIVBlock::DropGone() {
  std::vector<CPRenderVisual *> kept;
  kept.reserve(visuals_.size());
  for (CPRenderVisual *v : visuals_)
    if (CPManagedObject::FromPointer<CPRenderVisual>(v))
      kept.push_back(v);
  const auto gone = static_cast<std::int32_t>(visuals_.size() - kept.size());
  if (gone > 0) {
    // The totals came from the visuals, so they are counted again.
    Clear();
    for (CPRenderVisual *v : kept)
      Add(v);
  }
  return gone;
}

CPBatchBuffers::~CPBatchBuffers() = default;

bool CPBatchBuffers::Reserve(std::uint32_t vertices, std::uint32_t indices) {
  if (!device_)
    return false;
  if (vertices > vertexCapacity_ || !vertices_) {
    // Grows to the largest of the request, double the old capacity and a floor of 1024. Example:
    // capacity 1024 asked for 1500 gives 2048; a first call for 100 gives 1024.
    const std::uint32_t capacity = std::max(vertices, std::max(vertexCapacity_ * 2, 1024u));
    HRESULT hr = device_->CreateVertexBuffer(capacity * sizeof(CPMeshVertex), kPGfxFvfMesh, &vertices_);
    if (FAILED(hr)) {
      DXERROR(hr);
      GetLog().Print(0, "Batch buffers: no vertex buffer for %u vertices\n", capacity);
      // Zeroed capacity makes the next call try again.
      vertexCapacity_ = 0;
      return false;
    }
    vertexCapacity_ = capacity;
  }
  if (indices > indexCapacity_ || !indices_) {
    const std::uint32_t capacity = std::max(indices, std::max(indexCapacity_ * 2, 3072u));
    HRESULT hr = device_->CreateIndexBuffer(capacity * sizeof(std::uint16_t), &indices_);
    if (FAILED(hr)) {
      DXERROR(hr);
      GetLog().Print(0, "Batch buffers: no index buffer for %u indices\n", capacity);
      indexCapacity_ = 0;
      return false;
    }
    indexCapacity_ = capacity;
  }
  return true;
}

CPRenderList::CPRenderList(PGfxDevice *device) : buffers_(device) {}

CPRenderList::~CPRenderList() = default;

CPIVBlock *CPRenderList::FindBlock(const CPMaterial *material) const {
  auto it = blocks_.find(material);
  return it == blocks_.end() ? nullptr : it->second.get();
}

void CPRenderList::Add(CPGameObject *object) {
  if (!object || !object->IsVisible())
    return;
  switch (object->GetKind()) {
  case CPGameObject::kMesh:
  case CPGameObject::kAnimatedMesh:
  case CPGameObject::kSprite: {
    auto *visual = dynamic_cast<CPRenderVisual *>(object->GetVisual());
    if (!visual)
      return;
    CPMaterial *material = visual->GetRenderMaterial();
    if (!material)
      return;
    // Screen visuals are kept only when they have both vertices and indices, but they count as
    // objects either way.
    if (material->GetType() >= kScreenMaterialType) {
      if (visual->GetVertexCount() > 0 && visual->GetIndexCount() > 0)
        screen_.push_back(visual);
      ++objects_;
      break;
    }
    // Blocks persist across frames through Clear, so a block reused this frame may already exist
    // but be empty.
    std::unique_ptr<CPIVBlock> &block = blocks_[material];
    if (!block)
      block = std::make_unique<CPIVBlock>(material, &buffers_);
    // Entering order_ only on the first visual keeps each block listed once per frame.
    if (block->Visuals().empty())
      order_.push_back(block.get());
    block->Add(visual);
    ++objects_;
    break;
  }
  case CPGameObject::kLight:
    if (auto *light = dynamic_cast<CPLight *>(object->GetVisual()))
      if (PRender *render = PRender::Instance())
        render->AddLight(light->GetLight());
    break;
  default:
    break;
  }
}

void CPRenderList::AddTree(CPGameObject *object) {
  // In pass-only mode an unflagged object skips its whole subtree. An invisible object adds
  // nothing and stops the descent.
  if (!object || (passOnly_ && !object->GetPassFlag()))
    return;
  Add(object);
  if (!object->IsVisible())
    return;
  for (std::size_t i = 0; i < object->GetChildCount(); ++i)
    AddTree(object->GetChild(i));
}

void CPRenderList::DropGone() {
  for (CPIVBlock *block : order_)
    objects_ -= block->DropGone();
  const auto before = screen_.size();
  std::erase_if(screen_, [](CPRenderVisual *v) { return !CPManagedObject::FromPointer<CPRenderVisual>(v); });
  objects_ -= static_cast<std::int32_t>(before - screen_.size());
}

void CPRenderList::Clear() {
  // A block still empty at Clear held nothing since the previous Clear and is erased. The others
  // are emptied but kept for the next frame.
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second->Visuals().empty()) {
      it = blocks_.erase(it);
    } else {
      it->second->Clear();
      ++it;
    }
  }
  order_.clear();
  screen_.clear();
  objects_ = 0;
}

// Segments are appended; the vector is not cleared here.
void CPRenderList::FillBatches(std::vector<CPBatchSegment> &segments) {
  // The totals of the blocks were counted as the visuals came; a visual
  // that has grown since is left out rather than written past the end.
  std::uint32_t vertices = 0, indices = 0;
  for (CPIVBlock *block : order_) {
    vertices += static_cast<std::uint32_t>(block->GetVertexTotal());
    indices += static_cast<std::uint32_t>(block->GetIndexTotal());
  }
  // Nothing is locked or written when there is no geometry.
  if (vertices == 0 || indices == 0)
    return;
  CPBatchBuffers &buffers = buffers_;
  if (!buffers.Reserve(vertices, indices))
    return;
  void *vdata = nullptr, *idata = nullptr;
  if (FAILED(buffers.Vertices()->Lock(0, vertices * sizeof(CPMeshVertex), &vdata, kPGfxLockDiscard)))
    return;
  if (FAILED(buffers.Indices()->Lock(0, indices * sizeof(std::uint16_t), &idata, kPGfxLockDiscard))) {
    buffers.Vertices()->Unlock();
    return;
  }
  auto *vout = static_cast<CPMeshVertex *>(vdata);
  auto *iout = static_cast<std::uint16_t *>(idata);
  std::uint32_t vertexAt = 0, indexAt = 0;
  for (CPIVBlock *block : order_) {
    CPBatchSegment segment{block, vertexAt, 0, indexAt, 0};
    for (CPRenderVisual *v : block->Visuals()) {
      if (v->IsStatic())
        continue;
      const std::uint32_t vc = v->GetVertexCount(), ic = v->GetIndexCount();
      // A visual with no vertices, or one that no longer fits the reserved totals, is skipped.
      if (vc == 0 || vertexAt + vc > vertices || indexAt + ic > indices)
        continue;
      if (vc > kMaxBatchVertices) {
        GetLog().Print(0, "%s: %u vertices do not fit 16-bit indices; not drawn\n", v->GetTypeName().c_str(), vc);
        continue;
      }
      // Example: a segment holding 60000 vertices meets a visual of 8000. Since 68000 > 65536, the
      // segment is closed and a new one starts at the current write position.
      if (segment.vertexCount + vc > kMaxBatchVertices) {
        segments.push_back(segment);
        segment = {block, vertexAt, 0, indexAt, 0};
      }
      // The base is the count within the segment, so indices stay relative to the segment's first
      // vertex and fit in 16 bits.
      v->FillBuffers(vout + vertexAt, iout + indexAt, static_cast<int>(segment.vertexCount));
      vertexAt += vc;
      indexAt += ic;
      segment.vertexCount += vc;
      segment.indexCount += ic;
    }
    // A segment with no indices is not kept, but the block is marked filled regardless.
    if (segment.indexCount > 0)
      segments.push_back(segment);
    block->SetFilled(true);
  }
  buffers.Vertices()->Unlock();
  buffers.Indices()->Unlock();
}
