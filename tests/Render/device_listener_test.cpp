/*
 * Gtest cases for CPDeviceListener's registry: a listener joins Listeners() when built and leaves
 * it when destroyed, and NotifyLostDevice and NotifyResetDevice call every registered listener in
 * the order they were built. Recorder logs each call into the shared calls vector, and Destroyer
 * deletes another listener from inside its loss callback.
 */
#include "Render/CPDeviceListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by both tests, so each clears it first.
std::vector<std::string> calls;

class Recorder : public CPDeviceListener {
public:
  explicit Recorder(std::string name) : name_(std::move(name)) {}
  void OnLostDevice() override { calls.push_back(name_ + " lost"); }
  void OnResetDevice() override { calls.push_back(name_ + " reset"); }

private:
  std::string name_;
};

class Destroyer : public CPDeviceListener {
public:
  explicit Destroyer(Recorder **victim) : victim_(victim) {}
  void OnLostDevice() override {
    calls.push_back("destroyer lost");
    // The victim, built after the destroyer, is deleted before the walk reaches it.
    delete *victim_;
    *victim_ = nullptr;
  }
  void OnResetDevice() override {}

private:
  Recorder **victim_;
};

} // namespace

TEST(DeviceListenerTest, ListenersHearLossAndResetInConstructionOrder) {
  calls.clear();
  const std::size_t before = CPDeviceListener::Listeners().size();
  {
    Recorder a("a"), b("b");
    {
      // Destroyed at once, so it leaves the registry and is never called.
      Recorder gone("gone");
    }
    Recorder c("c");
    ASSERT_EQ(CPDeviceListener::Listeners().size(), before + 3);
    CPDeviceListener::NotifyLostDevice();
    CPDeviceListener::NotifyResetDevice();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"a lost", "b lost", "c lost", "a reset", "b reset", "c reset"}));
  // Leaving the scope unregisters a, b and c again.
  EXPECT_EQ(CPDeviceListener::Listeners().size(), before);
}

TEST(DeviceListenerTest, AListenerDestroyedDuringTheWalkIsSkipped) {
  calls.clear();
  Recorder *victim = nullptr;
  Destroyer destroyer(&victim);
  victim = new Recorder("victim");
  CPDeviceListener::NotifyLostDevice();
  EXPECT_EQ(victim, nullptr);
  // Only the destroyer is heard; the victim's lost call never runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"destroyer lost"}));
}
