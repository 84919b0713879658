/*
 * Fills a ring of vertex and index buffer pairs with static geometry. Lock opens the current pair,
 * or a chosen one. AddStatic then appends each visual once at the write cursors and records its
 * material and ranges. Unlock closes the pair, makes it the draw pair and moves the ring on.
 * Without keep contents, each Lock discards the pair's data and clears both the set of written
 * visuals and the pair's ranges. AddStaticTree walks a game object tree, its children and its LOD
 * levels after the first, and passes matching mesh nodes to AddStatic.
 */
#include "Render/PIVertexBuffer.h"

#include "Render/CPRenderVisual.h"
#include "core/CPLog.h"
#include "platform/gfx/PGfxDevice.h"
#include "world/CPGameObject.h"

PIVertexBuffer::PIVertexBuffer(PGfxDevice *device, int pairs, std::uint32_t vertexCapacity,
                               std::uint32_t indexCapacity)
    : vertexCapacity_(vertexCapacity), indexCapacity_(indexCapacity) {
  // At least one pair, so GetPairCount is never 0 and the modulo in Unlock stays defined.
  if (pairs < 1)
    pairs = 1;
  vertexBuffers_.resize(static_cast<std::size_t>(pairs));
  indexBuffers_.resize(static_cast<std::size_t>(pairs));
  ranges_.resize(static_cast<std::size_t>(pairs));
  // Without a device the pairs exist but hold null buffers, and Lock refuses them.
  if (!device)
    return;
  for (int i = 0; i < pairs; ++i) {
    // Capacities count elements; the bytes are count times the vertex size, or count times 2 for
    // 16-bit indices. The index buffer is made only after the vertex buffer succeeds, and a
    // failure is logged and leaves that pair unusable.
    HRESULT hr = device->CreateVertexBuffer(vertexCapacity * sizeof(CPMeshVertex), kPGfxFvfMesh,
                                            &vertexBuffers_[static_cast<std::size_t>(i)]);
    if (SUCCEEDED(hr))
      hr = device->CreateIndexBuffer(indexCapacity * sizeof(std::uint16_t), &indexBuffers_[static_cast<std::size_t>(i)]);
    if (FAILED(hr))
      DXERROR(hr);
  }
}

PIVertexBuffer::~PIVertexBuffer() = default;

bool PIVertexBuffer::Lock(int vertexCount, int indexCount, bool lockVertices, int pair) {
  // A second Lock before Unlock fails and leaves the open pair as it was.
  if (locked_)
    return false;
  if (pair != -1) {
    if (pair < 0 || pair >= GetPairCount()) {
      GetLog().Print(0, "Static layer: no pair %d (the ring has %d)\n", pair, GetPairCount());
      return false;
    }
    // current_ moves to the requested pair before the buffer checks, so a later failure still
    // leaves it pointing there.
    current_ = pair;
  }
  // Each Lock discards the pair's old data unless keep contents is set.
  const std::uint32_t flags = kPGfxLockNoSysLock | (keep_ ? 0u : kPGfxLockDiscard);
  // Write counters and the base vertex restart at every Lock, even when contents are kept.
  writtenVertices_ = writtenIndices_ = 0;
  nextBase_ = 0;
  PGfxVertexBuffer *vb = vertexBuffers_[static_cast<std::size_t>(current_)].get();
  PGfxIndexBuffer *ib = indexBuffers_[static_cast<std::size_t>(current_)].get();
  if (!vb || !ib || vertexCount < 0 || indexCount < 0)
    return false;
  void *vertices = nullptr, *indices = nullptr;
  if (lockVertices) {
    // Only the counted bytes from offset 0 are locked; for example, 100 vertices lock 100 ×
    // sizeof(CPMeshVertex) bytes.
    HRESULT hr = vb->Lock(0, static_cast<std::uint32_t>(vertexCount) * sizeof(CPMeshVertex), &vertices, flags);
    if (FAILED(hr)) {
      DXERROR(hr);
      return false;
    }
  }
  HRESULT hr = ib->Lock(0, static_cast<std::uint32_t>(indexCount) * sizeof(std::uint16_t), &indices, flags);
  if (FAILED(hr)) {
    DXERROR(hr);
    // The vertex lock is undone so that a failed Lock leaves nothing locked.
    if (lockVertices)
      vb->Unlock();
    return false;
  }
  vertexLocked_ = lockVertices;
  vertexWrite_ = vertexStart_ = static_cast<CPMeshVertex *>(vertices);
  indexWrite_ = indexStart_ = static_cast<std::uint16_t *>(indices);
  // With vertices not locked, no vertex room is recorded, and AddStatic refuses every visual.
  lockedVertices_ = lockVertices ? vertexCount : 0;
  lockedIndices_ = indexCount;
  if (!keep_) {
    written_.clear();
    ranges_[static_cast<std::size_t>(current_)].clear();
  }
  locked_ = true;
  return true;
}

