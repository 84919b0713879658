#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

// Base of every engine object that other code keeps. Each instance is on the
// process-wide live registry from construction to destruction, so a pointer
// that came back from a script can be checked before it is used.
class CPManagedObject {
public:
  CPManagedObject();
  CPManagedObject(const CPManagedObject &other);
  CPManagedObject &operator=(const CPManagedObject &) { return *this; }
  virtual ~CPManagedObject();

  virtual void AddRef() { ++refCount_; }
  // Sets the count to zero; it does not decrement and never deletes.
  virtual void Release() { refCount_ = 0; }
  virtual std::uint32_t GetMemorySize() const = 0;
  virtual std::string GetTypeName() const = 0;

  std::int32_t GetRefCount() const { return refCount_; }

  // Registry queries, O(1).
  static bool IsLive(const void *p);
  static std::size_t LiveCount();
  // Live objects in construction order.
  static std::vector<CPManagedObject *> LiveObjects();

  // A pointer from outside (a script) as a live object of type T, or null.
  template <class T> static T *FromPointer(const void *p) {
    if (!IsLive(p))
      return nullptr;
    return dynamic_cast<T *>(static_cast<CPManagedObject *>(const_cast<void *>(p)));
  }

  // Moves a live object to the dead list; CollectGarbage deletes it. The
  // object is no longer live from then on, so scripts cannot reach it.
  static void MoveToDeadList(CPManagedObject *object);
  static std::size_t DeadCount();
  static void CollectGarbage();

private:
  std::int32_t refCount_ = 0;
};
