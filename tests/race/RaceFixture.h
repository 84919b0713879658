/*
 * Gives race tests a CPPhysicWorld with static ground added in SetUp, plus cars built in code and
 * owned by `cars`. SetUp routes log text into `log`. TearDown clears the cars before the ground
 * and the world, then removes the listener, whose lambda captures the fixture. AddCar places a
 * model, registers it with the world and returns its CPCar, and Run advances the world in fixed
 * steps.
 */
#pragma once

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCar.h"
#include "race/CPPhysicData.h"
#include "race/CPPhysicWorld.h"
#include "world/CPGameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// A physics world with a flat 400 x 400 ground whose top is z = 0, and cars
// built in code: a 2 x 4 x 1 box body with wheel children "w0".."w3", front
// wheels (0, 1) towards -y, where cars face.
class RaceFixture : public ::testing::Test {
protected:
  static constexpr float kCarMass = 16.0f;

  void SetUp() override {
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    world = std::make_unique<CPPhysicWorld>();
    ground = MakeGround();
    world->AddStatic(ground.get());
  }

  void TearDown() override {
    cars.clear();
    ground.reset();
    world.reset();
    GetLog().SetListener(nullptr);
  }

public:
  // The 400 x 400 ground, its top at z = 0.
  static std::unique_ptr<CPGameObject> MakeGround() {
    auto ground = std::make_unique<CPGameObject>("ground");
    // Mass 0 and the animated kind keep the ground in place; the 1-high box is centred at z =
    // -0.5, so its top lies at z = 0.
    auto data = std::make_unique<CPPhysicData>(CPPhysicData::kAnimated, 0.0f, ground.get());
    data->AddBox(CPVector3(0, 0, -0.5f), cpm::QuaternionIdentity(), CPVector3(400, 400, 1), 0.0f);
    ground->SetPhysicData(std::move(data));
    return ground;
  }

  static CPGameObject *MakeModel(const std::string &name, int wheels = 4) {
    auto *car = new CPGameObject(name);
    auto data = std::make_unique<CPPhysicData>(CPPhysicData::kRigid, kCarMass, car);
    data->AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), CPVector3(2, 4, 1), 0.0f);
    car->SetPhysicData(std::move(data));
    for (int i = 0; i < wheels; ++i) {
      auto *w = new CPGameObject("w" + std::to_string(i));
      // Odd wheels sit at x = -0.9 and even ones at 0.9; wheels 0 and 1 get y = -1.4 (front), and
      // 2 and 3 get y = 1.4, all 0.5 below the body centre.
      w->SetPosition(i % 2 ? -0.9f : 0.9f, (i / 2) % 2 ? 1.4f : -1.4f, -0.5f);
      car->AddChild(w);
    }
    for (const char *light : {"stoplights", "stoplights2", "backlights", "backlights2"})
      car->AddChild(new CPGameObject(light));
    return car;
  }

protected:
  // A car placed at `at` facing -y turned by `heading` about z.
  CPCar *AddCar(const CPVector3 &at, float heading = 0.0f, const std::string &name = "car") {
    CPGameObject *model = MakeModel(name);
    model->SetPosition(at);
    model->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), heading));
    model->UpdateTransform();
    cars.emplace_back(model);
    // The car is created by the world here, so GetCar below is read only afterwards; dynamic_cast
    // gives null if it is not a CPCar.
    EXPECT_TRUE(world->AddCar(model));
    return dynamic_cast<CPCar *>(model->GetCar());
  }

  void Run(float seconds, float fps = 100.0f) {
    // Rounds to whole frames: 1.5 s at 100 fps gives 150 steps of 0.01 s.
    const int frames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i)
      world->Advance(1.0 / fps);
  }

  static CPVector3 Forward(const CPCar *car) {
    // Cars face -y in model space, so rotating that vector gives the world heading.
    return car->GetModel()->GetRotation() * CPVector3(0, -1, 0);
  }

  std::unique_ptr<CPPhysicWorld> world;
  std::unique_ptr<CPGameObject> ground;
  std::vector<std::unique_ptr<CPGameObject>> cars;
  std::string log;
};
