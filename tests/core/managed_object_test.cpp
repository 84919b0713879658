/*
 * Tests CPManagedObject's class-wide registries of live and dead objects, its reference count
 * (where Release resets the count to zero), CPSmartPointer, and how CPKernel orders, runs,
 * suspends and removes tasks. TraceTask appends its name to a shared vector on every update, so
 * the tests compare run order directly. Tasks live on the stack or heap and are only borrowed by
 * the kernel.
 */
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "core/CPTaskBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class Thing : public CPManagedObject {
public:
  explicit Thing(std::string name = "") : name_(std::move(name)) {}
  std::uint32_t GetMemorySize() const override { return sizeof(Thing); }
  std::string GetTypeName() const override { return name_.empty() ? "Thing" : "Thing - " + name_; }

private:
  std::string name_;
};

// Records its updates into a shared trace.
class TraceTask : public CPTaskBase {
public:
  // runs of -1 means unlimited; a positive count makes the task stop itself after that many
  // updates.
  TraceTask(std::vector<std::string> *trace, std::string name, int prio, int runs = -1)
      : trace_(trace), name_(std::move(name)), runsLeft_(runs) {
    priority = prio;
    type = 3;
  }
  std::uint32_t GetMemorySize() const override { return sizeof(TraceTask); }
  std::string GetTypeName() const override { return "TraceTask"; }
  int GetType() const override { return type; }
  void Update() override {
    trace_->push_back(name_);
    if (onUpdate)
      onUpdate();
    // With runs 1, the first update takes runsLeft_ from 1 to 0 and calls Stop; -1 never reaches
    // zero.
    if (runsLeft_ > 0 && --runsLeft_ == 0)
      Stop();
  }
  std::function<void()> onUpdate;

private:
  std::vector<std::string> *trace_;
  std::string name_;
  int runsLeft_;
};

// The kernel's running list in order, used to check its sorting.
std::vector<int> Priorities(const CPKernel &kernel) {
  std::vector<int> out;
  for (auto &t : kernel.RunningTasks())
    out.push_back(t->GetPriority());
  return out;
}

} // namespace

TEST(ManagedObject, RegistryTracksLiveObjectsInConstructionOrder) {
  // The registries are static and shared by every test, so counts are measured from the starting
  // value.
  std::size_t before = CPManagedObject::LiveCount();
  auto *a = new Thing;
  Thing b;
  EXPECT_TRUE(CPManagedObject::IsLive(a));
  EXPECT_TRUE(CPManagedObject::IsLive(&b));
  EXPECT_EQ(CPManagedObject::LiveCount(), before + 2);
  auto live = CPManagedObject::LiveObjects();
  ASSERT_GE(live.size(), 2u);
  // Registration follows construction order, so a and b are the last two entries.
  EXPECT_EQ(live[live.size() - 2], a);
  EXPECT_EQ(live.back(), &b);

  delete a;
  EXPECT_FALSE(CPManagedObject::IsLive(a));
  EXPECT_FALSE(CPManagedObject::IsLive(nullptr));
  int local = 0;
  EXPECT_FALSE(CPManagedObject::IsLive(&local));
  // A pointer that is not a live managed object, or one of the wrong type, gives null.
  EXPECT_EQ(CPManagedObject::FromPointer<Thing>(&local), nullptr);
  EXPECT_EQ(CPManagedObject::FromPointer<Thing>(&b), &b);
  EXPECT_EQ(CPManagedObject::FromPointer<CPTaskBase>(&b), nullptr) << "wrong type reads as null";
}

TEST(ManagedObject, DeadListIsCollectedAndLeavesTheRegistry) {
  auto *a = new Thing;
  auto *b = new Thing;
  CPManagedObject::MoveToDeadList(a);
  CPManagedObject::MoveToDeadList(b);
  EXPECT_FALSE(CPManagedObject::IsLive(a));
  delete b; // an owner destroying a dead object takes it off the list too
  EXPECT_EQ(CPManagedObject::DeadCount(), 2u);
  CPManagedObject::CollectGarbage();
  // CollectGarbage empties the dead list.
  EXPECT_EQ(CPManagedObject::DeadCount(), 0u);
}

