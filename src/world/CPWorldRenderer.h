#pragma once

#include "world/CPAxisAlignedBox.h"
#include "world/CPMath.h"

class CPGameObject;

// The camera as the scene tree sees it: a frustum test and an eye position.
class CPFrustumView {
public:
  virtual ~CPFrustumView() = default;
  virtual bool IsBoxVisible(const CPAxisAlignedBox &box) const = 0;
  virtual CPVector3 GetEyePosition() const = 0;
};

// A render list: takes an object with its visible children.
class CPRenderListSink {
public:
  virtual ~CPRenderListSink() = default;
  virtual void AddTree(CPGameObject *object) = 0;
};

// What the scene tree asks of the renderer. The renderer implements it and
// records itself as the instance; without one nothing is drawn or written.
class CPWorldRenderer {
public:
  virtual ~CPWorldRenderer() = default;
  virtual void AddSubmittedObjects(int count) = 0;
  // The current render list, or null.
  virtual CPRenderListSink *GetRenderList() = 0;
  // Writes an object's tree into the static layer.
  virtual void AddStaticTree(CPGameObject *object) = 0;

  static CPWorldRenderer *Instance();
  static void SetInstance(CPWorldRenderer *renderer);
};