void PIVertexBuffer::Unlock(bool unlockVertices) {
  if (!locked_)
    return;
  if (unlockVertices && vertexLocked_)
    vertexBuffers_[static_cast<std::size_t>(current_)]->Unlock();
  // The index buffer is always unlocked; the vertex buffer only when asked and only if Lock locked
  // it.
  indexBuffers_[static_cast<std::size_t>(current_)]->Unlock();
  // The pair just closed becomes the draw pair and the ring moves on; with 3 pairs, pair 2 is
  // followed by pair 0, so the next fill never lands in the pair being drawn.
  drawPair_ = current_;
  current_ = (current_ + 1) % GetPairCount();
  locked_ = false;
  vertexLocked_ = false;
}

bool PIVertexBuffer::AddStatic(CPRenderVisual *visual) {
  // Null visuals, visuals with no vertices and visuals already written since the last discarding
  // Lock are refused.
  if (!visual || visual->GetVertexCount() == 0 || written_.count(visual))
    return false;
  const auto v = static_cast<std::int32_t>(visual->GetVertexCount());
  const auto i = static_cast<std::int32_t>(visual->GetIndexCount());
  // Only between Lock and Unlock, and never past the locked ranges or the
  // reach of 16-bit indices.
  if (!locked_ || !vertexLocked_ || writtenVertices_ + v > lockedVertices_ || writtenIndices_ + i > lockedIndices_ ||
      nextBase_ + v > 65536) {
    GetLog().Print(0, "Static layer: no room for a visual of %d vertices and %d indices\n", v, i);
    return false;
  }
  written_[visual] = nextBase_;
  // FillBuffers receives the base vertex so the visual's indices point where its vertices land in
  // the shared buffer.
  visual->FillBuffers(vertexWrite_, indexWrite_, nextBase_);
  ranges_[static_cast<std::size_t>(current_)].push_back(
      {visual->GetRenderMaterial(), nextBase_, v, writtenIndices_, i});
  vertexWrite_ += v;
  indexWrite_ += i;
  writtenVertices_ += v;
  writtenIndices_ += i;
  nextBase_ += v;
  return true;
}

namespace {

void AddStaticObject(PIVertexBuffer &layer, CPGameObject *object) {
  // Only mesh nodes with the pass flag whose visual is a CPRenderVisual are written.
  if (object->GetKind() == CPGameObject::kMesh && object->GetPassFlag())
    if (auto *visual = dynamic_cast<CPRenderVisual *>(object->GetVisual()))
      layer.AddStatic(visual);
}

} // namespace

void AddStaticTree(PIVertexBuffer &layer, CPGameObject *object) {
  // An invisible node hides its whole subtree, its LOD levels included.
  if (!object || !object->IsVisible())
    return;
  AddStaticObject(layer, object);
  for (std::size_t i = 0; i < object->GetChildCount(); ++i)
    AddStaticTree(layer, object->GetChild(i));
  const auto &lod = object->LodList();
  // LOD entry 0 is skipped; entries from 1 on are walked as whole trees.
  for (std::size_t i = 1; i < lod.size(); ++i)
    if (lod[i].object)
      AddStaticTree(layer, lod[i].object.Get());
}
