#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

// Objects shared by name and owned here. A name whose object does not load
// gets the fallback's object, loaded under that name, for good.
template <class T> class CPNamedCache {
public:
  CPNamedCache() = default;
  CPNamedCache(const CPNamedCache &) = delete;
  CPNamedCache &operator=(const CPNamedCache &) = delete;
  ~CPNamedCache() { Clear(); }

  T *Find(const std::string &name) const {
    auto it = map_.find(name);
    return it == map_.end() ? nullptr : it->second;
  }

  T *Get(const std::string &name, const char *fallback) {
    if (T *found = Find(name))
      return found;
    auto *object = new T;
    if (!object->Load(name)) {
      delete object;
      object = new T;
      object->Load(fallback);
    }
    Adopt(name, object);
    return object;
  }

  void Adopt(const std::string &name, T *object) {
    owned_.push_back(object);
    map_[name] = object;
  }

  // An object going away leaves the cache under every name it stood for.
  void Forget(const T *object) {
    owned_.erase(std::remove(owned_.begin(), owned_.end(), object), owned_.end());
    for (auto it = map_.begin(); it != map_.end();)
      it = it->second == object ? map_.erase(it) : std::next(it);
  }

  void Clear() {
    std::vector<T *> owned;
    owned.swap(owned_);
    map_.clear();
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
      delete *it;
  }

  std::size_t Size() const { return map_.size(); }

private:
  std::unordered_map<std::string, T *> map_;
  std::vector<T *> owned_;
};
