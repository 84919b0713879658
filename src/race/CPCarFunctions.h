#pragma once

#include "world/CPMath.h"

#include <functional>

// Adds the "Player and cars" family to the main script table. The host
// calls it at start-up, before the scripts load.
void RegisterCarFunctions();

// Where the game camera looks from and to, for IsPlayerMoveForward; set by
// the camera side. Without it the function has no answer.
using CPCameraView = std::function<bool(CPVector3 &eye, CPVector3 &lookAt)>;
void SetCameraViewSource(CPCameraView source);

// The live-tuning index of Pup, Pdown, Pleft and Pright (0..18).
int GetTuningIndex();
