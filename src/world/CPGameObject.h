#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "script/CPScriptHooks.h"
#include "world/CPAxisAlignedBox.h"
#include "world/CPBoundingBox.h"
#include "world/CPMath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class CPCarBase;
class CPEnemyControllerBase;
class CPLuaScript;
class CPObjectAnimation;
class CPPhysicDataBase;
class CPVisual;
struct CPRayQuery;

class CPGameObject;

// One entry of the level-of-detail list: an object (none for a "null"
// entry) and the distance from which it is drawn.
struct CPLodEntry {
  CPSmartPointer<CPGameObject> object;
  std::int32_t distance = 0;
};

// The node of every scene tree: level meshes, props, lights, emitters, cars,
// shots and interfaces. An object owns its children (heap objects handed to
// AddChild), its visual, its physics data, its car, its enemy controller, its
// animations and the level-of-detail objects after the first entry.
class CPGameObject : public CPManagedObject, public CPScriptHolder {
public:
  enum Kind { kMesh = 0, kAnimatedMesh = 1, kLight = 2, kSprite = 3, kParticles = 4, kGroup = 5 };
  static constexpr std::uint32_t kDefaultLineColour = 0xFF4E4E4E;

  explicit CPGameObject(const std::string &name);
  ~CPGameObject() override;
  CPGameObject(const CPGameObject &) = delete;
  CPGameObject &operator=(const CPGameObject &) = delete;

  std::uint32_t GetMemorySize() const override { return sizeof(CPGameObject); }
  std::string GetTypeName() const override { return "CPGameObject - " + name_; }

  // Appends the object, then each child's collection in child order.
  virtual void CollectObjects(std::vector<CPGameObject *> &objects);
  virtual void Activate(int priority);
  virtual void Deactivate();
  // Makes this object a deep copy of the source.
  virtual void CopyFrom(const CPGameObject *source);
  // Posts "animation_end" to the attached script.
  virtual void OnAnimationEnd();

  // The tree. AddChild takes ownership; a child that had another parent
  // leaves it first. Refused (false, logged): null, the object itself, or one
  // of its ancestors, which would make a cycle.
  bool AddChild(CPGameObject *child);
  // The child of that name in the name map, else the first match of a
  // depth-first search in child order; never the object itself.
  CPGameObject *FindChild(const std::string &name) const;
  CPGameObject *GetParent() const { return parent_; }
  std::size_t GetChildCount() const { return children_.size(); }
  CPGameObject *GetChild(std::size_t i) const { return children_[i].Get(); }

  // Position and rotation; the caller then runs UpdateTransform.
  void SetPosition(float x, float y, float z);
  void SetPosition(const CPVector3 &p) { SetPosition(p.x, p.y, p.z); }
  void SetRotation(const CPQuaternion &q);
  // A local transform given whole: transform updates use it as it stands
  // until the next SetPosition or SetRotation. Recomputes the subtree.
  void SetLocalTransform(const CPMatrix &m);
  // Recomputes transforms and boxes of the object and its subtree when the
  // transform-dirty flag is set.
  void UpdateTransform();
  const CPVector3 &GetPosition() const { return position_; }
  const CPQuaternion &GetRotation() const { return rotation_; }
  const CPMatrix &GetParentTransform() const { return parentTransform_; }
  const CPMatrix &GetLocalTransform() const { return localTransform_; }
  const CPMatrix &GetWorldTransform() const { return worldTransform_; }
  bool IsTransformDirty() const { return dirty_; }

  // Boxes: the own box (the visual's oriented box in object space), the
  // collision boxes used by ray tests, and the world-space axis-aligned
  // boxes around the object and its descendants.
  void SetBoundingBox(const CPBoundingBox &box);
  const CPBoundingBox &GetOwnBox() const { return ownBox_; }
  void AddCollisionBox(const CPBoundingBox &box) { collisionBoxes_.push_back(box); }
  std::vector<CPBoundingBox> &CollisionBoxes() { return collisionBoxes_; }
  const std::vector<CPBoundingBox> &CollisionBoxes() const { return collisionBoxes_; }
  const CPAxisAlignedBox &GetBoundingBox() const { return boundingBox_; }
  const CPAxisAlignedBox &GetCollisionBox() const { return collisionBox_; }

