#pragma once

#include "core/CPManagedObject.h"
#include "world/CPMath.h"

#include <cstdint>
#include <string>

class CPGameObject;
class CPTaskBase;

// What a game object holds in its visual slot: a render object, an animated
// object, a sprite, a light or a particle system. Only what a game object
// calls on its visual is here; the renderer adds what it needs to draw.
// Materials are the renderer's managed objects, passed as such.
class CPVisual : public CPManagedObject {
public:
  virtual bool IsStatic() const { return false; }
  virtual void SetStatic(bool) {}
  // What the visual contributes to a render batch now.
  virtual std::uint32_t GetVertexCount() const { return 0; }
  virtual std::uint32_t GetIndexCount() const { return 0; }
  virtual CPManagedObject *GetMaterial() const { return nullptr; }
  virtual void SetMaterial(CPManagedObject *) {}

  // A new visual of the same kind for a copy of the owning object, sharing
  // what can be shared (geometry, clips, light record, material, settings).
  // Null when the kind cannot be copied.
  virtual CPVisual *Clone(CPGameObject *newOwner) const = 0;

  // A mesh visual follows its owner: the world transform each time it changes.
  virtual void SetWorldTransform(const CPMatrix &) {}
  // A vertex-animated visual plays the named clip.
  virtual void StartClip(const std::string &, bool /*restart*/) {}
  // A visual that runs as a kernel task (a particle system): that task.
  virtual CPTaskBase *GetTask() { return nullptr; }
};
