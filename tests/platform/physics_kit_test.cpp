/*
 * Checks PSimulator: gravity and resting contact, sensors, pool capacities, the collision response
 * table, impulses and forces, refusal of non-finite input, per-step controllers, material
 * restitution, ray casts, moving animated bodies and repeatable results. Each test builds its own
 * simulator. The fixture's helpers add a ground slab and unit crates and run fixed steps. Log text
 * is collected so refusals and capacity messages can be checked.
 */
#include "core/CPLog.h"
#include "platform/physics/PPhysics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Run turns seconds into a rounded number of these steps; for example, 0.3 s gives 30 steps.
constexpr float kStep = 1.0f / 100.0f;

class PhysicsKit : public ::testing::Test {
protected:
  void SetUp() override {
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
  }
  void TearDown() override { GetLog().SetListener(nullptr); }

  // A 40 x 40 slab whose top face is z = 0.
  PAnimatedBody *Ground(PSimulator &sim) {
    PAnimatedBody *g = sim.CreateAnimatedBody();
    // AddBox takes the full size, so the centre at -0.5 puts the top face at z = 0.
    g->AddBox(glm::vec3(40, 40, 1), glm::vec3(0, 0, -0.5f));
    return g;
  }
  // A unit box, so a crate resting on the ground has its centre at z = 0.5.
  PRigidBody *Crate(PSimulator &sim, glm::vec3 at, float mass = 2.0f) {
    PRigidBody *b = sim.CreateRigidBody();
    b->AddBox(glm::vec3(1, 1, 1));
    b->SetMass(mass);
    b->SetPosition(at);
    return b;
  }
  // ASSERT_TRUE here returns only from Run, not from the test that called it.
  void Run(PSimulator &sim, float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kStep)); ++i)
      ASSERT_TRUE(sim.Advance(kStep));
  }

  std::string log;
};

// After 0.3 s of falling from z = 3, the downward speed must exceed 1. After 3 s more, the crate
// rests with its centre half its size above the ground.
TEST_F(PhysicsKit, ABoxFallsAndRestsOnTheGround) {
  PSimulator sim(PSimulatorSizes{});
  Ground(sim);
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 3));
  Run(sim, 0.3f);
  EXPECT_LT(b->GetVelocity().z, -1.0f) << "falls under gravity";
  Run(sim, 3.0f);
  EXPECT_NEAR(b->GetPosition().z, 0.5f, 0.05f);
  EXPECT_NEAR(glm::length(b->GetVelocity()), 0.0f, 0.05f);
}

TEST_F(PhysicsKit, SensorReportsDepthPointAndNormal) {
  struct Case {
    float height;   // of the body's origin above the ground
    float expected; // depth
  };
  // The sensor starts 0.5 below the origin and reaches 2 further down.
  for (const Case c : {Case{1.0f, 1.5f}, Case{2.0f, 0.5f}, Case{2.4f, 0.1f}, Case{3.0f, 0.0f}}) {
    PSimulator sim(PSimulatorSizes{});
    Ground(sim);
    PRigidBody *b = Crate(sim, glm::vec3(3, -2, c.height));
    // Gravity is off so the crate stays at its height during the one step.
    b->GravityEnable(false);
    PSensor *s = b->AddSensor(glm::vec3(0, 0, -0.5f), glm::vec3(0, 0, -2));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(sim.Advance(kStep));
    EXPECT_NEAR(s->GetDetectDepth(), c.expected, 1e-3f) << "height " << c.height;
    if (c.expected > 0) {
      EXPECT_NEAR(s->GetDetectNormal().z, 1.0f, 1e-4f);
      EXPECT_NEAR(s->GetDetectContactPoint().x, 3.0f, 1e-3f);
      EXPECT_NEAR(s->GetDetectContactPoint().y, -2.0f, 1e-3f);
      EXPECT_NEAR(s->GetDetectContactPoint().z, 0.0f, 1e-3f);
      EXPECT_NE(s->GetDetectBody(), nullptr);
    } else {
      EXPECT_EQ(s->GetDetectBody(), nullptr);
    }
  }
}

TEST_F(PhysicsKit, SensorTurnsWithItsBody) {
  PSimulator sim(PSimulatorSizes{});
  Ground(sim);
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 1));
  b->GravityEnable(false);
  // Upside down, the "down" sensor points at the sky.
  b->SetRotation(glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0)));
  PSensor *s = b->AddSensor(glm::vec3(0), glm::vec3(0, 0, -3));
  ASSERT_TRUE(sim.Advance(kStep));
  EXPECT_EQ(s->GetDetectDepth(), 0.0f);
}

