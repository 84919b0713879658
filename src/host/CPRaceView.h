#pragma once

#include "core/CPTaskBase.h"

#include <string>

// The live level as the player sees it, once a frame after the race's own
// update and the scripts: the game camera in the renderer's world camera slot,
// the scene tree and the racers handed to the render list.
class CPRaceView : public CPTaskBase {
public:
  // After the scripts: what they delete in a pass is never drawn.
  static constexpr int kPriority = 6000;
  explicit CPRaceView(int cameraSlot) : cameraSlot_(cameraSlot) { priority = kPriority; }

  std::uint32_t GetMemorySize() const override { return sizeof(CPRaceView); }
  std::string GetTypeName() const override { return "CPRaceView"; }
  int GetType() const override { return kPriority; }
  void Update() override;

  // Objects handed to the render list in the last update.
  int Submitted() const { return submitted_; }

private:
  int cameraSlot_;
  int submitted_ = 0;
};
