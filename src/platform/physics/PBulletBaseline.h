#pragma once

#include <glm/vec3.hpp>

#include <vector>

// Bare Bullet, for the physics benchmark to measure the race world against:
// the same static boxes, the same car bodies with four downward rays each
// and spring, grip and drive forces, stepped at the same fixed rate.
struct PBaselineScene {
  glm::vec3 groundSize{1000.0f, 1000.0f, 1.0f};
  std::vector<glm::vec3> boxCentres;
  glm::vec3 boxSize{2.0f, 2.0f, 2.0f};
  std::vector<glm::vec3> carStarts;
  glm::vec3 carSize{2.0f, 4.0f, 1.0f};
  float carMass = 16.0f;
  float step = 0.01f;
};

// Runs `steps` steps; returns the sum of the car positions so the work is
// not optimised away.
float RunBulletBaseline(const PBaselineScene &scene, int steps);
