#include "core/CPManagedObject.h"

#include <list>
#include <unordered_map>

namespace {

// The registry: construction order in a list, membership in a hash map of list
// positions, so append, remove and the liveness test are all O(1). Allocated
// once and never freed, so objects destroyed during static destruction still
// find it.
struct Registry {
  std::list<CPManagedObject *> live;
  std::unordered_map<const void *, std::list<CPManagedObject *>::iterator> index;
  std::vector<CPManagedObject *> dead;
};

Registry &GetRegistry() {
  static Registry *registry = new Registry;
  return *registry;
}

void Enlist(CPManagedObject *object) {
  Registry &r = GetRegistry();
  r.live.push_back(object);
  r.index[object] = std::prev(r.live.end());
}

void Delist(CPManagedObject *object) {
  Registry &r = GetRegistry();
  auto it = r.index.find(object);
  if (it == r.index.end())
    return;
  r.live.erase(it->second);
  r.index.erase(it);
}

} // namespace

CPManagedObject::CPManagedObject() { Enlist(this); }

CPManagedObject::CPManagedObject(const CPManagedObject &) { Enlist(this); }

CPManagedObject::~CPManagedObject() {
  Delist(this);
  auto &dead = GetRegistry().dead;
  for (auto &d : dead)
    if (d == this)
      d = nullptr;
}

bool CPManagedObject::IsLive(const void *p) {
  if (!p)
    return false;
  const Registry &r = GetRegistry();
  return r.index.find(p) != r.index.end();
}

std::size_t CPManagedObject::LiveCount() { return GetRegistry().live.size(); }

std::vector<CPManagedObject *> CPManagedObject::LiveObjects() {
  const auto &live = GetRegistry().live;
  return {live.begin(), live.end()};
}

void CPManagedObject::MoveToDeadList(CPManagedObject *object) {
  if (!IsLive(object))
    return;
  Delist(object);
  GetRegistry().dead.push_back(object);
}

std::size_t CPManagedObject::DeadCount() { return GetRegistry().dead.size(); }

void CPManagedObject::CollectGarbage() {
  std::vector<CPManagedObject *> dead;
  dead.swap(GetRegistry().dead);
  for (CPManagedObject *object : dead)
    delete object; // destroyed objects were nulled out of the list above
}