TEST(ManagedObject, TypeNamesAndReleaseSetsCountToZero) {
  Thing named("crate");
  EXPECT_EQ(named.GetTypeName(), "Thing - crate");
  named.AddRef();
  named.AddRef();
  named.AddRef();
  EXPECT_EQ(named.GetRefCount(), 3);
  named.Release();
  // Release drops the count from 3 straight to 0 instead of decrementing it.
  EXPECT_EQ(named.GetRefCount(), 0);
}

TEST(SmartPointer, TakesAndDropsIncludingSelfAssignment) {
  Thing a, b;
  {
    CPSmartPointer<Thing> p(&a);
    EXPECT_EQ(a.GetRefCount(), 1);
    CPSmartPointer<Thing> q = p;
    EXPECT_EQ(a.GetRefCount(), 2);
    q = &b;
    // Dropping a on reassignment zeroes its count even though p still holds it.
    EXPECT_EQ(a.GetRefCount(), 0) << "a drop sets the count to zero";
    EXPECT_EQ(b.GetRefCount(), 1);
    auto &alias = p;
    // Self-assignment adds a reference again, taking a from 0 to 1, and keeps it live.
    p = alias;
    EXPECT_EQ(p.Get(), &a);
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_TRUE(CPManagedObject::IsLive(&a));
    // A pointer to the base type refers to the same object.
    CPSmartPointer<CPManagedObject> base = q;
    EXPECT_EQ(base.Get(), &b);
  }
  EXPECT_EQ(a.GetRefCount(), 0);
  EXPECT_EQ(b.GetRefCount(), 0);
}

TEST(Kernel, AddTaskKeepsAscendingPriorityAndAdditionOrder) {
  std::vector<std::string> trace;
  CPKernel kernel;
  // Instance refers to the kernel just constructed.
  EXPECT_EQ(CPKernel::Instance(), &kernel);
  TraceTask t1(&trace, "5000a", 5000), t2(&trace, "100", 100), t3(&trace, "5000b", 5000),
      t4(&trace, "9000", 9000);
  for (auto *t : {&t1, &t2, &t3, &t4})
    EXPECT_TRUE(kernel.AddTask(t));
  // Tasks sort by ascending priority; the equal 5000 entries keep the order they were added in.
  EXPECT_EQ(Priorities(kernel), (std::vector<int>{100, 5000, 5000, 9000}));

  EXPECT_FALSE(kernel.AddTask(&t1)) << "already running";
  // AddTask refuses a task that is already running and refuses null, so the list stays at four.
  EXPECT_FALSE(kernel.AddTask(nullptr));
  EXPECT_EQ(kernel.RunningTasks().size(), 4u);

  kernel.RunTasks(0.02f);
  EXPECT_EQ(trace, (std::vector<std::string>{"100", "5000a", "5000b", "9000"}));
  // With no frame timer running, the kernel publishes the time passed to RunTasks.
  EXPECT_FLOAT_EQ(kernel.GetFrameTime(), 0.02f);
}

TEST(Kernel, KillAllSetsCanKillAndTheLoopRemovesAndStops) {
  std::vector<std::string> trace;
  CPKernel kernel;
  TraceTask a(&trace, "a", 10), b(&trace, "b", 20);
  kernel.AddTask(&a);
  kernel.AddTask(&b);
  // KillAllTasks only marks tasks; the next RunTasks removes them without updating them and drops
  // their references to zero.
  kernel.KillAllTasks();
  EXPECT_TRUE(a.CanKill());
  EXPECT_TRUE(b.CanKill());
  EXPECT_TRUE(a.IsRunning()) << "running is unchanged until the loop";
  kernel.RunTasks(0.01f);
  EXPECT_TRUE(trace.empty()) << "tasks asked to end are not updated";
  EXPECT_TRUE(kernel.RunningTasks().empty());
  EXPECT_FALSE(a.IsRunning());
  EXPECT_EQ(a.GetRefCount(), 0);
  EXPECT_TRUE(kernel.AddTask(&a)) << "a stopped task can be started again";
}

