#pragma once

#include "Render/CPDeviceListener.h"
#include "Render/CPMaterial.h"
#include "Render/CPRenderVisual.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

#include <cstdint>
#include <vector>

class CPBatchBuffers;

// The visuals of one material collected for a frame: one batch.
class CPIVBlock : public CPManagedObject, public CPDeviceListener {
public:
  CPIVBlock(CPMaterial *material, CPBatchBuffers *buffers);
  ~CPIVBlock() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPIVBlock); }
  std::string GetTypeName() const override { return "CPIVBlock"; }

  void OnLostDevice() override { filled_ = false; }
  void OnResetDevice() override {}

  // Static visuals are drawn from their store entries and count towards
  // neither total.
  void Add(CPRenderVisual *visual);
  void Clear();
  // Drops visuals destroyed since they were added; returns how many went.
  std::int32_t DropGone();

  CPMaterial *GetMaterial() const { return material_.Get(); }
  const std::vector<CPRenderVisual *> &Visuals() const { return visuals_; }
  std::int32_t GetIndexTotal() const { return indexTotal_; }
  std::int32_t GetVertexTotal() const { return vertexTotal_; }
  bool IsFilled() const { return filled_; }
  void SetFilled(bool filled) { filled_ = filled; }
  CPBatchBuffers *GetBuffers() const { return buffers_; }

private:
  bool filled_ = false;
  std::int32_t indexTotal_ = 0;
  std::int32_t vertexTotal_ = 0;
  CPBatchBuffers *buffers_;
  CPSmartPointer<CPMaterial> material_;
  std::vector<CPRenderVisual *> visuals_;
};
