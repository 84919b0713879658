#pragma once

#include "core/CPManagedObject.h"

#include <type_traits>

// Holds one managed object: taking it calls AddRef, dropping it calls Release.
template <class T> class CPSmartPointer {
public:
  CPSmartPointer() = default;
  CPSmartPointer(T *object) { Take(object); }
  CPSmartPointer(const CPSmartPointer &other) { Take(other.object_); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
  CPSmartPointer(const CPSmartPointer<U> &other) { Take(other.Get()); }
  ~CPSmartPointer() { Drop(); }

  // Drops the old object first, then takes the new one; assigning a pointer
  // to itself therefore drops and retakes the same object.
  CPSmartPointer &operator=(const CPSmartPointer &other) {
    T *object = other.object_;
    Drop();
    Take(object);
    return *this;
  }
  CPSmartPointer &operator=(T *object) {
    Drop();
    Take(object);
    return *this;
  }

  void Reset() { Drop(); }

  T *Get() const { return object_; }
  T *operator->() const { return object_; }
  T &operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const CPSmartPointer &other) const { return object_ == other.object_; }
  bool operator==(const T *object) const { return object_ == object; }

private:
  void Take(T *object) {
    object_ = object;
    if (object_)
      object_->AddRef();
  }
  // Owners destroy objects without asking their holders, so a held object
  // may be gone by the time it is dropped.
  void Drop() {
    T *object = object_;
    object_ = nullptr;
    if (object && CPManagedObject::IsLive(static_cast<const CPManagedObject *>(object)))
      object->Release();
  }

  T *object_ = nullptr;
};