  // Level of detail: Part of the description loader's work fills it.
  std::vector<CPLodEntry> &LodList() { return lod_; }
  const std::vector<CPLodEntry> &LodList() const { return lod_; }

  // Attaches a script (not owned): clears the pass flag on the subtree.
  void AttachScript(CPLuaScript *script);
  // The attached script when it is still alive, else null.
  CPLuaScript *GetAttachedScript() const override;
  // Posts a command to the attached script, if any.
  void PostToScript(const std::string &command, const std::string &parameters) const;

  bool IsActive() const { return active_; }
  bool IsVisible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }
  bool GetCollisionFlag() const { return collision_; }
  void SetCollisionFlag(bool v) { collision_ = v; }
  bool GetPassFlag() const { return pass_; }
  // On the object and every level-of-detail object after the first entry.
  void SetPassFlag(bool flag);
  bool GetShadowFlag() const { return shadow_; }
  // On the object alone (a description's "shadow" key).
  void SetShadowFlag(bool flag) { shadow_ = flag; }
  // On the object, its subtree and its level-of-detail objects.
  void ClearShadowFlag();
  bool IsMoved() const { return moved_; }
  void SetMoved(bool v) { moved_ = v; }

  const std::string &GetName() const { return name_; }
  void SetName(const std::string &name) { name_ = name; }
  int GetKind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }
  int GetFlameType() const { return flameType_; }
  void SetFlameType(int type) { flameType_ = type; }
  const std::string &GetParameter() const { return param_; }
  void SetParameter(const std::string &p) { param_ = p; }
  const std::string &GetDescriptionName() const { return descriptionName_; }
  void SetDescriptionName(const std::string &n) { descriptionName_ = n; }
  const std::string &GetModelFileName() const { return modelFileName_; }
  void SetModelFileName(const std::string &n) { modelFileName_ = n; }
  std::uint32_t GetLineColour() const { return lineColour_; }
  void SetLineColour(std::uint32_t c) { lineColour_ = c; }
  std::vector<CPVector3> &KeyPoints() { return keyPoints_; }
  const std::vector<CPVector3> &KeyPoints() const { return keyPoints_; }

  // The owned parts; setting one destroys the one it replaces.
  CPVisual *GetVisual() const { return visual_; }
  void SetVisual(CPVisual *visual);
  CPPhysicDataBase *GetPhysicData() const { return physics_.get(); }
  void SetPhysicData(std::unique_ptr<CPPhysicDataBase> data);
  // Hands the physics data over (a copy of the object does not carry it).
  std::unique_ptr<CPPhysicDataBase> TakePhysicData();
  CPCarBase *GetCar() const { return car_.get(); }
  void SetCar(std::unique_ptr<CPCarBase> car);
  CPEnemyControllerBase *GetEnemyController() const { return enemy_.get(); }
  void SetEnemyController(std::unique_ptr<CPEnemyControllerBase> controller);

  // Renderer materials (counted references).
  CPManagedObject *GetShadowMaterial() const { return shadowMaterial_.Get(); }
  void SetShadowMaterial(CPManagedObject *m) { shadowMaterial_ = m; }
  CPManagedObject *GetFireMaterial() const { return fireMaterial_.Get(); }
  void SetFireMaterial(CPManagedObject *m) { fireMaterial_ = m; }

  // Hands the clip to a kind-1 object's visual, then to every child.
  void StartClip(const std::string &clip, bool restart);

  // Keyframe animations (owned): registering sets the animated flag and
  // clears the pass flag; the one named "idle" becomes the current one.
  void AddAnimation(const std::string &name, CPObjectAnimation *animation);
  CPObjectAnimation *GetAnimation(const std::string &name) const;
  CPObjectAnimation *GetCurrentAnimation() const { return currentAnimation_; }
  bool IsAnimated() const { return animated_; }

  // Tests the ray against the collision boxes of the object and its subtree;
  // a hit shortens the query's length and records the object hit.
  bool RayTest(CPRayQuery &query);
  // Posts "damage" unless silent, then hands the hit to the enemy controller.
  void Hit(const CPVector3 &point, const CPVector3 &direction, float damage, CPGameObject *source,
           bool silent);
  // Adds a burning "flame" child once, where a flame type is set; then the
  // same on every child.
  void Ignite(float value);
  // Kind-0 and kind-1 objects with a fire material show it; then every child.
  void ShowFireMaterial();

  // Loads "Data\Descriptions\" + description name; false (and an empty
  // document) when it is missing, not a plain file name, or malformed.
  bool LoadDescription();
  // The description document; empty until a description loads.
  const tinyxml2::XMLDocument &GetDescription() const;

  // Makes a new particle system of a flame type for an owner; null when the
  // type is unknown. Set by the particle side.
  using FlameFactory = std::function<CPVisual *(int flameType, CPGameObject *owner)>;
  static void SetFlameFactory(FlameFactory factory);

  // Process-wide planar-shadow matrix of the live level: with the shadow flag
  // set, UpdateTransform grows the bounding box by the box's shadow. None
  // (null) leaves boxes as they are.
  static void SetShadowMatrix(const CPMatrix *matrix);

