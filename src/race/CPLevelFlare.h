#pragma once

#include "world/CPMath.h"

// The lens flare a level holds. The interface side makes it; the level
// decides each frame whether its source is in sight and where.
class CPLevelFlare {
public:
  virtual ~CPLevelFlare() = default;
  virtual void SetSourceVisible(bool visible) = 0;
  virtual void SetSource(int x, int y) = 0;
  // Fades, places and submits the flare for the frame.
  virtual void Update() = 0;
};

// Whether a flare point is in sight: on the screen at `screen` (pixels, from
// the renderer's projection), above the ground, and on the side the camera
// looks towards. The source is only meaningful when on the screen.
struct CPFlareSight {
  bool onScreen = false;
  bool visible = false;
  int x = 0, y = 0;
};
CPFlareSight SightFlare(const CPVector3 &point, const CPVector3 &screen, const CPVector3 &viewDirection,
                        int screenWidth, int screenHeight);
