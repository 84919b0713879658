#pragma once

#include "Render/CPRenderVisual.h"
#include "Render/CPVertexEffect.h"
#include "core/CPSmartPointer.h"
#include "world/CPBoundingBox.h"

#include <memory>
#include <string>
#include <vector>

class CPGameObject;
class CPMaterial;
struct CPStaticMesh;

// A mesh node's visual: its vertices follow the owner into world space and
// are written into the batch of its material.
class CPRenderObject : public CPRenderVisual {
public:
  // A vertex of the body or of one of its parts, with the object whose world
  // matrix places it.
  struct DeformEntry {
    CPRenderObject *object;
    std::uint32_t vertex;
    CPGameObject *part;
    CPMeshVertex &Local() const { return object->local_[vertex]; }
    const CPMatrix &World() const;
  };
  // A group of vertices that sit together, for damage deformation.
  struct Cluster {
    std::vector<std::vector<int>> groups; // entry indices; the first entry leads
    CPBoundingBox box;
    float value = 0.0f;
  };

  explicit CPRenderObject(CPGameObject *owner = nullptr);
  ~CPRenderObject() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPRenderObject); }
  std::string GetTypeName() const override { return "CPRenderObject"; }

  bool IsStatic() const override { return static_; }
  void SetStatic(bool value) override { static_ = value; }
  std::uint32_t GetVertexCount() const override { return static_cast<std::uint32_t>(world_.size()); }
  std::uint32_t GetIndexCount() const override { return static_cast<std::uint32_t>(indices_.size()); }
  void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) override;
  bool GetDrawData(const CPMeshVertex **vertices, const std::uint16_t **indices) override;
  void GetIndices(std::uint16_t *indices, int *first, int *last) override;
  CPMaterial *GetRenderMaterial() const override;
  CPVisual *Clone(CPGameObject *newOwner) const override;

  virtual void CopyFrom(const CPRenderObject &source);

  void SetOwner(CPGameObject *owner) { owner_ = owner; }
  CPGameObject *GetOwner() const { return owner_; }
  // The mesh as loaded (object space); the world copy starts equal.
  void SetMesh(std::vector<CPMeshVertex> vertices, std::vector<std::uint16_t> indices);
  // For meshes rewritten often (screens, labels): the caller sizes and fills
  // the object-space vertices and the indices in place, so their storage is
  // kept from one rewrite to the next, then CommitMesh takes the world copy.
  std::vector<CPMeshVertex> &EditVertices() { return local_; }
  std::vector<std::uint16_t> &EditIndices() { return indices_; }
  void CommitMesh();
  // Rewrites count vertices from first on in the mesh and in its world copy
  // alike, for a mesh already in world space (a screen's batch); false, and
  // nothing written, when they lie outside the mesh or the world copy has
  // been moved away from the mesh since it was set.
  bool ReplaceVertices(std::size_t first, const CPMeshVertex *vertices, std::size_t count);
  const std::vector<CPMeshVertex> &GetLocalVertices() const { return local_; }
  const std::vector<CPMeshVertex> &GetWorldVertices() const { return world_; }
  const std::vector<std::uint16_t> &GetIndexList() const { return indices_; }
  void AddVertexEffect(CPVertexEffect *effect);
  // Makes the object static, drawn from the renderer's store entry of key.
  bool MakeStatic(const std::string &key);
  CPStaticMesh *GetStoreEntry() const { return storeEntry_; }

  void UpdateWorldVertices();
  void BuildDeformationClusters();
  bool IsDeformable() const { return deformable_; }
  std::vector<Cluster> &Clusters() { return clusters_; }
  const std::vector<DeformEntry> &DeformationEntries() const { return deformEntries_; }

protected:
  void SetRenderMaterial(CPMaterial *material) override;

private:
  CPGameObject *owner_;
  bool hasEffects_ = false;
  std::vector<std::unique_ptr<CPVertexEffect>> effects_;
  std::vector<CPMeshVertex> local_;
  std::vector<std::uint16_t> indices_;
  std::vector<CPMeshVertex> world_;
  CPSmartPointer<CPMaterial> material_;
  std::vector<Cluster> clusters_;
  std::vector<DeformEntry> deformEntries_;
  bool deformable_ = false;
  bool worldIsLocal_ = false;
  bool static_ = false;
  std::string storeKey_;
  CPStaticMesh *storeEntry_ = nullptr;
};
