#pragma once

#include "world/CPMath.h"

class CPGameObject;

// The controller of an animated enemy; the race world implements it.
class CPEnemyControllerBase {
public:
  virtual ~CPEnemyControllerBase() = default;
  virtual void OnHit(const CPVector3 &point, const CPVector3 &direction, float damage,
                     CPGameObject *source) = 0;
};
