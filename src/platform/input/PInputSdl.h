#pragma once

#include "platform/input/PInput.h"

// The game window's keyboard, mouse and game controllers, from SDL2's event
// queue. A controller also plays the keys a player reaches for first: the
// d-pad and left stick the arrows, A Enter, B and Start Esc, X Space.
class PInputSdl : public PInputSource {
public:
  PInputSdl();
  ~PInputSdl() override;
  const char *Name() const override { return "window"; }
  void Read(PInput &input) override;

private:
  void StickToKeys(PInput &input, int axis, float value);

  bool controllers_ = false;
  // Which arrow the left stick holds on each axis (0 none).
  int stickKey_[2] = {0, 0};
};
