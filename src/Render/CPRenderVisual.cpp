/*
 * Routes the generic material getter and setter of CPVisual to the render-material virtuals that
 * subclasses override.
 */
#include "Render/CPRenderVisual.h"

#include "Render/CPMaterial.h"

CPManagedObject *CPRenderVisual::GetMaterial() const { return GetRenderMaterial(); }

void CPRenderVisual::SetMaterial(CPManagedObject *material) {
  SetRenderMaterial(CPManagedObject::FromPointer<CPMaterial>(material));
}