TEST(Kernel, TasksEndingOrAddedDuringAPass) {
  std::vector<std::string> trace;
  CPKernel kernel;
  TraceTask once(&trace, "once", 1, 1);
  TraceTask late(&trace, "late", 0);
  TraceTask adder(&trace, "adder", 5);
  adder.onUpdate = [&] {
    if (!late.IsRunning())
      kernel.AddTask(&late);
  };
  kernel.AddTask(&once);
  kernel.AddTask(&adder);
  // once stops itself after one update and is removed, while late, added by adder mid-pass, waits
  // for the next pass despite its lower priority.
  kernel.RunTasks(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"once", "adder"}));
  EXPECT_EQ(Priorities(kernel), (std::vector<int>{0, 5}));
  kernel.RunTasks(0.1f);
  // In the second pass late's priority 0 puts it ahead of adder.
  EXPECT_EQ(trace, (std::vector<std::string>{"once", "adder", "late", "adder"}));
}

TEST(Kernel, SuspendedTasksSkipUpdatesUntilContinued) {
  std::vector<std::string> trace;
  CPKernel kernel;
  TraceTask a(&trace, "a", 10), b(&trace, "b", 20);
  kernel.AddTask(&a);
  kernel.AddTask(&b);
  EXPECT_TRUE(kernel.SuspendTask(&a));
  kernel.RunTasks(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"b"}));
  EXPECT_TRUE(kernel.ContinueTask(&a));
  // Continuing a task that is not suspended returns false.
  EXPECT_FALSE(kernel.ContinueTask(&a));
  kernel.RunTasks(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"b", "a", "b"}));
}

TEST(Kernel, TaskDestroyedByItsOwnerIsDroppedWithoutBeingTouched) {
  std::vector<std::string> trace;
  CPKernel kernel;
  auto *gone = new TraceTask(&trace, "gone", 1);
  TraceTask stays(&trace, "stays", 2);
  kernel.AddTask(gone);
  kernel.AddTask(&stays);
  delete gone;
  // The deleted task is dropped from the list without its Update or Release being called.
  kernel.RunTasks(0.1f);
  EXPECT_EQ(trace, (std::vector<std::string>{"stays"}));
  EXPECT_EQ(kernel.RunningTasks().size(), 1u);

  auto *held = new Thing;
  CPSmartPointer<Thing> holder(held);
  delete held;
  holder.Reset(); // must not call into the destroyed object
  EXPECT_FALSE(holder);
}

TEST(Kernel, PassTimeIsSplitByPriorityInRunOrder) {
  std::vector<std::string> trace;
  CPKernel kernel;
  TraceTask ai(&trace, "ai", 100), ai2(&trace, "ai2", 100), slow(&trace, "slow", 400);
  TraceTask suspended(&trace, "suspended", 300), late(&trace, "late", 500);
  slow.onUpdate = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  for (TraceTask *t : {&ai, &ai2, &suspended, &slow, &late})
    kernel.AddTask(t);
  kernel.SuspendTask(&suspended);
  kernel.RunTasks(0.1f);
  const auto &bands = kernel.LastPassBands();
  // ai and ai2 share the 100 band, and suspended (300) ran nothing, so it has no band.
  ASSERT_EQ(bands.size(), 3u) << "one band per priority that ran, the suspended one left out";
  EXPECT_EQ(bands[0].priority, 100);
  EXPECT_EQ(bands[1].priority, 400);
  EXPECT_EQ(bands[2].priority, 500);
  EXPECT_GE(bands[1].seconds, 0.005) << "the slow task's time lands in its own band";

  // A pass with nothing to run leaves no bands from the one before.
  kernel.KillAllTasks();
  // The first pass removes the killed tasks; the second has nothing to run.
  kernel.RunTasks(0.1f);
  kernel.RunTasks(0.1f);
  EXPECT_TRUE(kernel.LastPassBands().empty());
}
