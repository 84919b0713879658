/*
 * Implements a game object as a node in a tree that owns its children, visual, physics data, car,
 * enemy controller, animations and level-of-detail copies, and keeps its local, world and box data
 * in step. Position and rotation setters only mark the object dirty. UpdateTransform then rebuilds
 * the world matrix and the collision and bounding boxes, and recurses into the children, growing
 * this object's boxes by theirs. Activation hands animation, particle and script tasks to the
 * kernel and tells the attached script, which also receives damage and animation events. RayTest
 * uses each subtree-wide collision box to prune branches before it tests the oriented boxes.
 */
#include "world/CPGameObject.h"

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "world/CPCarBase.h"
#include "world/CPEnemyControllerBase.h"
#include "world/CPObjectAnimation.h"
#include "world/CPPhysicDataBase.h"
#include "world/CPRayQuery.h"
#include "world/CPVisual.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <unordered_set>

namespace {

// Shared by every game object. When set, UpdateTransform widens the bounding box of each
// shadow-flagged object by its corners projected through this matrix.
std::optional<CPMatrix> &ShadowMatrix() {
  static std::optional<CPMatrix> matrix;
  return matrix;
}

// One factory serves all objects; Ignite adds no flame while it is empty.
CPGameObject::FlameFactory &Flames() {
  static CPGameObject::FlameFactory factory;
  return factory;
}

bool Live(const CPManagedObject *object) { return CPManagedObject::IsLive(object); }

// Destroys an owned managed object unless someone already has.
void Destroy(CPManagedObject *object) {
  // The pointers here are raw, so Live is asked first and an object already destroyed elsewhere is
  // skipped rather than deleted twice.
  if (Live(object))
    delete object;
}

} // namespace

CPGameObject::CPGameObject(const std::string &name)
    : name_(name) {}

CPGameObject::~CPGameObject() {
  // Deactivate runs first, so tasks stop and the script gets delete_object while the object is
  // still whole; leaving the parent afterwards keeps the parent's lists from holding a dangling
  // child.
  Deactivate();
  if (parent_ && Live(parent_))
    parent_->Detach(this);
  parent_ = nullptr;
  // A particle task can run without activation (Ignite starts flame tasks directly), so it is
  // stopped here as well.
  if (kind_ == kParticles && visual_ && Live(visual_))
    if (CPTaskBase *task = visual_->GetTask(); task && Live(task))
      task->Stop();
  DestroyOwned();
}

// Each member is emptied or nulled before anything is deleted through it, so a destructor that
// reaches back into this object finds nothing left to act on.
void CPGameObject::DestroyOwned() {
  shadowMaterial_.Reset();
  fireMaterial_.Reset();
  car_.reset();
  physics_.reset();
  enemy_.reset();
  CPVisual *visual = visual_;
  visual_ = nullptr;
  Destroy(visual);
  keyPoints_.clear();

  std::vector<CPSmartPointer<CPGameObject>> children;
  children.swap(children_);
  childrenByName_.clear();
  for (auto &child : children) {
    CPGameObject *c = child.Get();
    child.Reset();
    // Only children that still name this object as parent are deleted; parent_ is cleared first so
    // the child's destructor does not call Detach on this object.
    if (Live(c) && c->parent_ == this) {
      c->parent_ = nullptr;
      delete c;
    }
  }
  collisionBoxes_.clear();

  // One animation may stand under two names: destroy each once.
  std::unordered_set<CPObjectAnimation *> animations;
  for (auto &[name, animation] : animations_)
    animations.insert(animation);
  animations_.clear();
  currentAnimation_ = nullptr;
  for (CPObjectAnimation *animation : animations)
    Destroy(animation);
  description_.reset();

  std::vector<CPLodEntry> lod;
  lod.swap(lod_);
  // Every level-of-detail loop in this file starts at index 1. An entry is deleted only when it is
  // not this object and has no parent, because a parented entry belongs to that parent's tree.
  for (std::size_t i = 1; i < lod.size(); ++i) {
    CPGameObject *o = lod[i].object.Get();
    lod[i].object.Reset();
    if (o != this && Live(o) && !o->parent_)
      delete o;
  }
}

