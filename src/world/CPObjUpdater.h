#pragma once

#include "core/CPTaskBase.h"

#include <functional>

// A task that calls one operation of one object per update. The target is
// not counted: an update after the target is gone calls nothing.
class CPObjUpdater : public CPTaskBase {
public:
  template <class T>
  CPObjUpdater(T *target, void (T::*operation)(), int taskType = 0)
      : target_(target), operation_([target, operation] { (target->*operation)(); }) {
    type = taskType;
  }

  std::uint32_t GetMemorySize() const override { return sizeof(CPObjUpdater); }
  std::string GetTypeName() const override { return "CPObjUpdater"; }

  void Update() override;
  int GetType() const override { return type; }

  CPManagedObject *GetTarget() const;

private:
  CPManagedObject *target_;
  std::function<void()> operation_;
};
