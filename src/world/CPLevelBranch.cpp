/*
 * Builds and walks a binary spatial tree of static level objects. Build sets a node's bounds,
 * render counts, distinct materials and draw lists. Split partitions objects by box centre along
 * the axis whose children hold the fewest materials, until no axis divides them. Draw culls by
 * frustum and picks levels of detail, and RayTest prunes by the collision bounds.
 */
#include "world/CPLevelBranch.h"

#include "core/CPSettings.h"
#include "core/CPTokenizer.h"
#include "world/CPGameObject.h"
#include "world/CPRayQuery.h"
#include "world/CPVisual.h"
#include "world/CPWorldRenderer.h"

namespace {

CPWorldRenderer *g_renderer = nullptr;

// True when the first "_"-separated token of the parameter is "bonus".
bool IsBonus(const CPGameObject *object) {
  CPTokenizer tokenizer(object->GetParameter(), "_", true);
  std::string first;
  return tokenizer.NextToken(first) && first == "bonus";
}

bool Live(const CPGameObject *object) { return CPManagedObject::IsLive(object); }

} // namespace

CPWorldRenderer *CPWorldRenderer::Instance() { return g_renderer; }
void CPWorldRenderer::SetInstance(CPWorldRenderer *renderer) { g_renderer = renderer; }

CPLevelBranch::~CPLevelBranch() = default;

void CPLevelBranch::Build(const std::vector<CPGameObject *> &objects) {
  objects_ = objects;
  materials_.clear();
  batched_.clear();
  drawn_.clear();
  indexCount_ = vertexCount_ = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // The first object seeds both boxes; with no objects, both boxes keep their previous values.
    if (i == 0) {
      box_ = objects_[0]->GetBoundingBox();
      rayBox_ = objects_[0]->GetCollisionBox();
    } else {
      box_.Grow(objects_[i]->GetBoundingBox());
      rayBox_.Grow(objects_[i]->GetCollisionBox());
    }
  }

  std::vector<CPGameObject *> collected;
  for (CPGameObject *object : objects_)
    object->CollectObjects(collected);
  // Counts cover whole subtrees, but only kind-0 meshes with the pass flag and a visual; a
  // shadow-flagged mesh counts twice, so 100 vertices add 200.
  for (CPGameObject *object : collected) {
    CPVisual *visual = object->GetVisual();
    if (object->GetKind() != CPGameObject::kMesh || !object->GetPassFlag() || !visual)
      continue;
    const int passes = object->GetShadowFlag() ? 2 : 1;
    vertexCount_ += passes * visual->GetVertexCount();
    indexCount_ += passes * visual->GetIndexCount();
    if (CPManagedObject *material = visual->GetMaterial())
      materials_.insert(material);
    if (CPManagedObject *shadow = object->GetShadowMaterial(); shadow && object->GetShadowFlag())
      materials_.insert(shadow);
  }

  // The render list takes each object with its children, so the lists hold
  // the objects handed in; their descendants come along.
  for (CPGameObject *object : objects_)
    (object->GetPassFlag() ? batched_ : drawn_).push_back(object);
  // Only batched trees enter the static layer, and only when g_static is set and a renderer
  // exists.
  if (g_static)
    if (CPWorldRenderer *renderer = CPWorldRenderer::Instance())
      for (CPGameObject *object : batched_)
        renderer->AddStaticTree(object);
}

