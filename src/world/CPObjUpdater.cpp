/*
 * Both calls check that the target is live before using it.
 */
#include "world/CPObjUpdater.h"

void CPObjUpdater::Update() {
  if (CPManagedObject::IsLive(target_))
    operation_();
}

CPManagedObject *CPObjUpdater::GetTarget() const {
  return CPManagedObject::IsLive(target_) ? target_ : nullptr;
}