// Each pool is shared by all bodies. Geometries are capped at 3, so a's two boxes leave b room for
// only one. There is one sensor and one controller. Freeing a returns its two geometries, its
// sensor and its controller, which makes room for a new body and for b's sensor and controller.
TEST_F(PhysicsKit, CapacitiesAreEnforcedAndReported) {
  PSimulatorSizes sizes;
  sizes.rigidBodiesCount = 2;
  sizes.geometriesCount = 3;
  sizes.sensorsCount = 1;
  sizes.controllersCount = 1;
  PSimulator sim(sizes);
  PRigidBody *a = sim.CreateRigidBody();
  PRigidBody *b = sim.CreateRigidBody();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(sim.CreateRigidBody(), nullptr);
  EXPECT_NE(log.find("out of rigid bodies (capacity 2)"), std::string::npos) << log;
  EXPECT_EQ(sim.GetCount(PCapacity::RigidBodies), 2);

  EXPECT_TRUE(a->AddBox(glm::vec3(1)));
  EXPECT_TRUE(a->AddBox(glm::vec3(1), glm::vec3(0, 0, 1)));
  EXPECT_TRUE(b->AddBox(glm::vec3(1)));
  EXPECT_FALSE(b->AddBox(glm::vec3(1), glm::vec3(0, 0, 1)));
  EXPECT_EQ(b->GetGeometryCount(), 1);
  EXPECT_NE(log.find("out of geometries"), std::string::npos);

  EXPECT_NE(a->AddSensor(glm::vec3(0), glm::vec3(0, 0, -1)), nullptr);
  EXPECT_EQ(b->AddSensor(glm::vec3(0), glm::vec3(0, 0, -1)), nullptr);
  EXPECT_TRUE(a->SetController([](PRigidBody &, float) {}));
  EXPECT_FALSE(b->SetController([](PRigidBody &, float) {}));

  // Freeing a body gives back everything it held.
  sim.FreeBody(a);
  EXPECT_EQ(sim.GetCount(PCapacity::RigidBodies), 1);
  EXPECT_EQ(sim.GetCount(PCapacity::Geometries), 1);
  EXPECT_EQ(sim.GetCount(PCapacity::Sensors), 0);
  EXPECT_EQ(sim.GetCount(PCapacity::Controllers), 0);
  EXPECT_NE(sim.CreateRigidBody(), nullptr);
  EXPECT_NE(b->AddSensor(glm::vec3(0), glm::vec3(0, 0, -1)), nullptr);
  EXPECT_TRUE(b->SetController([](PRigidBody &, float) {}));
}

TEST_F(PhysicsKit, GameSizesAreTheDefaults) {
  PSimulator sim(PSimulatorSizes{});
  EXPECT_EQ(sim.GetCapacity(PCapacity::RigidBodies), 500);
  EXPECT_EQ(sim.GetCapacity(PCapacity::AnimatedBodies), 1000);
  EXPECT_EQ(sim.GetCapacity(PCapacity::Geometries), 5000);
  EXPECT_EQ(sim.GetCapacity(PCapacity::Sensors), 1000);
  EXPECT_EQ(sim.GetCapacity(PCapacity::OverlappedPairs), 1500);
}

// The response set for collision IDs 0 and 1 decides the outcome. Impulse responses stop the crate
// on the ground, so it is still above 0.3 after 1 s. Callback responses report contacts. Ignore
// lets the crate fall through with nothing reported. Each contact names the crate and ground in
// either order, with a normal along plus or minus z.
TEST_F(PhysicsKit, CollisionTableDecidesResponseAndCallback) {
  struct Case {
    PCollisionResponse response;
    bool rests;
    bool heard;
  };
  for (const Case c : {Case{kResponseIgnore, false, false}, Case{kResponseImpulse, true, false},
                       Case{kResponseCallback, false, true}, Case{kResponseImpulseCallback, true, true}}) {
    PSimulator sim(PSimulatorSizes{});
    PAnimatedBody *g = Ground(sim);
    g->SetCollisionID(0);
    PRigidBody *b = Crate(sim, glm::vec3(0, 0, 1));
    b->SetCollisionID(1);
    sim.SetCollisionResponse(0, 1, c.response);
    std::vector<PContact> heard;
    sim.SetCollisionCallback([&](const PContact &contact) { heard.push_back(contact); });
    Run(sim, 1.0f);
    EXPECT_EQ(b->GetPosition().z > 0.3f, c.rests) << "response " << c.response;
    EXPECT_EQ(!heard.empty(), c.heard) << "response " << c.response;
    for (const PContact &contact : heard) {
      const bool pair = (contact.bodyA == b && contact.bodyB == g) || (contact.bodyA == g && contact.bodyB == b);
      EXPECT_TRUE(pair);
      EXPECT_NEAR(std::abs(contact.normal.z), 1.0f, 1e-3f);
    }
  }
}

