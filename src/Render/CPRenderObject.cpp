/*
 * Renders a mesh visual from local vertices, a world-space copy and 16-bit indices. FillBuffers
 * and GetDrawData first recompute the world vertices from the owner's world transform when the
 * owner has moved. FillBuffers then writes them, through any vertex effects, into the batch
 * buffers with offset indices. MakeStatic registers the mesh in the renderer's static store, after
 * which both batch paths skip it. BuildDeformationClusters gathers the vertices of the body and
 * its non-wheel mesh parts into clusters of nearby positions, each with a box.
 */
#include "Render/CPRenderObject.h"

#include "Render/CPMaterial.h"
#include "Render/PRender.h"
#include "world/CPGameObject.h"

#include <algorithm>
#include <cstring>
#include <glm/geometric.hpp>

CPRenderObject::CPRenderObject(CPGameObject *owner) : owner_(owner) {}

CPRenderObject::~CPRenderObject() = default;

CPMaterial *CPRenderObject::GetRenderMaterial() const {
  return material_.Get();
}

void CPRenderObject::SetRenderMaterial(CPMaterial *material) { material_ = material; }

// World starts as an exact copy of local, which ReplaceVertices requires.
void CPRenderObject::SetMesh(std::vector<CPMeshVertex> vertices, std::vector<std::uint16_t> indices) {
  local_ = std::move(vertices);
  world_ = local_;
  worldIsLocal_ = true;
  indices_ = std::move(indices);
}

void CPRenderObject::CommitMesh() {
  world_.assign(local_.begin(), local_.end());
  worldIsLocal_ = true;
}

bool CPRenderObject::ReplaceVertices(std::size_t first, const CPMeshVertex *vertices, std::size_t count) {
  // Allowed only while world still equals local. The range check subtracts rather than adds, so
  // first + count cannot overflow. Example: ten vertices, first 8, count 3: 3 > 2, so the call
  // fails.
  if (!worldIsLocal_ || first > local_.size() || count > local_.size() - first || local_.size() != world_.size())
    return false;
  std::copy_n(vertices, count, local_.begin() + static_cast<std::ptrdiff_t>(first));
  std::copy_n(vertices, count, world_.begin() + static_cast<std::ptrdiff_t>(first));
  return true;
}

void CPRenderObject::AddVertexEffect(CPVertexEffect *effect) {
  if (!effect)
    return;
  effects_.emplace_back(effect);
  hasEffects_ = true;
}

bool CPRenderObject::MakeStatic(const std::string &key) {
  PRender *render = PRender::Instance();
  if (!render)
    return false;
  // The key names the store entry, and failure to get one leaves the object non-static.
  CPStaticMesh *entry = render->GetStaticMesh(key, local_.data(), indices_.data(), static_cast<int>(local_.size()),
                                              static_cast<int>(indices_.size()));
  if (!entry)
    return false;
  storeKey_ = key;
  storeEntry_ = entry;
  static_ = true;
  return true;
}

void CPRenderObject::UpdateWorldVertices() {
  if (static_ || !owner_)
    return;
  const CPMatrix &m = owner_->GetWorldTransform();
  // World no longer equals local, so ReplaceVertices refuses until CommitMesh.
  worldIsLocal_ = false;
  const std::size_t n = std::min(local_.size(), world_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const CPMeshVertex &l = local_[i];
    CPMeshVertex &w = world_[i];
    // Positions use w = 1 and take the translation; normals use w = 0 and do not, and they are not
    // renormalized.
    const CPVector4 p = m * CPVector4(l.x, l.y, l.z, 1.0f);
    const CPVector4 q = m * CPVector4(l.nx, l.ny, l.nz, 0.0f);
    w.x = p.x, w.y = p.y, w.z = p.z;
    w.nx = q.x, w.ny = q.y, w.nz = q.z;
    w.diffuse = l.diffuse;
  }
  // Only clusters with a value below 1 have their boxes moved.
  if (deformable_)
    for (Cluster &c : clusters_)
      if (c.value < 1.0f)
        c.box.UpdateWorld(m);
}

