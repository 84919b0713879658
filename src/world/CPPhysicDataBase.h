#pragma once

#include "world/CPMath.h"

// The physics data a game object may hold: an animated body, a rigid body,
// both or neither. The race world implements it over the physics kit.
class CPPhysicDataBase {
public:
  virtual ~CPPhysicDataBase() = default;

  virtual bool HasRigidBody() const = 0;
  virtual bool HasAnimatedBody() const = 0;
  virtual void SetAnimatedBodyPosition(const CPVector3 &position) = 0;
  virtual void SetRigidBodyPosition(const CPVector3 &position) = 0;
  virtual void SetAnimatedBodyRotation(const CPQuaternion &rotation) = 0;
  virtual void SetRigidBodyRotation(const CPQuaternion &rotation) = 0;
  // The rigid body's velocity; zero without one.
  virtual CPVector3 GetVelocity() const = 0;
  // An impulse on the rigid body at a world point; nothing without one.
  virtual void ApplyImpulse(const CPVector3 &impulse, const CPVector3 &at) = 0;
};