TEST_F(PhysicsKit, ImpulseAndForceChangeVelocityByMass) {
  PSimulator sim(PSimulatorSizes{});
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 10), 4.0f);
  b->GravityEnable(false);
  // An impulse of 8 on mass 4 gives a velocity of 2. Through the centre, there is no spin.
  ASSERT_TRUE(b->ApplyImpulse(glm::vec3(8, 0, 0), b->GetPosition()));
  EXPECT_NEAR(b->GetVelocity().x, 2.0f, 1e-5f);
  EXPECT_NEAR(glm::length(b->GetAngularVelocity()), 0.0f, 1e-6f);

  // Off the centre the same impulse also spins the body about z.
  ASSERT_TRUE(b->ApplyImpulse(glm::vec3(8, 0, 0), b->GetPosition() + glm::vec3(0, 0.5f, 0)));
  EXPECT_LT(b->GetAngularVelocity().z, -0.1f);

  PRigidBody *c = Crate(sim, glm::vec3(5, 0, 10), 4.0f);
  c->GravityEnable(false);
  // A force of 12 on mass 4 for 1 s adds a velocity of 3.
  ASSERT_TRUE(c->SetForce(glm::vec3(0, 12, 0)));
  Run(sim, 1.0f);
  EXPECT_NEAR(c->GetVelocity().y, 3.0f, 1e-3f);
}

// Every setter returns false on NaN or infinity, as it does for a zero mass. Advance refuses a NaN
// or zero step. The refused calls leave velocity and position as they were, and a normal step
// afterwards still gives a finite state.
TEST_F(PhysicsKit, NonFiniteInputIsRefusedAndLogged) {
  PSimulator sim(PSimulatorSizes{});
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 10));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(b->ApplyImpulse(glm::vec3(nan, 0, 0), b->GetPosition()));
  EXPECT_FALSE(b->ApplyImpulse(glm::vec3(0, 0, 1), glm::vec3(0, inf, 0)));
  EXPECT_FALSE(b->SetVelocity(glm::vec3(0, inf, 0)));
  EXPECT_FALSE(b->SetPosition(glm::vec3(0, 0, nan)));
  EXPECT_FALSE(b->SetRotation(glm::quat(nan, 0, 0, 0)));
  EXPECT_FALSE(b->SetForce(glm::vec3(-inf, 0, 0)));
  EXPECT_FALSE(b->SetMass(0.0f));
  EXPECT_FALSE(sim.Advance(nan));
  EXPECT_FALSE(sim.Advance(0.0f));
  EXPECT_EQ(b->GetVelocity(), glm::vec3(0.0f));
  EXPECT_EQ(b->GetPosition(), glm::vec3(0, 0, 10));
  EXPECT_NE(log.find("ApplyImpulse refused a non-finite value"), std::string::npos) << log;
  ASSERT_TRUE(sim.Advance(kStep));
  EXPECT_TRUE(std::isfinite(b->GetPosition().z));
}

// Half a second is 50 steps, and each controller call receives the step length. The upward force
// of 9.8 times the mass, set inside the callback, holds the body at z = 10, so it must act within
// that same step.
TEST_F(PhysicsKit, ControllerRunsOncePerStepBeforeIntegration) {
  PSimulator sim(PSimulatorSizes{});
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 10), 1.0f);
  int calls = 0;
  float seen = 0;
  // Holding the body up against gravity every step keeps it floating.
  b->SetController([&](PRigidBody &body, float dt) {
    ++calls;
    seen = dt;
    body.SetForce(glm::vec3(0, 0, 9.8f * body.GetMass()));
  });
  Run(sim, 0.5f);
  EXPECT_EQ(calls, 50);
  EXPECT_FLOAT_EQ(seen, kStep);
  EXPECT_NEAR(b->GetPosition().z, 10.0f, 1e-3f);
}

TEST_F(PhysicsKit, RestitutionComesFromTheMaterial) {
  // The highest z is tracked only after the crate first moves up faster than 0.5. A restitution of
  // 1 bounces above 1.5, and 0 stays below 0.8.
  auto bounce = [&](float restitution) {
    PSimulator sim(PSimulatorSizes{});
    sim.SetMaterial(0, 0.2f, restitution);
    Ground(sim);
    PRigidBody *b = Crate(sim, glm::vec3(0, 0, 3));
    float top = 0;
    bool hit = false;
    for (int i = 0; i < 200; ++i) {
      sim.Advance(kStep);
      if (b->GetVelocity().z > 0.5f)
        hit = true;
      if (hit)
        top = std::max(top, b->GetPosition().z);
    }
    return top;
  };
  EXPECT_GT(bounce(1.0f), 1.5f);
  EXPECT_LT(bounce(0.0f), 0.8f);
}