void CPRenderObject::FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) {
  if (static_ || world_.empty())
    return;
  // The owner's moved flag is cleared after recomputing, so the next call reuses the world
  // vertices.
  if (owner_ && owner_->IsMoved()) {
    UpdateWorldVertices();
    owner_->SetMoved(false);
  }
  const int count = static_cast<int>(world_.size());
  if (hasEffects_ && !effects_.empty()) {
    // The first effect reads the world vertices, and each later effect rewrites the output in
    // place.
    effects_[0]->Apply(vertices, world_.data(), count);
    for (std::size_t e = 1; e < effects_.size(); ++e)
      effects_[e]->Apply(vertices, vertices, count);
  } else {
    std::memcpy(vertices, world_.data(), sizeof(CPMeshVertex) * world_.size());
  }
  // FillBatches keeps the base below 65536, so the cast loses nothing.
  const std::uint16_t b = static_cast<std::uint16_t>(base);
  const std::size_t n = indices_.size();
  const std::uint16_t *source = indices_.data();
  for (std::size_t i = 0; i < n; ++i)
    indices[i] = static_cast<std::uint16_t>(source[i] + b);
}

bool CPRenderObject::GetDrawData(const CPMeshVertex **vertices, const std::uint16_t **indices) {
  // Static, empty or effect-bearing meshes cannot be drawn from raw data and must go through
  // FillBuffers.
  if (static_ || world_.empty() || (hasEffects_ && !effects_.empty()))
    return false;
  if (owner_ && owner_->IsMoved()) {
    UpdateWorldVertices();
    owner_->SetMoved(false);
  }
  *vertices = world_.data();
  *indices = indices_.data();
  return true;
}

void CPRenderObject::GetIndices(std::uint16_t *indices, int *first, int *last) {
  if (world_.empty() || indices_.empty())
    return;
  // First and last are the first and last entries of the list, not its smallest and largest. Empty
  // data leaves all outputs unchanged.
  std::copy(indices_.begin(), indices_.end(), indices);
  *first = indices_.front();
  *last = indices_.back();
}

void CPRenderObject::CopyFrom(const CPRenderObject &source) {
  owner_ = source.owner_;
  local_ = source.local_;
  world_ = source.world_;
  worldIsLocal_ = source.worldIsLocal_;
  indices_ = source.indices_;
  material_ = source.material_;
  static_ = source.static_;
  if (static_) {
    storeKey_ = source.storeKey_;
    PRender *render = PRender::Instance();
    // The static entry is fetched again by key rather than shared.
    storeEntry_ = render ? render->GetStaticMesh(storeKey_, local_.data(), indices_.data(),
                                                 static_cast<int>(local_.size()), static_cast<int>(indices_.size()))
                         : nullptr;
  }
  hasEffects_ = source.hasEffects_;
  effects_.clear();
  // Effects are cloned, so copies never share them. The clusters and the deformable flag are not
  // copied.
  for (const auto &e : source.effects_)
    effects_.emplace_back(e->Clone());
}

CPVisual *CPRenderObject::Clone(CPGameObject *newOwner) const {
  auto *copy = new CPRenderObject;
  copy->CopyFrom(*this);
  copy->owner_ = newOwner;
  return copy;
}

namespace {

bool IsWheel(const std::string &name) {
  static const char *const wheels[] = {"w0", "w0d", "w1", "w1d", "w2", "w2d", "w3", "w3d"};
  // Exact, case-sensitive name matches.
  return std::any_of(std::begin(wheels), std::end(wheels), [&](const char *w) { return name == w; });
}

// Depth-first over all descendants. A wheel is skipped, but its children are still visited.
void CollectParts(CPGameObject *object, std::vector<CPGameObject *> &parts) {
  for (std::size_t i = 0; i < object->GetChildCount(); ++i) {
    CPGameObject *child = object->GetChild(i);
    if (!child)
      continue;
    if (child->GetKind() == CPGameObject::kMesh && !IsWheel(child->GetName()))
      parts.push_back(child);
    CollectParts(child, parts);
  }
}

} // namespace

