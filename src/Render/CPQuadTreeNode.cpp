/*
 * Builds a quadtree by splitting each node's box into four quarters in x and y, keeping z. Each
 * object goes to the first quarter that contains its position, down to the quadlevels depth, where
 * leaves store their objects and take the union of their bounding boxes. Each inner node then
 * resets its box to the union of its children. Cull descends only into children the camera sees
 * and submits leaf contents within the distance setting to the render list.
 */
#include "Render/CPQuadTreeNode.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPRenderList.h"
#include "Render/PRender.h"
#include "core/CPSettings.h"

#include <glm/geometric.hpp>

void CPQuadTreeNode::Build(const std::vector<CPGameObject *> &objects, int depth) {
  // A leaf with no objects keeps the quarter box it was made with.
  if (depth >= g_quadlevels) {
    objects_.clear();
    bool first = true;
    for (CPGameObject *o : objects) {
      objects_.emplace_back(o);
      const CPAxisAlignedBox &b = o->GetBoundingBox();
      if (first)
        box_.Set(b.min, b.max);
      else
        box_.Grow(b);
      first = false;
    }
    return;
  }
  const CPVector3 c = box_.centre, h = box_.half;
  const CPVector3 half(h.x / 2.0f, h.y / 2.0f, h.z);
  const CPVector3 centres[kChildren] = {{c.x - h.x / 2, c.y - h.y / 2, c.z},
                                        {c.x + h.x / 2, c.y + h.y / 2, c.z},
                                        {c.x + h.x / 2, c.y - h.y / 2, c.z},
                                        {c.x - h.x / 2, c.y + h.y / 2, c.z}};
  std::unique_ptr<CPQuadTreeNode> made[kChildren];
  std::vector<CPGameObject *> parts[kChildren];
  for (int i = 0; i < kChildren; ++i)
    made[i] = std::make_unique<CPQuadTreeNode>(centres[i], half);
  for (CPGameObject *o : objects)
    for (int i = 0; i < kChildren; ++i)
      if (made[i]->box_.Contains(o->GetPosition())) {
        parts[i].push_back(o);
        break;
      }
  for (int i = 0; i < kChildren; ++i) {
    made[i]->Build(parts[i], depth + 1);
    if (i == 0)
      box_.Set(made[i]->box_.min, made[i]->box_.max);
    else
      box_.Grow(made[i]->box_);
  }
  for (int i = 0; i < kChildren; ++i)
    children_[i] = std::move(made[i]);
}

void CPQuadTreeNode::Cull(const CPPerspectiveCamera &camera) {
  bool hadChild = false;
  for (auto &child : children_) {
    if (!child)
      continue;
    hadChild = true;
    if (camera.IsBoxVisible(child->box_.min, child->box_.max))
      child->Cull(camera);
  }
  // Only leaves submit. Inner nodes and empty leaves return here.
  if (hadChild || objects_.empty())
    return;
  const CPVector3 d = camera.GetEye() - box_.centre;
  const float limit = static_cast<float>(g_distance);
  // Squared distances avoid a square root. With g_distance 100, a leaf centred 120 from the eye is
  // skipped.
  if (glm::dot(d, d) >= limit * limit)
    return;
  PRender *render = PRender::Instance();
  CPRenderList *list = render ? render->GetRenderList() : nullptr;
  if (!list)
    return;
  render->AddSubmittedObjects(static_cast<int>(objects_.size()));
  for (auto &o : objects_)
    list->AddTree(o.Get());
  // Lone objects are added without their children, and the submitted count covers objects_ only.
  for (auto &o : lone_)
    list->Add(o.Get());
}
