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
  // The indices without base, and the first and last of them.
  virtual void GetIndices(std::uint16_t * /*indices*/, int * /*first*/, int * /*last*/) {}
  virtual CPMaterial *GetRenderMaterial() const { return nullptr; }
  CPManagedObject *GetMaterial() const override;
  void SetMaterial(CPManagedObject *material) override;

protected:
  virtual void SetRenderMaterial(CPMaterial *) {}
};
