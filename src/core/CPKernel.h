#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"

#include <list>
#include <memory>
#include <vector>

class CPFrameTimer;

// The task kernel: running tasks in ascending priority, plus suspended ones.
class CPKernel : public CPManagedObject {
public:
  CPKernel();
  ~CPKernel() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPKernel); }
  std::string GetTypeName() const override { return "CPKernel"; }

  static CPKernel *Instance() { return instance_; }

  bool AddTask(CPTaskBase *task);
  void KillAllTasks();

  // Moves a running task to the suspended list and back.
  bool SuspendTask(CPTaskBase *task);
  bool ContinueTask(CPTaskBase *task);

  // One pass of the task loop: publishes the frame's duration (unless the
  // frame timer has taken that over), updates every running task in list
  // order, then removes, stops and releases the tasks asked to end. Tasks
  // added during the pass first run in the next one.
  void RunTasks(float frameSeconds);

  // The process-wide frame timer; the kernel owns it, scripts start it.
  CPFrameTimer *GetFrameTimer() const { return frameTimer_.get(); }
  // The duration of the current update as the host measured it.
  float GetMeasuredFrameTime() const { return measured_; }
  // Makes a duration the current frame time and adds it to the game clock.
  void PublishFrameTime(float seconds) {
    frameTime_ = seconds;
    gameTime_ += seconds;
  }
  // From now on only the frame timer publishes frame times.
  void SetTimedByFrameTimer() { timed_ = true; }

  // The duration of the current (last published) frame in seconds.
  float GetFrameTime() const { return frameTime_; }
  // The game clock: the sum of every published frame time.
  double GetGameTime() const { return gameTime_; }
  // The current frame then counts as no time at all (scripts that pause the
  // game ask for this so the next step adds nothing).
  void ClearFrameTime() {
    gameTime_ -= frameTime_;
    frameTime_ = 0.0f;
  }

  // Wall time the last pass spent in the tasks of each priority, in the
  // order they ran; read by whoever wants a frame's split.
  struct Band {
    int priority;
    double seconds;
  };
  const std::vector<Band> &LastPassBands() const { return bands_; }

  const std::list<CPSmartPointer<CPTaskBase>> &RunningTasks() const { return running_; }
  const std::list<CPSmartPointer<CPTaskBase>> &SuspendedTasks() const { return suspended_; }
  bool Contains(const CPTaskBase *task) const;

  void *GetMainWindow() const { return mainWindow_; }
  void SetMainWindow(void *window) { mainWindow_ = window; }

private:
  bool IsSuspended(const CPTaskBase *task) const;

  static CPKernel *instance_;
  void *mainWindow_ = nullptr;
  std::list<CPSmartPointer<CPTaskBase>> running_;
  std::list<CPSmartPointer<CPTaskBase>> suspended_;
  float frameTime_ = 0.0f;
  double gameTime_ = 0.0;
  float measured_ = 0.0f;
  bool timed_ = false;
  std::unique_ptr<CPFrameTimer> frameTimer_;
  std::vector<Band> bands_;
};
