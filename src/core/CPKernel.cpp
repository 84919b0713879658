/*
 * Keeps tasks in two lists of smart pointers: running ones sorted by ascending priority, and
 * suspended ones. Tasks move between the lists by splice, so each task keeps its single list node.
 * AddTask starts a task before listing it. RunTasks walks a snapshot of the running list, skips
 * tasks that died, were killed or were suspended during the pass, and times each priority band,
 * then prunes the list. The most recently constructed kernel is what Instance returns until it is
 * destroyed.
 */
#include "core/CPKernel.h"

#include "core/CPFrameTimer.h"

#include <chrono>
#include <vector>

CPKernel *CPKernel::instance_ = nullptr;

CPKernel::CPKernel() : frameTimer_(std::make_unique<CPFrameTimer>(this)) { instance_ = this; }

CPKernel::~CPKernel() {
  running_.clear();
  suspended_.clear();
  frameTimer_.reset();
  if (instance_ == this)
    instance_ = nullptr;
}

bool CPKernel::AddTask(CPTaskBase *task) {
  if (!task)
    return false;
  if (!task->Start())
    return false;
  auto it = running_.begin();
  // Inserts after every task of equal or lower priority, so equal priorities run in the order they
  // were added: running 0,5,5 plus a new 5 gives 0,5,5,5 with the newcomer last.
  while (it != running_.end() && (*it)->GetPriority() <= task->GetPriority())
    ++it;
  running_.insert(it, CPSmartPointer<CPTaskBase>(task));
  return true;
}

void CPKernel::KillAllTasks() {
  // Suspended tasks are left alone; running tasks whose CanKill is true are removed at the end of
  // the next RunTasks pass.
  for (auto &task : running_)
    task->Kill();
}

bool CPKernel::Contains(const CPTaskBase *task) const {
  for (auto &t : running_)
    if (t.Get() == task)
      return true;
  for (auto &t : suspended_)
    if (t.Get() == task)
      return true;
  return false;
}

bool CPKernel::IsSuspended(const CPTaskBase *task) const {
  for (auto &t : suspended_)
    if (t.Get() == task)
      return true;
  return false;
}

bool CPKernel::SuspendTask(CPTaskBase *task) {
  for (auto it = running_.begin(); it != running_.end(); ++it) {
    if (it->Get() == task) {
      task->Suspend();
      // Moves the node itself rather than copying the entry, so the suspended list ends up in
      // order of suspension.
      suspended_.splice(suspended_.end(), running_, it);
      return true;
    }
  }
  return false;
}

bool CPKernel::ContinueTask(CPTaskBase *task) {
  for (auto it = suspended_.begin(); it != suspended_.end(); ++it) {
    if (it->Get() == task) {
      auto pos = running_.begin();
      // Re-inserted after the running tasks of equal priority, as AddTask does.
      while (pos != running_.end() && (*pos)->GetPriority() <= task->GetPriority())
        ++pos;
      running_.splice(pos, suspended_, it);
      task->Continue();
      return true;
    }
  }
  return false;
}

void CPKernel::RunTasks(float frameSeconds) {
  measured_ = frameSeconds;
  // Once SetTimedByFrameTimer has been called, only the frame timer publishes, so a stopped timer
  // leaves the frame time at 0.
  if (!timed_)
    PublishFrameTime(frameSeconds);
  // A task may add or kill tasks from its Update, so walk a snapshot.
  std::vector<CPTaskBase *> pass;
  pass.reserve(running_.size());
  for (auto &task : running_)
    pass.push_back(task.Get());
  // One clock read per change of priority: the list is kept in order.
  using Clock = std::chrono::steady_clock;
  bands_.clear();
  Clock::time_point since;
  bool timing = false;
  int current = 0;
  auto close = [&] {
    const auto now = Clock::now();
    bands_.push_back({current, std::chrono::duration<double>(now - since).count()});
    since = now;
  };
  for (CPTaskBase *task : pass) {
    // An earlier task's update may have destroyed or suspended this one.
    if (!CPManagedObject::IsLive(task) || task->CanKill() || !task->IsRunning())
      continue;
    // Skips the list walk when nothing is suspended.
    if (!suspended_.empty() && IsSuspended(task))
      continue;
    // Read before the update: the task may end itself in it.
    const int priority = task->GetPriority();
    // Priorities 0,0,5,9 give three bands, one each for 0, 5 and 9. Each boundary reads the clock
    // once, and that reading also starts the next band.
    if (!timing) {
      since = Clock::now();
      timing = true;
    } else if (priority != current) {
      close();
    }
    current = priority;
    task->Update();
  }
  // A pass that ran no task leaves bands_ empty.
  if (timing)
    close();
  for (auto it = running_.begin(); it != running_.end();) {
    if (!CPManagedObject::IsLive(it->Get())) {
      it = running_.erase(it); // destroyed by its owner during the pass
    } else if ((*it)->CanKill()) {
      // The entry leaves the list before Stop is called, and the local copy is the handle Stop
      // goes through. Stop is skipped for a task no longer running.
      CPSmartPointer<CPTaskBase> task = *it;
      it = running_.erase(it);
      if (task->IsRunning())
        task->Stop();
    } else {
      ++it;
    }
  }
}