protected:
  // Events carry the object's address as signed decimal text.
  std::string AddressText() const;

private:
  void Detach(CPGameObject *child);
  bool IsAncestorOrSelf(const CPGameObject *object) const;
  void DestroyOwned();

  // What a transform pass touches comes first, together.
  bool dirty_ = true;
  bool moved_ = true;
  bool fixedLocal_ = false;
  bool shadow_ = true;
  std::int32_t kind_ = kMesh;
  CPVisual *visual_ = nullptr;
  std::vector<CPLodEntry> lod_;
  std::vector<CPSmartPointer<CPGameObject>> children_;
  std::vector<CPBoundingBox> collisionBoxes_;
  CPVector3 position_{0.0f};
  CPQuaternion rotation_ = cpm::QuaternionIdentity();
  CPMatrix parentTransform_{1.0f};
  CPMatrix localTransform_{1.0f};
  CPMatrix worldTransform_{1.0f};
  CPAxisAlignedBox collisionBox_;
  CPAxisAlignedBox boundingBox_;
  CPBoundingBox ownBox_;

  // Made when a description loads: most objects never have one.
  std::unique_ptr<tinyxml2::XMLDocument> description_;
  std::int32_t flameType_ = -1;
  bool active_ = false;
  bool animated_ = false;
  std::unordered_map<std::string, CPObjectAnimation *> animations_;
  CPObjectAnimation *currentAnimation_ = nullptr;
  std::unordered_map<std::string, CPSmartPointer<CPGameObject>> childrenByName_;
  CPGameObject *parent_ = nullptr;
  std::string name_;
  bool visible_ = true;
  bool pass_ = true;
  CPLuaScript *script_ = nullptr;
  bool collision_ = true;
  std::string param_;
  std::string descriptionName_;
  std::unique_ptr<CPEnemyControllerBase> enemy_;
  CPSmartPointer<CPManagedObject> shadowMaterial_;
  CPSmartPointer<CPManagedObject> fireMaterial_;
  std::vector<CPVector3> keyPoints_;
  std::uint32_t lineColour_ = kDefaultLineColour;
  std::string modelFileName_;
  std::unique_ptr<CPPhysicDataBase> physics_;
  std::unique_ptr<CPCarBase> car_;
};
