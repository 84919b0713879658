/*
 * Starting hands frame-time publishing over from the kernel to this task, each update republishes
 * the host's measured duration, and stopping zeroes the frame.
 */
#include "core/CPFrameTimer.h"

#include "core/CPKernel.h"

CPFrameTimer::CPFrameTimer(CPKernel *kernel) : kernel_(kernel) { priority = kPriority; }

bool CPFrameTimer::Start() {
  if (!CPTaskBase::Start())
    return false;
  kernel_->SetTimedByFrameTimer();
  return true;
}

void CPFrameTimer::Update() { kernel_->PublishFrameTime(kernel_->GetMeasuredFrameTime()); }

void CPFrameTimer::Stop() {
  CPTaskBase::Stop();
  kernel_->ClearFrameTime();
}
