#pragma once

#include <string>

// The car a game object (a racer) may hold; the race world implements it.
class CPCarBase {
public:
  virtual ~CPCarBase() = default;
  // The texture name of the car's shadow.
  virtual std::string GetShadowModelName() const = 0;
};
