/*
 * FakePhysics stands in for a body's physics data in race tests. It answers the rigid and animated
 * queries with the flags it was built with, keeps the last positions set and a velocity the test
 * assigns, and appends each impulse with its point to `impulses` for checks. Rotations are
 * accepted and dropped.
 */
#pragma once

#include "world/CPPhysicDataBase.h"

#include <vector>

// Physics data that records what it is asked.
class FakePhysics : public CPPhysicDataBase {
public:
  FakePhysics(bool rigid, bool animated) : rigid(rigid), animated(animated) {}
  bool HasRigidBody() const override { return rigid; }
  bool HasAnimatedBody() const override { return animated; }
  void SetAnimatedBodyPosition(const CPVector3 &p) override { animatedAt = p; }
  void SetRigidBodyPosition(const CPVector3 &p) override { rigidAt = p; }
  void SetAnimatedBodyRotation(const CPQuaternion &) override {}
  void SetRigidBodyRotation(const CPQuaternion &) override {}
  CPVector3 GetVelocity() const override { return velocity; }
  void ApplyImpulse(const CPVector3 &impulse, const CPVector3 &at) override {
    impulses.push_back({impulse, at});
  }

  struct Impulse {
    CPVector3 impulse, at;
  };
  bool rigid, animated;
  CPVector3 velocity{0.0f};
  CPVector3 animatedAt{0.0f}, rigidAt{0.0f};
  std::vector<Impulse> impulses;
};
