#pragma once

#include "core/CPTaskBase.h"

class CPKernel;

// The process-wide frame timer: a task that publishes the duration of each
// engine update as the frame time. Once it has been started, the frame time
// is its to set: while it is stopped the frame time stays 0 and the game
// stands still. Until then the kernel publishes the duration itself.
class CPFrameTimer : public CPTaskBase {
public:
  // Runs ahead of every other task of the pass.
  static constexpr int kPriority = 0;

  explicit CPFrameTimer(CPKernel *kernel);

  std::uint32_t GetMemorySize() const override { return sizeof(CPFrameTimer); }
  std::string GetTypeName() const override { return "CPFrameTimer"; }

  bool Start() override;
  void Update() override;
  // Also sets the frame time to 0.
  void Stop() override;
  int GetType() const override { return type; }

private:
  CPKernel *kernel_;
};