const tinyxml2::XMLDocument &CPGameObject::GetDescription() const {
  static const tinyxml2::XMLDocument empty;
  // With nothing loaded, a shared static empty document is returned, so callers always get a
  // reference.
  return description_ ? *description_ : empty;
}

void CPGameObject::CollectObjects(std::vector<CPGameObject *> &objects) {
  // Preorder: this object first, then each child's whole subtree.
  objects.push_back(this);
  for (auto &child : children_)
    child->CollectObjects(objects);
}

// ---- tree -------------------------------------------------------------------

bool CPGameObject::IsAncestorOrSelf(const CPGameObject *object) const {
  // Walks up through the parents and is true when object is this or any ancestor.
  for (const CPGameObject *o = this; o; o = o->parent_)
    if (o == object)
      return true;
  return false;
}

bool CPGameObject::AddChild(CPGameObject *child) {
  if (!child || !Live(child)) {
    GetLog().Print(0, "AddChild: no object to add to %s\n", name_.c_str());
    return false;
  }
  // For a chain A→B→C, C->AddChild(A) is refused because A is already C's ancestor.
  if (IsAncestorOrSelf(child)) {
    GetLog().Print(0, "AddChild: %s cannot become a child of %s: it would be its own ancestor\n",
                   child->name_.c_str(), name_.c_str());
    return false;
  }
  // A second parent would own the child twice.
  if (child->parent_ && Live(child->parent_))
    child->parent_->Detach(child);
  child->parent_ = this;
  children_.emplace_back(child);
  // A later child with the same name replaces the earlier one in the map, though both stay in
  // children_.
  childrenByName_[child->name_] = child;
  return true;
}

void CPGameObject::Detach(CPGameObject *child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end())
    children_.erase(it);
  // The map must not keep a child that is gone or has moved on.
  auto named = childrenByName_.find(child->name_);
  // The entry is erased only when it still points at this child, so a same-named sibling that
  // replaced it stays findable.
  if (named != childrenByName_.end() && named->second == child)
    childrenByName_.erase(named);
  if (child->parent_ == this)
    child->parent_ = nullptr;
}

CPGameObject *CPGameObject::FindChild(const std::string &name) const {
  // Direct children are searched by name first, then each child's subtree depth-first, so a direct
  // child wins over a deeper one with the same name.
  auto it = childrenByName_.find(name);
  if (it != childrenByName_.end())
    return it->second.Get();
  for (auto &child : children_)
    if (CPGameObject *found = child->FindChild(name))
      return found;
  return nullptr;
}

// ---- transforms -----------------------------------------------------------

void CPGameObject::SetPosition(float x, float y, float z) {
  // Level-of-detail copies take the same position, so they stay where this object is.
  for (std::size_t i = 1; i < lod_.size(); ++i)
    if (CPGameObject *o = lod_[i].object.Get(); o && o != this)
      o->SetPosition(x, y, z);
  position_ = CPVector3(x, y, z);
  // moved_ stays false until the next UpdateTransform. Dropping fixedLocal_ makes the local matrix
  // rebuild from position and rotation, discarding one given to SetLocalTransform.
  moved_ = false;
  fixedLocal_ = false;
  dirty_ = true;
  if (physics_) {
    // When an object has both, the animated body is moved and the rigid body is not.
    if (physics_->HasAnimatedBody())
      physics_->SetAnimatedBodyPosition(position_);
    else if (physics_->HasRigidBody())
      physics_->SetRigidBodyPosition(position_);
  }
}