// From z = 10 straight down, the first hit is the crate's top at 2 + 0.5. With the crate as the
// ignored body, the ray reaches the ground at 0, as it also does with the fifth argument true. At
// x = 100, the ray passes beside the 40-wide slab.
TEST_F(PhysicsKit, RayCastSkipsTheIgnoredBody) {
  PSimulator sim(PSimulatorSizes{});
  Ground(sim);
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 2));
  PRayHit hit;
  ASSERT_TRUE(sim.RayCast(glm::vec3(0, 0, 10), glm::vec3(0, 0, -10), hit));
  EXPECT_EQ(hit.body, b);
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
  ASSERT_TRUE(sim.RayCast(glm::vec3(0, 0, 10), glm::vec3(0, 0, -10), hit, b));
  EXPECT_NEAR(hit.point.z, 0.0f, 1e-3f);
  ASSERT_TRUE(sim.RayCast(glm::vec3(0, 0, 10), glm::vec3(0, 0, -10), hit, nullptr, true));
  EXPECT_NE(hit.body, b);
  EXPECT_NEAR(hit.point.z, 0.0f, 1e-3f);
  EXPECT_FALSE(sim.RayCast(glm::vec3(100, 0, 10), glm::vec3(100, 0, -10), hit));
}

// After the crate settles, the platform is raised 0.01 per step for 100 steps to z = 1, and the
// crate rides up to about 1.5. The ray at x = y = 1.5 misses the unit crate and hits the
// platform's top face.
TEST_F(PhysicsKit, AnimatedBodyMovedWhileRunningCarriesWhatRestsOnIt) {
  PSimulator sim(PSimulatorSizes{});
  PAnimatedBody *platform = sim.CreateAnimatedBody();
  platform->AddBox(glm::vec3(4, 4, 1), glm::vec3(0, 0, -0.5f));
  PRigidBody *b = Crate(sim, glm::vec3(0, 0, 0.5f));
  Run(sim, 0.5f);
  for (int i = 1; i <= 100; ++i) {
    platform->SetPosition(glm::vec3(0, 0, i * 0.01f));
    sim.Advance(kStep);
  }
  EXPECT_NEAR(b->GetPosition().z, 1.5f, 0.1f);
  PRayHit hit;
  ASSERT_TRUE(sim.RayCast(glm::vec3(1.5f, 1.5f, 5), glm::vec3(1.5f, 1.5f, -5), hit));
  EXPECT_EQ(hit.body, platform);
  EXPECT_NEAR(hit.point.z, 1.0f, 1e-3f);
}

TEST_F(PhysicsKit, SameInputsGiveTheSameStates) {
  // Builds the same scene from scratch each time and returns every crate's position and rotation
  // after 300 steps; the two runs must match value for value.
  auto run = [&] {
    PSimulator sim(PSimulatorSizes{});
    Ground(sim);
    std::vector<PRigidBody *> crates;
    for (int i = 0; i < 6; ++i)
      crates.push_back(Crate(sim, glm::vec3(0.3f * i, 0.2f * i, 1.0f + 1.2f * i)));
    crates[0]->ApplyImpulse(glm::vec3(3, 1, 0), crates[0]->GetPosition() + glm::vec3(0, 0.4f, 0));
    std::vector<float> out;
    for (int i = 0; i < 300; ++i)
      sim.Advance(kStep);
    for (PRigidBody *c : crates) {
      const glm::vec3 p = c->GetPosition();
      const glm::quat q = c->GetRotation();
      out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
  };
  EXPECT_EQ(run(), run());
}

} // namespace

namespace {

// The capsule settles with its centre at z = 1. A negative first argument is refused and adds no
// geometry, so the count stays at 1.
TEST_F(PhysicsKit, CapsuleStandsOnItsCap) {
  PSimulator sim(PSimulatorSizes{});
  Ground(sim);
  PRigidBody *b = sim.CreateRigidBody();
  ASSERT_TRUE(b->AddCapsule(0.5f, 1.0f));
  b->SetMass(1.0f);
  b->SetPosition(glm::vec3(0, 0, 2));
  Run(sim, 2.0f);
  EXPECT_NEAR(b->GetPosition().z, 1.0f, 0.05f);
  EXPECT_FALSE(b->AddCapsule(-1.0f, 1.0f));
  EXPECT_EQ(b->GetGeometryCount(), 1);
}

} // namespace
