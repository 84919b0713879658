#pragma once

#include "Render/CPMeshFile.h"
#include "Render/CPObjectDescription.h"
#include "core/CPManagedObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPGameObject;
class CPPhysicDataBase;

// Builds game-object trees from the object descriptions and mesh files of
// "Data\Meshes": one object per mesh node, sprite, light and particle
// system, with their materials, levels of detail and animations.
class CPResourceManager : public CPManagedObject {
public:
  CPResourceManager();
  ~CPResourceManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPResourceManager); }
  std::string GetTypeName() const override { return "CPResourceManager"; }

  static CPResourceManager *Instance() { return instance_; }

  // The tree of one description; the caller owns it. A description that
  // cannot be read gives "wrong.rdf" with the same kind (once: a missing
  // substitute gives null); a mesh file that cannot be read gives null.
  CPGameObject *LoadObject(const std::string &name, int kind);

  void SetDefaultVertexColour(std::uint32_t colour) { defaultColour_ = colour; }
  std::uint32_t GetDefaultVertexColour() const { return defaultColour_; }
  const std::string &GetCurrentMeshFileName() const { return currentMesh_; }
  const std::string &GetCurrentClipFileName() const { return currentClip_; }

  // The physics data of a physics node or an animated node, made by the
  // race world: the node's header and shapes, for its object.
  using PhysicsFactory = std::function<std::unique_ptr<CPPhysicDataBase>(
      CPGameObject *object, const CPPhysicsHeader &header, const std::vector<CPShapeRecord> &shapes)>;
  static void SetPhysicsFactory(PhysicsFactory factory);

  // Descriptions may name others as levels of detail; deeper chains than
  // this are refused, so a description naming itself ends.
  static constexpr int kMaxNesting = 8;

private:
  struct Load;

  CPGameObject *LoadAt(const std::string &name, int kind, int depth, bool substitute);
  CPGameObject *BuildNode(Load &load, CPMeshNode &node, CPMeshFile::Format format);
  CPGameObject *BuildAnimated(Load &load, CPMeshNode &node, const std::string &clipName);
  bool AddClips(Load &load, CPGameObject *object, CPMeshNode &node, const std::string &clipName);
  void ApplySection(Load &load, CPGameObject *object);
  void AddSprites(Load &load, CPGameObject *root, int header);
  void AddLights(Load &load, CPGameObject *root);
  void AddParticleSystems(Load &load, CPGameObject *root);
  void AddLevelsOfDetail(Load &load, CPGameObject *root);

  static CPResourceManager *instance_;
  std::uint32_t defaultColour_ = 0xFFFFFFFF;
  std::string currentMesh_;
  std::string currentClip_;
  std::string shadowFolder_, shadowSuffix_, shadowEffectSuffix_;
  bool shadowTextures_ = false;
};

// Adds LoadRenderObject, StartAnimation and SetAnimation to the script
// tables.
void RegisterResourceFunctions();
