#pragma once

#include "core/CPManagedObject.h"
#include "world/CPAxisAlignedBox.h"
#include "world/CPMath.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class CPFrustumView;
class CPGameObject;
struct CPRayQuery;

// One node of the level's spatial tree of static objects: split until no
// axis divides its objects, drawn with frustum culling, a draw distance and
// levels of detail, and walked by ray tests.
class CPLevelBranch : public CPManagedObject {
public:
  CPLevelBranch() = default;
  ~CPLevelBranch() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPLevelBranch); }
  std::string GetTypeName() const override { return "CPLevelBranch"; }
  virtual bool IsBranch() const { return true; }
  virtual void Reset() {}

  // Takes the objects (not owned): box, counts, materials and the lists.
  void Build(const std::vector<CPGameObject *> &objects);
  // Splits the node (the root with depth 0 after Build).
  void Split(int depth);
  void Draw(const CPFrustumView &camera);
  bool RayTest(CPRayQuery &query);

  const CPAxisAlignedBox &GetBox() const { return box_; }
  CPLevelBranch *GetFirst() const { return first_.get(); }
  CPLevelBranch *GetSecond() const { return second_.get(); }
  bool IsLeaf() const { return !first_; }
  const std::vector<CPGameObject *> &Objects() const { return objects_; }
  const std::vector<CPGameObject *> &BatchedList() const { return batched_; }
  const std::vector<CPGameObject *> &DrawnList() const { return drawn_; }
  const std::vector<CPGameObject *> &BonusList() const { return bonuses_; }
  const std::vector<CPVector3> &BonusPositions() const { return bonusPositions_; }
  std::size_t GetMaterialCount() const { return materials_.size(); }
  std::uint32_t GetVertexCount() const { return vertexCount_; }
  std::uint32_t GetIndexCount() const { return indexCount_; }
  int GetDepth() const { return depth_; }

  // What a batched object draws at a squared distance within a draw
  // distance: itself, one of its level-of-detail objects, or nothing.
  static CPGameObject *ChooseDetail(CPGameObject *object, float distanceSquared, float drawDistance);

private:
  std::unordered_set<const CPManagedObject *> materials_;
  CPAxisAlignedBox box_;
  // Around the objects' collision boxes: what ray tests may hit.
  CPAxisAlignedBox rayBox_;
  std::unique_ptr<CPLevelBranch> first_, second_;
  std::vector<CPGameObject *> objects_;
  std::vector<CPGameObject *> bonuses_;
  std::vector<CPVector3> bonusPositions_;
  std::vector<CPGameObject *> drawn_;
  std::vector<CPGameObject *> batched_;
  std::uint32_t indexCount_ = 0;
  std::uint32_t vertexCount_ = 0;
  int depth_ = 0;
};
