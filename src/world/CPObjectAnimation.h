#pragma once

#include "core/CPTaskBase.h"

class CPGameObject;

// A keyframe animation registered on a game object: a task that moves its
// target while it runs. The animation side implements it.
class CPObjectAnimation : public CPTaskBase {
public:
  // The same animation for another target (a copied object).
  virtual CPObjectAnimation *CopyFor(CPGameObject *target) const = 0;
};