void CPGameObject::SetRotation(const CPQuaternion &q) {
  for (std::size_t i = 1; i < lod_.size(); ++i)
    if (CPGameObject *o = lod_[i].object.Get(); o && o != this)
      o->SetRotation(q);
  rotation_ = q;
  moved_ = false;
  fixedLocal_ = false;
  dirty_ = true;
  if (physics_) {
    if (physics_->HasAnimatedBody())
      physics_->SetAnimatedBodyRotation(rotation_);
    else if (physics_->HasRigidBody())
      physics_->SetRigidBodyRotation(rotation_);
  }
}

void CPGameObject::SetShadowMatrix(const CPMatrix *matrix) {
  // A null matrix clears the shared shadow matrix, which turns off shadow widening for every
  // object at its next update.
  if (matrix)
    ShadowMatrix() = *matrix;
  else
    ShadowMatrix().reset();
}

void CPGameObject::SetLocalTransform(const CPMatrix &m) {
  localTransform_ = m;
  // fixedLocal_ keeps this matrix until the next SetPosition or SetRotation, and the update runs
  // at once.
  fixedLocal_ = true;
  moved_ = false;
  dirty_ = true;
  UpdateTransform();
}

void CPGameObject::UpdateTransform() {
  // Callers must set dirty_ first, or nothing is rebuilt.
  if (!dirty_)
    return;
  for (std::size_t i = 1; i < lod_.size(); ++i)
    if (CPGameObject *o = lod_[i].object.Get(); o && o != this)
      o->UpdateTransform();

  if (!fixedLocal_)
    localTransform_ = cpm::Multiply(cpm::RotationQuaternion(rotation_), cpm::Translation(position_));
  worldTransform_ = cpm::Multiply(localTransform_, parentTransform_);

  if (collisionBoxes_.empty()) {
    // With no collision boxes, the collision box collapses to the world position, so the
    // children's growth below starts from that point.
    const CPVector3 at = cpm::GetTranslation(worldTransform_);
    collisionBox_.min = collisionBox_.max = at;
  }
  for (std::size_t i = 0; i < collisionBoxes_.size(); ++i) {
    collisionBoxes_[i].UpdateWorld(worldTransform_);
    // The first box's world bounds replace the old collision box; later ones only grow the
    // corners, and one Recompute follows at the end.
    if (i == 0)
      collisionBox_ = collisionBoxes_[i].GetWorldBounds();
    else
      collisionBox_.GrowCorners(collisionBoxes_[i].GetWorldBounds());
  }
  ownBox_.UpdateWorld(worldTransform_);
  boundingBox_ = ownBox_.GetWorldBounds();

  // Children live apart in memory; ask for what the pass reads of all of
  // them before the first.
  for (auto &c : children_) {
    // Covers the child's members laid out from dirty_ to the end of ownBox_, in 64-byte steps.
    const char *begin = reinterpret_cast<const char *>(&c->dirty_);
    const char *end = reinterpret_cast<const char *>(&c->ownBox_ + 1);
    for (const char *p = begin; p < end; p += 64)
      __builtin_prefetch(p);
    if (!c->collisionBoxes_.empty()) {
      const char *box = reinterpret_cast<const char *>(c->collisionBoxes_.data());
      for (std::size_t k = 0; k < sizeof(CPBoundingBox); k += 64)
        __builtin_prefetch(box + k);
    }
  }
  for (auto &c : children_) {
    CPGameObject *child = c.Get();
    // Each child is forced dirty with the new parent matrix, so the whole subtree is rebuilt
    // whenever this object is, even a child that did not move itself.
    child->moved_ = false;
    child->parentTransform_ = worldTransform_;
    child->dirty_ = true;
    child->UpdateTransform();
    collisionBox_.GrowCorners(child->collisionBox_);
    boundingBox_.GrowCorners(child->boundingBox_);
  }

  // Uses the corners of the box as it stands after the children's growth; each corner goes through
  // the shadow matrix and the box grows to hold it.
  if (shadow_ && ShadowMatrix()) {
    const CPMatrix &shadow = *ShadowMatrix();
    const CPAxisAlignedBox box = boundingBox_;
    for (int i = 0; i < 8; ++i) {
      CPVector3 c((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                  (i & 4) ? box.max.z : box.min.z);
      boundingBox_.Grow(cpm::TransformCoord(c, shadow));
    }
  }

  // Half extents and centre are refreshed only here, after all the GrowCorners calls.
  collisionBox_.Recompute();
  boundingBox_.Recompute();
  moved_ = true;
  dirty_ = false;
  // Only mesh visuals are handed the world transform.
  if (kind_ == kMesh && visual_)
    visual_->SetWorldTransform(worldTransform_);
}

void CPGameObject::SetBoundingBox(const CPBoundingBox &box) {
  // Recomputes the world copy with the current world matrix, but the subtree's growth is not
  // redone until the next UpdateTransform.
  ownBox_ = box;
  ownBox_.UpdateWorld(worldTransform_);
  boundingBox_ = ownBox_.GetWorldBounds();
}

// ---- flags ------------------------------------------------------------------

void CPGameObject::SetPassFlag(bool flag) {
  pass_ = flag;
  // The flag reaches level-of-detail copies but not children.
  for (std::size_t i = 1; i < lod_.size(); ++i)
    if (CPGameObject *o = lod_[i].object.Get(); o && o != this)
      o->pass_ = flag;
}

void CPGameObject::ClearShadowFlag() {
  shadow_ = false;
  for (auto &child : children_)
    child->ClearShadowFlag();
  for (std::size_t i = 1; i < lod_.size(); ++i)
    if (CPGameObject *o = lod_[i].object.Get(); o && o != this && o->shadow_)
      o->ClearShadowFlag();
}

// ---- scripts and activation ---------------------------------------------

void CPGameObject::AttachScript(CPLuaScript *script) {
  if (!script)
    return;
  std::vector<CPGameObject *> subtree;
  CollectObjects(subtree);
  // pass_ is cleared across this whole subtree, not only on this object.
  for (CPGameObject *o : subtree)
    o->pass_ = false;
  script_ = script;
}

CPLuaScript *CPGameObject::GetAttachedScript() const {
  // A script destroyed elsewhere reads as no script, so posts to it are skipped.
  return Live(script_) ? script_ : nullptr;
}

std::string CPGameObject::AddressText() const {
  char text[32];
  // The decimal address of the CPManagedObject base, so add_object, delete_object, animation_end
  // and the other posts from this object all carry the same number.
  std::snprintf(text, sizeof text, "%" PRIdPTR,
                reinterpret_cast<std::intptr_t>(static_cast<const CPManagedObject *>(this)));
  return text;
}

void CPGameObject::PostToScript(const std::string &command, const std::string &parameters) const {
  if (CPLuaScript *script = GetAttachedScript())
    CPScriptManager::PostToObject(script, command, parameters);
}

void CPGameObject::Activate(int priority) {
  // A second call while active does nothing. The order is the current animation, then a visible
  // particle task that is not running, then the children, and last the script task and add_object.
  if (active_)
    return;
  active_ = true;
  CPKernel *kernel = CPKernel::Instance();
  if (currentAnimation_) {
    currentAnimation_->SetPriority(priority);
    if (kernel)
      kernel->AddTask(currentAnimation_);
  }
  if (kind_ == kParticles && visible_ && visual_)
    if (CPTaskBase *task = visual_->GetTask(); task && !task->IsRunning()) {
      task->SetPriority(priority);
      if (kernel)
        kernel->AddTask(task);
    }
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->Activate(priority);
  if (CPLuaScript *script = GetAttachedScript()) {
    script->SetPriority(priority);
    if (kernel)
      kernel->AddTask(script);
    PostToScript("add_object", AddressText());
  }
}

void CPGameObject::Deactivate() {
  if (!active_)
    return;
  // Tasks and children are stopped before delete_object is posted.
  if (kind_ == kParticles && visual_)
    if (CPTaskBase *task = visual_->GetTask())
      task->Stop();
  if (currentAnimation_)
    currentAnimation_->Stop();
  active_ = false;
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->Deactivate();
  PostToScript("delete_object", AddressText());
}

void CPGameObject::OnAnimationEnd() { PostToScript("animation_end", AddressText()); }

// ---- owned parts --------------------------------------------------------

void CPGameObject::SetVisual(CPVisual *visual) {
  // Passing the current visual again is ignored, so it is not destroyed. Any other old visual is
  // destroyed only after the new one is in place.
  if (visual == visual_)
    return;
  CPVisual *old = visual_;
  visual_ = visual;
  Destroy(old);
}

void CPGameObject::SetPhysicData(std::unique_ptr<CPPhysicDataBase> data) { physics_ = std::move(data); }
void CPGameObject::SetCar(std::unique_ptr<CPCarBase> car) { car_ = std::move(car); }
void CPGameObject::SetEnemyController(std::unique_ptr<CPEnemyControllerBase> controller) {
  enemy_ = std::move(controller);
}

void CPGameObject::StartClip(const std::string &clip, bool restart) {
  // Only animated-mesh visuals start clips, but every child gets the call.
  if (kind_ == kAnimatedMesh && visual_)
    visual_->StartClip(clip, restart);
  for (auto &child : children_)
    child->StartClip(clip, restart);
}

void CPGameObject::AddAnimation(const std::string &name, CPObjectAnimation *animation) {
  if (!animation)
    return;
  animated_ = true;
  pass_ = false;
  auto it = animations_.find(name);
  // A replaced animation is destroyed only when no other name still holds it. With walk and run
  // both on X, adding walk→Y keeps X alive for run.
  if (it != animations_.end() && it->second != animation) {
    CPObjectAnimation *old = it->second;
    it->second = animation;
    bool stillHeld = false;
    for (auto &[n, a] : animations_)
      stillHeld = stillHeld || a == old;
    if (currentAnimation_ == old)
      currentAnimation_ = nullptr;
    if (!stillHeld)
      Destroy(old);
  } else {
    animations_[name] = animation;
  }
  // An animation added under "idle" becomes the current one, which Activate hands to the kernel.
  if (name == "idle")
    currentAnimation_ = animation;
}

CPObjectAnimation *CPGameObject::GetAnimation(const std::string &name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : it->second;
}

// ---- copies -------------------------------------------------------------

void CPGameObject::CopyFrom(const CPGameObject *source) {
  if (!source || source == this || !Live(source))
    return;
  ownBox_ = source->ownBox_;
  boundingBox_ = source->boundingBox_;
  collisionBox_ = source->collisionBox_;
  kind_ = source->kind_;
  description_.reset();
  if (source->description_) {
    description_ = std::make_unique<tinyxml2::XMLDocument>();
    source->description_->DeepCopy(description_.get());
  }
  // Group objects get no visual; others get a clone of the source's visual tied to this object,
  // and this object's old visual is destroyed.
  SetVisual(source->visual_ && kind_ != kGroup ? source->visual_->Clone(this) : nullptr);
  collisionBoxes_ = source->collisionBoxes_;
  for (auto &[name, animation] : source->animations_)
    if (CPObjectAnimation *copy = animation->CopyFor(this))
      AddAnimation(name, copy);
  // A snapshot: the source may be one of this object's own descendants.
  std::vector<CPGameObject *> children;
  for (auto &child : source->children_)
    children.push_back(child.Get());
  for (CPGameObject *child : children) {
    auto *copy = new CPGameObject(child->name_);
    copy->CopyFrom(child);
    // Each copy is a new object with the source child's name, and a copy that AddChild refuses is
    // deleted.
    if (!AddChild(copy))
      delete copy;
  }
}

// ---- ray tests, hits, fire ----------------------------------------------

bool CPGameObject::RayTest(CPRayQuery &query) {
  // The collision box holds the whole subtree, and a cleared collision flag
  // or the ignored object takes its subtree out of the test with it.
  if (!collision_ || this == query.ignore ||
      !collisionBox_.MeetsRay(query.origin, query.direction, query.length))
    return false;
  bool hitHere = false;
  // Every box is tested against the current query.length, which shrinks on each hit, so a later
  // box counts only when it is nearer.
  for (const CPBoundingBox &box : collisionBoxes_) {
    float distance = 0.0f;
    CPPlane plane;
    if (box.IntersectRay(query.origin, query.direction, query.length, distance, plane)) {
      query.length = distance;
      query.plane = plane;
      hitHere = true;
    }
  }
  if (hitHere) {
    query.hit = this;
    CPGameObject *owner = this;
    // query.owner is the nearest object up the tree with a live script, or the root when none has
    // one.
    while (!owner->GetAttachedScript() && owner->parent_)
      owner = owner->parent_;
    query.owner = owner;
  }
  bool hit = hitHere;
  for (std::size_t i = 0; i < children_.size(); ++i)
    hit = children_[i]->RayTest(query) || hit;
  return hit;
}

void CPGameObject::Hit(const CPVector3 &point, const CPVector3 &direction, float damage,
                       CPGameObject *source, bool silent) {
  if (!silent && GetAttachedScript()) {
    char text[64];
    // Two decimals, so 7.5 is posted as "7.50".
    std::snprintf(text, sizeof text, "%.2f", damage);
    PostToScript("damage", text);
  }
  // The enemy controller is told even when silent is true.
  if (enemy_)
    enemy_->OnHit(point, direction, damage, source);
}

void CPGameObject::SetFlameFactory(FlameFactory factory) { Flames() = std::move(factory); }

void CPGameObject::Ignite(float value) {
  // A negative flameType_ means no flame. After one flame is made it is set to -1, so igniting
  // again adds no second flame.
  if (flameType_ >= 0 && Flames()) {
    auto *object = new CPGameObject("flame");
    if (CPVisual *flame = Flames()(flameType_, object)) {
      object->kind_ = kParticles;
      object->SetVisual(flame);
      if (CPTaskBase *task = flame->GetTask()) {
        // The flame task starts at priority 200 right away, whether or not this object is active.
        task->SetPriority(200);
        if (CPKernel *kernel = CPKernel::Instance())
          kernel->AddTask(task);
      }
      AddChild(object);
      // Setting the current position only marks the object dirty and resyncs its copies and
      // physics, so UpdateTransform places the new child.
      SetPosition(position_);
      UpdateTransform();
      flameType_ = -1;
    } else {
      // The factory made no visual, so the empty holder object is removed.
      delete object;
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->Ignite(value);
}

void CPGameObject::ShowFireMaterial() {
  // Only mesh and animated-mesh objects that have a visual take the fire material; the call still
  // reaches every child.
  if (fireMaterial_ && (kind_ == kMesh || kind_ == kAnimatedMesh) && visual_)
    visual_->SetMaterial(fireMaterial_.Get());
  for (auto &child : children_)
    child->ShowFireMaterial();
}

// ---- description --------------------------------------------------------

bool CPGameObject::LoadDescription() {
  // The old description is dropped first, so a failed load leaves none.
  description_.reset();
  // When AcceptScriptFileName refuses the name, no file is read.
  if (!AcceptScriptFileName("LoadDescription", descriptionName_))
    return false;
  const std::string path = ResolvePath("Data\\Descriptions\\" + descriptionName_);
  auto document = std::make_unique<tinyxml2::XMLDocument>();
  if (document->LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    GetLog().Print(0, "LoadDescription: cannot load %s: %s\n", path.c_str(), document->ErrorStr());
    return false;
  }
  description_ = std::move(document);
  return true;
}

// The caller takes ownership and physics_ is left empty, so later SetPosition and SetRotation
// calls skip the physics update.
std::unique_ptr<CPPhysicDataBase> CPGameObject::TakePhysicData() { return std::move(physics_); }
