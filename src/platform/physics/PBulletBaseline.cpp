/*
 * Runs the benchmark scene in plain Bullet: static boxes for ground and obstacles, dynamic car
 * boxes, and each step four downward rays per car whose hits give spring, grip and drive forces
 * before the world steps. The world, shapes and bodies all belong to this function; bodies are
 * removed from the world before return so the world never outlives them while still holding them.
 * The returned sum depends on every car's final position.
 */
#include "platform/physics/PBulletBaseline.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

namespace {

// Ray callback that skips the car's own body, so a wheel ray starting on the chassis does not hit
// it.
struct NotSelf : btCollisionWorld::ClosestRayResultCallback {
  NotSelf(const btVector3 &a, const btVector3 &b, const btCollisionObject *self)
      : ClosestRayResultCallback(a, b), self_(self) {}
  bool needsCollision(btBroadphaseProxy *proxy) const override {
    return proxy->m_clientObject != self_ && ClosestRayResultCallback::needsCollision(proxy);
  }
  const btCollisionObject *self_;
};

} // namespace

float RunBulletBaseline(const PBaselineScene &scene, int steps) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  // Z is up.
  world.setGravity(btVector3(0, 0, -9.8f));
  // Bounding boxes are then updated only for active bodies; the static boxes never move.
  world.setForceUpdateAllAabbs(false);

  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto addStatic = [&](const glm::vec3 &size, const glm::vec3 &at) {
    // btBoxShape takes half extents.
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
    // Mass 0 makes the body static; with no motion state the start transform is used as is.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shapes.back().get());
    info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
  };
  // The ground's top face sits at z = 0: thickness 1 puts its centre at -0.5.
  addStatic(scene.groundSize, glm::vec3(0, 0, -scene.groundSize.z * 0.5f));
  for (const glm::vec3 &c : scene.boxCentres)
    addStatic(scene.boxSize, c);

  // All cars share this one shape and inertia, so it must outlive every car body.
  btBoxShape carShape(btVector3(scene.carSize.x, scene.carSize.y, scene.carSize.z) * 0.5f);
  btVector3 inertia;
  carShape.calculateLocalInertia(scene.carMass, inertia);
  std::vector<btRigidBody *> cars;
  for (const glm::vec3 &s : scene.carStarts) {
    btRigidBody::btRigidBodyConstructionInfo info(scene.carMass, nullptr, &carShape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(s.x, s.y, s.z));
    bodies.push_back(std::make_unique<btRigidBody>(info));
    // Cars never go to sleep, so the forces applied each step always act.
    bodies.back()->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(bodies.back().get());
    cars.push_back(bodies.back().get());
  }

  // Wheel points in the car's own frame, where forward is -Y.
  const btVector3 wheels[4] = {{0.9f, -1.4f, 0}, {-0.9f, -1.4f, 0}, {0.9f, 1.4f, 0}, {-0.9f, 1.4f, 0}};
  const float length = 1.5f;
  for (int i = 0; i < steps; ++i) {
    for (btRigidBody *car : cars) {
      const btTransform &t = car->getWorldTransform();
      const btVector3 centre = t.getOrigin();
      const btVector3 forward = t.getBasis() * btVector3(0, -1, 0);
      const btVector3 side = t.getBasis() * btVector3(1, 0, 0);
      btVector3 force(0, 0, 0), torque(0, 0, 0);
      for (const btVector3 &w : wheels) {
        // Each ray runs length units down the car's own up axis from the wheel point.
        const btVector3 from = t * w, to = t * (w + btVector3(0, 0, -length));
        NotSelf ray(from, to, car);
        world.rayTest(from, to, ray);
        if (!ray.hasHit())
          continue;
        // r is the lever arm to the hit; level drops its part along the car's up axis, so tyre
        // forces only turn the car about that axis.
        const btVector3 p = ray.m_hitPointWorld, r = p - centre;
        const btVector3 up = t.getBasis() * btVector3(0, 0, 1);
        const btVector3 level = r - up * r.dot(up);
        const btVector3 n = ray.m_hitNormalWorld;
        const btVector3 v = car->getVelocityInLocalPoint(r);
        // Compression: a hit at fraction 0.4 of 1.5 gives d = 0.9.
        const float d = (1.0f - ray.m_closestHitFraction) * length;
        // Along the hit normal: grows with compression, reduced by the wheel's speed along the
        // normal.
        const btVector3 spring = n * (d * 145.0f - 150.0f * v.dot(n));
        const float slip = v.dot(side);
        // A fixed sideways force against the slip, none while the slip is within 1e-3.
        btVector3 tyre = side * (std::abs(slip) > 1e-3f ? -std::copysign(100.0f, slip) : 0.0f);
        // Drive force only while the forward speed is below 30.
        if (forward.dot(car->getLinearVelocity()) < 30.0f)
          tyre += forward * 100.0f;
        force += spring + tyre;
        torque += r.cross(spring) + level.cross(tyre);
      }
      car->applyCentralForce(force);
      car->applyTorque(torque);
    }
    // With no substeps Bullet advances by exactly scene.step each call.
    world.stepSimulation(scene.step, 0, scene.step);
  }
  float sum = 0.0f;
  for (btRigidBody *car : cars)
    sum += car->getWorldTransform().getOrigin().length();
  // Removed before the vectors and the world are destroyed.
  for (auto &b : bodies)
    world.removeRigidBody(b.get());
  return sum;
}
