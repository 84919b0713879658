/*
 * Start refuses a task that is already running and clears any pending kill; Stop marks the task
 * removable.
 */
#include "core/CPTaskBase.h"

bool CPTaskBase::Start() {
  if (running)
    return false;
  canKill = false;
  running = true;
  return true;
}

void CPTaskBase::Stop() {
  canKill = true;
  running = false;
}
