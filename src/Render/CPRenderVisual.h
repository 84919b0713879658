#pragma once

#include "Render/CPMeshVertex.h"
#include "world/CPVisual.h"

#include <cstdint>

class CPMaterial;

// A visual that writes itself into render batches.
class CPRenderVisual : public CPVisual {
public:
  // Writes GetVertexCount vertices and GetIndexCount indices (each plus
  // base) into a batch.
  virtual void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) = 0;
  // Where the visual's GetVertexCount vertices and GetIndexCount indices
  // (from vertex 0) can be drawn from as they are, without a copy into a
  // batch; false when they have to be written with FillBuffers.
  virtual bool GetDrawData(const CPMeshVertex ** /*vertices*/, const std::uint16_t ** /*indices*/) { return false; }
  // The indices without base, and the first and last of them.
  virtual void GetIndices(std::uint16_t * /*indices*/, int * /*first*/, int * /*last*/) {}
  virtual CPMaterial *GetRenderMaterial() const { return nullptr; }
  CPManagedObject *GetMaterial() const override;
  void SetMaterial(CPManagedObject *material) override;

protected:
  virtual void SetRenderMaterial(CPMaterial *) {}
};