void CPLevelBranch::Split(int depth) {
  depth_ = depth;
  if (!objects_.empty()) {
    // The split point is the centre of the box around the objects' centres, not their mean.
    CPAxisAlignedBox centres(objects_[0]->GetBoundingBox().centre, objects_[0]->GetBoundingBox().centre);
    for (CPGameObject *object : objects_)
      centres.Grow(object->GetBoundingBox().centre);
    const CPVector3 c = centres.centre;
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<CPGameObject *> above, rest;
      for (CPGameObject *object : objects_)
        (object->GetBoundingBox().centre[axis] > c[axis] ? above : rest).push_back(object);
      // An axis that leaves one side empty is skipped; on equal material totals, the earlier axis
      // stays.
      if (above.empty() || rest.empty())
        continue;
      auto a = std::make_unique<CPLevelBranch>();
      auto b = std::make_unique<CPLevelBranch>();
      a->Build(above);
      b->Build(rest);
      // Fewer distinct materials per node means fewer batches per draw.
      if (!first_ || a->materials_.size() + b->materials_.size() <
                         first_->materials_.size() + second_->materials_.size()) {
        first_ = std::move(a);
        second_ = std::move(b);
      }
    }
    // Only the winning pair is split further; when no axis splits, this node stays a leaf.
    if (first_) {
      first_->Split(depth + 1);
      second_->Split(depth + 1);
      return;
    }
  }
  // Only leaves record bonuses, and their world positions are copied at this point.
  for (CPGameObject *object : objects_)
    if (IsBonus(object)) {
      bonuses_.push_back(object);
      bonusPositions_.push_back(cpm::GetTranslation(object->GetWorldTransform()));
    }
}

CPGameObject *CPLevelBranch::ChooseDetail(CPGameObject *object, float d2, float drawDistance) {
  const auto &lod = object->LodList();
  if (lod.size() < 2)
    return object;
  float bound = drawDistance * drawDistance;
  if (d2 > bound)
    return nullptr;
  std::size_t chosen = 0;
  // Walks from the farthest entry down; entry i owns squared distances above its own squared
  // distance, up to the previous bound. With distances 0, 50, 100, a draw distance of 200 and d2 =
  // 14400, entry 2's band (10000, 40000] holds d2, so entry 2 is chosen; at d2 = 900 no band holds
  // it, and the object itself is drawn.
  for (std::size_t i = lod.size() - 1; i >= 1; --i) {
    const float limit = static_cast<float>(lod[i].distance) * static_cast<float>(lod[i].distance);
    if (d2 <= bound && d2 > limit)
      chosen = i;
    bound = limit;
  }
  // A chosen detail that is no longer live draws nothing, with no fallback to the object.
  if (chosen == 0)
    return object;
  CPGameObject *detail = lod[chosen].object.Get();
  return Live(detail) ? detail : nullptr;
}

void CPLevelBranch::Draw(const CPFrustumView &camera) {
  if (!camera.IsBoxVisible(box_))
    return;
  if (first_) {
    first_->Draw(camera);
    second_->Draw(camera);
    return;
  }
  CPWorldRenderer *renderer = CPWorldRenderer::Instance();
  if (!renderer)
    return;
  // The count is the leaf's full object count, taken before liveness and detail choices.
  renderer->AddSubmittedObjects(static_cast<int>(objects_.size()));
  CPRenderListSink *list = renderer->GetRenderList();
  if (!list)
    return;
  // Objects without the pass flag go in whole, with no distance limit or detail choice.
  for (CPGameObject *object : drawn_)
    if (Live(object))
      list->AddTree(object);
  const CPVector3 eye = camera.GetEyePosition();
  for (CPGameObject *object : batched_) {
    if (!Live(object))
      continue;
    const CPVector3 d = eye - object->GetPosition();
    if (CPGameObject *chosen = ChooseDetail(object, glm::dot(d, d), static_cast<float>(g_distance)))
      list->AddTree(chosen);
  }
}

bool CPLevelBranch::RayTest(CPRayQuery &query) {
  if (objects_.empty() || !rayBox_.MeetsRay(query.origin, query.direction, query.length))
    return false;
  if (first_) {
    // Both halves are always tested, so the length ends at the nearest hit in either half.
    const bool a = first_->RayTest(query);
    const bool b = second_->RayTest(query);
    return a || b;
  }
  bool hit = false;
  // The call comes before ||, so every live object is tested, and each hit shortens the length.
  for (CPGameObject *object : objects_)
    if (Live(object))
      hit = object->RayTest(query) || hit;
  return hit;
}
