#pragma once

#include "world/CPWorldRenderer.h"

class CPPerspectiveCamera;
class PRender;

// The renderer's side of the level's scene tree: the render manager's current
// render list and static layer. Records itself as the tree's renderer while
// it lives.
class PRenderWorld : public CPWorldRenderer, private CPRenderListSink {
public:
  explicit PRenderWorld(PRender &render);
  ~PRenderWorld() override;
  PRenderWorld(const PRenderWorld &) = delete;
  PRenderWorld &operator=(const PRenderWorld &) = delete;

  void AddSubmittedObjects(int count) override;
  CPRenderListSink *GetRenderList() override;
  void AddStaticTree(CPGameObject *object) override;

private:
  void AddTree(CPGameObject *object) override;

  PRender &render_;
};

// A perspective camera as the scene tree sees it.
class CPCameraFrustum : public CPFrustumView {
public:
  explicit CPCameraFrustum(const CPPerspectiveCamera &camera) : camera_(camera) {}
  bool IsBoxVisible(const CPAxisAlignedBox &box) const override;
  CPVector3 GetEyePosition() const override;

private:
  const CPPerspectiveCamera &camera_;
};
