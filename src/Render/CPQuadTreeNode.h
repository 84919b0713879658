#pragma once

#include "core/CPSmartPointer.h"
#include "world/CPAxisAlignedBox.h"
#include "world/CPGameObject.h"

#include <memory>
#include <vector>

class CPPerspectiveCamera;

// The scene quadtree that feeds the render list: objects sit in the leaves,
// each node's box spans what is below it.
class CPQuadTreeNode {
public:
  // (−x, −y), (+x, +y), (+x, −y), (−x, +y).
  static constexpr int kChildren = 4;

  CPQuadTreeNode() = default;
  CPQuadTreeNode(const CPVector3 &centre, const CPVector3 &half) { SetBox(centre, half); }

  void SetBox(const CPVector3 &centre, const CPVector3 &half) { box_.Set(centre - half, centre + half); }
  const CPAxisAlignedBox &GetBox() const { return box_; }

  // Leaves at depth == the quadlevels setting.
  void Build(const std::vector<CPGameObject *> &objects, int depth);
  // Hands the objects of the leaves the camera sees, within the distance
  // setting, to the renderer's render list.
  void Cull(const CPPerspectiveCamera &camera);

  CPQuadTreeNode *GetChild(int i) const { return children_[i].get(); }
  const std::vector<CPSmartPointer<CPGameObject>> &Objects() const { return objects_; }
  std::vector<CPSmartPointer<CPGameObject>> &LoneObjects() { return lone_; }

private:
  std::unique_ptr<CPQuadTreeNode> children_[kChildren];
  std::vector<CPSmartPointer<CPGameObject>> objects_;
  std::vector<CPSmartPointer<CPGameObject>> lone_;
  CPAxisAlignedBox box_;
};