const CPMatrix &CPRenderObject::DeformEntry::World() const {
  static const CPMatrix identity(1.0f);
  // Identity when the entry has no part.
  return part ? part->GetWorldTransform() : identity;
}

void CPRenderObject::BuildDeformationClusters() {
  deformable_ = true;
  clusters_.clear();
  deformEntries_.clear();
  // The body's own vertices are entered once, even when its owner is one of
  // the parts.
  auto enter = [&](CPRenderObject *object, CPGameObject *part) {
    // Entering marks world as no longer equal to local and whitens each local vertex colour.
    object->worldIsLocal_ = false;
    for (std::size_t i = 0; i < object->local_.size(); ++i) {
      deformEntries_.push_back({object, static_cast<std::uint32_t>(i), part});
      object->local_[i].diffuse = 0xFFFFFFFFu;
    }
  };
  enter(this, owner_);
  std::vector<CPGameObject *> parts;
  if (owner_ && owner_->GetKind() == CPGameObject::kMesh && !IsWheel(owner_->GetName()))
    parts.push_back(owner_);
  if (owner_)
    CollectParts(owner_, parts);
  for (CPGameObject *part : parts)
    if (auto *object = dynamic_cast<CPRenderObject *>(part->GetVisual()); object && object != this)
      enter(object, part);
  struct Entry {
    CPVector3 local;
  };
  std::vector<Entry> entries;
  for (const DeformEntry &e : deformEntries_) {
    const CPMeshVertex &v = e.Local();
    entries.push_back({CPVector3(v.x, v.y, v.z)});
  }

  std::vector<std::vector<int>> groups;
  std::vector<bool> grouped(entries.size(), false);
  // Greedy grouping: each unassigned vertex seeds a group of all later unassigned vertices within
  // 0.1 of the seed itself. Distances are measured to the seed, not chained, and the cost is
  // quadratic.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (grouped[i])
      continue;
    grouped[i] = true;
    std::vector<int> group{static_cast<int>(i)};
    for (std::size_t j = i + 1; j < entries.size(); ++j)
      if (!grouped[j] && glm::distance(entries[j].local, entries[i].local) < 0.1f) {
        grouped[j] = true;
        group.push_back(static_cast<int>(j));
      }
    groups.push_back(std::move(group));
  }

  std::vector<bool> clustered(groups.size(), false);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (clustered[i])
      continue;
    clustered[i] = true;
    Cluster cluster;
    const CPVector3 start = entries[static_cast<std::size_t>(groups[i][0])].local;
    CPVector3 lo = start, hi = start;
    cluster.groups.push_back(groups[i]);
    // Groups join when their first vertex lies within 0.3 of the seed group's first vertex.
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      const CPVector3 p = entries[static_cast<std::size_t>(groups[j][0])].local;
      if (!clustered[j] && glm::distance(p, start) < 0.3f) {
        clustered[j] = true;
        cluster.groups.push_back(groups[j]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
    }
    const CPVector3 span = hi - lo;
    // The box is set from the midpoint and half the span only when the span reaches 0.4. Example:
    // lo (0,0,0) and hi (0.2,0.2,0) give a length of about 0.28, so the box is centred on the
    // start with 0.3 each way.
    if ((span.x != 0.0f || span.y != 0.0f || span.z != 0.0f) && glm::length(span) >= 0.4f)
      cluster.box.Set((lo + hi) * 0.5f, span * 0.5f);
    else
      cluster.box.Set(start, CPVector3(0.3f));
    clusters_.push_back(std::move(cluster));
  }
}
