// The frame timer: once started it alone publishes frame times, and while it
// is stopped the game stands still.
#include "core/CPFrameTimer.h"
#include "core/CPKernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the frame time every pass shows the tasks.
class FrameReader : public CPTaskBase {
public:
  explicit FrameReader(CPKernel &kernel) : kernel_(kernel) { priority = 100; }
  std::uint32_t GetMemorySize() const override { return sizeof(FrameReader); }
  std::string GetTypeName() const override { return "FrameReader"; }
  // Reading inside Update captures the value the tasks see during the pass.
  void Update() override { seen.push_back(kernel_.GetFrameTime()); }
  int GetType() const override { return 0; }
  std::vector<float> seen;

private:
  CPKernel &kernel_;
};

TEST(FrameTimer, TheKernelPublishesUntilTheTimerIsStarted) {
  CPKernel kernel;
  CPFrameTimer *timer = kernel.GetFrameTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(kernel.Contains(timer)) << "scripts start it";
  FrameReader reader(kernel);
  kernel.AddTask(&reader);
  kernel.RunTasks(0.02f);
  ASSERT_TRUE(kernel.AddTask(timer));
  EXPECT_EQ(kernel.RunningTasks().front().Get(), timer) << "it runs ahead of every other task";
  kernel.RunTasks(0.03f);
  kernel.RunTasks(0.04f);
  // The first value is published by the kernel itself, the next two by the running timer; game
  // time sums them, 0.02 + 0.03 + 0.04 = 0.09.
  EXPECT_EQ(reader.seen, (std::vector<float>{0.02f, 0.03f, 0.04f}));
  EXPECT_NEAR(kernel.GetGameTime(), 0.09, 1e-6);
}

TEST(FrameTimer, StoppedItHoldsTheFrameTimeAtZeroUntilStartedAgain) {
  CPKernel kernel;
  CPFrameTimer *timer = kernel.GetFrameTimer();
  FrameReader reader(kernel);
  kernel.AddTask(&reader);
  kernel.AddTask(timer);
  kernel.RunTasks(0.05f);
  timer->Stop();
  EXPECT_EQ(kernel.GetFrameTime(), 0.0f) << "at once";
  // Stop takes back the 0.05 already counted for this frame, bringing game time to zero.
  EXPECT_NEAR(kernel.GetGameTime(), 0.0, 1e-6) << "the current frame no longer counts";
  kernel.RunTasks(0.05f);
  kernel.RunTasks(0.05f);
  EXPECT_FALSE(kernel.Contains(timer));
  ASSERT_TRUE(kernel.AddTask(timer));
  kernel.RunTasks(0.01f);
  // While stopped, the two passes show zero and the timer leaves the kernel's list; once
  // restarted, it publishes 0.01, which is all the game time since Stop.
  EXPECT_EQ(reader.seen, (std::vector<float>{0.05f, 0.0f, 0.0f, 0.01f}));
  EXPECT_NEAR(kernel.GetGameTime(), 0.01, 1e-6);

  kernel.ClearFrameTime();
  EXPECT_EQ(kernel.GetFrameTime(), 0.0f);
  kernel.RunTasks(0.02f);
  // ClearFrameTime zeroes only the published value, so the next pass publishes its own time.
  EXPECT_FLOAT_EQ(kernel.GetFrameTime(), 0.02f) << "clearing is for the current frame only";
}

} // namespace
