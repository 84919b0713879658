#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"

// A long-lived unit of work run by the task kernel. Lower priority runs first.
class CPTaskBase : public CPManagedObject {
public:
  CPTaskBase() = default;

  virtual bool Start();
  virtual void Suspend() {}
  virtual void Update() = 0;
  virtual void Continue() {}
  virtual void Stop();
  virtual int GetType() const = 0;
  // Every task of this system answers an empty object handle.
  virtual CPSmartPointer<CPManagedObject> GetObjectHandle() const { return {}; }

  bool IsRunning() const { return running; }
  bool CanKill() const { return canKill; }
  int GetPriority() const { return priority; }
  void SetPriority(int value) { priority = value; }
  // Asks the task to end; the task loop removes it.
  void Kill() { canKill = true; }

protected:
  bool running = false;
  bool canKill = false;
  int priority = 5000;
  int type = 0;
};
