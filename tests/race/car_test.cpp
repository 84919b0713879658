/*
 * Exercises the car simulation through RaceFixture: cars are added with AddCar, the world is
 * stepped with Run, and the tests read back wheels, pose, speed, lights and nitro. They cover
 * settling on the suspension, driving, steering, braking, slide and nitro, and the fixed-step
 * clock. They also cover parsing of the description keys, fixed wheel modes and the shadow name,
 * wheel sensor placement, and the tuning table. Description cases use pointers to members so one
 * loop can check many keys against fresh cars.
 */
#include "RaceFixture.h"

#include <tinyxml2.h>

#include <limits>

namespace {

using Car = RaceFixture;

// The car is dropped from two units up and given ten seconds to come to rest on the four wheel
// sensors.
TEST_F(Car, SettlesOnItsFourSensorsWithinTheSuspension) {
  CPCar *car = AddCar(CPVector3(0, 0, 2));
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->GetWheels().size(), 4u);
  // The default damping is far above critical: the car sinks in slowly.
  Run(10.0f);
  float lift = 0.0f;
  for (std::size_t i = 0; i < 4; ++i) {
    const CPCar::Wheel &w = car->GetWheels()[i];
    ASSERT_TRUE(w.contact) << "wheel " << i;
    // Each sensor must report a detect depth that is strictly inside the sensor length, so that
    // the suspension is compressed but has not bottomed out.
    const float d = w.sensor->GetDetectDepth();
    EXPECT_GT(d, 0.0f);
    EXPECT_LT(d, car->length);
    // Wheels 0 and 1 are the front pair and use frontSpring, while 2 and 3 use rearSpring. The sum
    // of depth times stiffness is the spring force, which must balance the weight within 1.
    lift += d * (i < 2 ? car->frontSpring : car->rearSpring);
  }
  // The springs carry the car's weight, and it hangs the sensor length
  // less the compression above the ground.
  EXPECT_NEAR(lift, kCarMass * 9.8f, 1.0f);
  const float d = car->GetWheels()[0].sensor->GetDetectDepth();
  // The body height is expected to equal the sensor length less the front wheel's depth, within
  // 0.03.
  EXPECT_NEAR(car->GetModel()->GetPosition().z, car->length - d, 0.03f);
  EXPECT_LT(car->GetSpeed(), 0.05f);
  // The fixture car has no <physics> section, and the log must say so.
  EXPECT_NE(log.find("no <physics>"), std::string::npos) << "a car without a description says so";
}

TEST_F(Car, FullThrottleAcceleratesAlongItsHeadingAndBrakingStops) {
  const float heading = 0.6f;
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f), heading);
  Run(1.0f);
  const CPVector3 start = car->GetModel()->GetPosition();
  // The heading vector is taken after settling, so that the motion afterwards can be split into a
  // part along it and a part across it.
  const CPVector3 ahead = Forward(car);
  car->SetControls(1.0f, 0.0f);
  Run(1.0f);
  const float early = car->GetSpeed();
  Run(3.0f);
  const CPVector3 moved = car->GetModel()->GetPosition() - start;
  EXPECT_GT(car->GetSpeed(), early);
  // Four seconds of full throttle must cover more than 40 units along the heading, with less than
  // 1 unit of sideways drift.
  EXPECT_GT(glm::dot(moved, ahead), 40.0f);
  EXPECT_LT(glm::length(moved - glm::dot(moved, ahead) * ahead), 1.0f) << "straight along the heading";
  // Speed may exceed maxFrontSpeed by at most 1.
  EXPECT_LE(car->GetSpeed(), car->maxFrontSpeed + 1.0f);

  car->SetControls(0.0f, 0.0f);
  // The throttle is released before braking, so four seconds of brake alone must bring the car
  // below 0.3.
  car->SetBrake(true);
  Run(4.0f);
  EXPECT_LT(car->GetSpeed(), 0.3f);
}

TEST_F(Car, SteeringTurnsTowardsTheSideAsked) {
  // Positive steering turns right: clockwise seen from above.
  for (const float steer : {0.5f, -0.5f}) {
    // The two cars start 100 units apart and get distinct names, because the second one is added
    // while the first is still in the world.
    CPCar *car = AddCar(CPVector3(steer > 0 ? 50.0f : -50.0f, 0, 1.5f), 0.0f, "car" + std::to_string(steer));
    Run(1.0f);
    car->SetControls(1.0f, steer);
    Run(2.0f);
    const CPVector3 f = Forward(car);
    // atan2(-1, 0) is the starting heading of -π/2, along -y. std::remainder wraps the change into
    // [-π, π], so a clockwise turn gives a negative value.
    const float turned = std::remainder(std::atan2(f.y, f.x) - std::atan2(-1.0f, 0.0f), 2.0f * 3.14159265f);
    EXPECT_GT(std::abs(turned), 0.3f) << "steer " << steer;
    EXPECT_EQ(turned < 0.0f, steer > 0.0f) << "steer " << steer;
    const CPVector3 up = car->GetModel()->GetRotation() * CPVector3(0, 0, 1);
    // The body's up axis must still point mostly upward (z > 0.9) after the turn.
    EXPECT_GT(up.z, 0.9f) << "stays on its wheels";
  }
}

TEST_F(Car, ControlsClampSteeringAndSwitchReverseLights) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  CPGameObject *model = car->GetModel();
  Run(1.0f);
  // A steering input of 2 is clamped to 0.7. Drive -1 asks for reverse, but the light switch waits
  // until the car actually moves backwards.
  car->SetControls(-1.0f, 2.0f);
  EXPECT_FLOAT_EQ(car->GetSteering(), 0.7f);
  EXPECT_TRUE(model->FindChild("backlights")->IsVisible()) << "not yet moving backwards";
  Run(0.5f);
  // After half a second of reverse drive, the same call switches from backlights to backlights2.
  car->SetControls(-1.0f, 2.0f);
  EXPECT_FALSE(model->FindChild("backlights")->IsVisible());
  EXPECT_TRUE(model->FindChild("backlights2")->IsVisible());
  // The velocity along the heading must lie between -50 and -1, which means the car is moving
  // backwards at a bounded speed.
  EXPECT_GT(glm::dot(car->GetBody()->GetVelocity(), Forward(car)), -50.0f);
  EXPECT_LT(glm::dot(car->GetBody()->GetVelocity(), Forward(car)), -1.0f) << "drives in reverse";

  // Forward drive switches the reverse lights back, and a steering input within range is kept as
  // given.
  car->SetControls(1.0f, -0.2f);
  EXPECT_FLOAT_EQ(car->GetSteering(), -0.2f);
  EXPECT_TRUE(model->FindChild("backlights")->IsVisible());
  EXPECT_FALSE(model->FindChild("backlights2")->IsVisible());
  car->SetControls(0.5f, 0.0f);
  EXPECT_EQ(car->GetSteering(), 0.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN drive is refused and logged. The drive stays at 0.5 from the previous call.
  car->SetControls(nan, 0.3f);
  EXPECT_FLOAT_EQ(car->GetDrive(), 0.5f);
  EXPECT_NE(log.find("Car controls refused"), std::string::npos);
}

TEST_F(Car, BrakeLightsSwitchOnlyOnAChange) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  CPGameObject *model = car->GetModel();
  // A new car starts with stoplights shown and stoplights2 hidden, and braking swaps the two.
  EXPECT_TRUE(model->FindChild("stoplights")->IsVisible());
  EXPECT_FALSE(model->FindChild("stoplights2")->IsVisible());
  car->SetBrake(true);
  EXPECT_FALSE(model->FindChild("stoplights")->IsVisible());
  EXPECT_TRUE(model->FindChild("stoplights2")->IsVisible());
  // The light is shown again by hand before a repeated SetBrake(true). It stays visible, which
  // proves that the lights only switch when the brake state changes.
  model->FindChild("stoplights")->SetVisible(true);
  car->SetBrake(true);
  EXPECT_TRUE(model->FindChild("stoplights")->IsVisible()) << "no change, no switch";
  car->SetBrake(false);
  EXPECT_TRUE(model->FindChild("stoplights")->IsVisible());
  EXPECT_FALSE(model->FindChild("stoplights2")->IsVisible());
}

TEST_F(Car, SlideFollowsTheBrake) {
  CPCar *car = AddCar(CPVector3(0, 0, 1.5f));
  car->SetBrake(true);
  Run(0.1f);
  // While braking, the slide state equals the slide parameter.
  EXPECT_FLOAT_EQ(car->GetSlideState(), car->slide);
  car->SetBrake(false);
  Run(0.1f);
  // After release the state falls by 0.3 per 0.1 s. With the default slide of 0.9 it is 0.6 at
  // this point and reaches zero 0.2 s later, where it stays.
  EXPECT_NEAR(car->GetSlideState(), car->slide - 0.3f, 1e-4f);
  Run(1.0f);
  EXPECT_EQ(car->GetSlideState(), 0.0f);
}

TEST_F(Car, NitroPushesAndBurnsTheReserveOnlyWhileTheRaceRuns) {
  CPCar *plain = AddCar(CPVector3(-20, 0, 1.5f), 0.0f, "plain");
  CPCar *boosted = AddCar(CPVector3(20, 0, 1.5f), 0.0f, "boosted");
  Run(1.0f);
  plain->SetControls(1.0f, 0.0f);
  boosted->SetControls(1.0f, 0.0f);
  boosted->Nitro(1.0f);
  Run(1.0f);
  // Nitro requested before the level has started neither pushes the car nor burns any of the 100
  // reserve.
  EXPECT_FLOAT_EQ(boosted->GetNitro(), 100.0f) << "the race has not started";
  world->SetLevelStarted(true);
  Run(1.0f);
  EXPECT_GT(boosted->GetSpeed(), plain->GetSpeed() + 1.0f);
  // Once the race runs, one second of Nitro(1.0) burns 25, leaving 75 and a clearly faster car.
  EXPECT_NEAR(boosted->GetNitro(), 75.0f, 0.01f);
  EXPECT_TRUE(boosted->IsNitro());
  Run(3.5f);
  // At 25 per second the remaining 75 is gone after 3 s, so at 3.5 s the reserve sits at zero
  // rather than below it, and the burn has stopped.
  EXPECT_EQ(boosted->GetNitro(), 0.0f);
  EXPECT_EQ(boosted->GetBurn(), 0.0f);
  EXPECT_FALSE(boosted->IsNitro());
  boosted->Nitro(1.0f);
  EXPECT_EQ(boosted->GetBurn(), 0.0f) << "nothing burns with an empty reserve";
}

TEST_F(Car, SameFrameTimesGiveTheSameRaceAndFrameRateDoesNotMatter) {
  // Each race rebuilds the fixture with TearDown and SetUp, so every run starts from a fresh world
  // with the same two cars and inputs.
  auto race = [&](float fps) {
    TearDown();
    SetUp();
    CPCar *a = AddCar(CPVector3(0, 0, 1.5f), 0.0f, "a");
    CPCar *b = AddCar(CPVector3(4, 3, 1.5f), 0.3f, "b");
    Run(1.0f, fps);
    a->SetControls(1.0f, 0.3f);
    b->SetControls(1.0f, -0.2f);
    Run(3.0f, fps);
    const CPVector3 pa = a->GetModel()->GetPosition(), pb = b->GetModel()->GetPosition();
    const CPQuaternion qa = a->GetModel()->GetRotation();
    // The result collects both car positions and car a's rotation for comparison.
    return std::vector<float>{pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, qa.x, qa.y, qa.z, qa.w};
  };
  const std::vector<float> first = race(60.0f);
  EXPECT_EQ(first, race(60.0f));
  // Exact equality across 30, 50, 60 and 100 fps holds because the world advances in fixed steps
  // and carries any partial step into the next frame.
  EXPECT_EQ(first, race(30.0f));
  EXPECT_EQ(first, race(100.0f));
  EXPECT_EQ(first, race(50.0f));
  // The last race ran 1 + 3 = 4 s at the 0.01 s step, which is 400 steps.
  EXPECT_EQ(world->GetStepCount(), 400u);
}

TEST_F(Car, FixedStepsCarryTheRemainder) {
  // 0.025 s makes two 0.01 s steps and leaves 0.005 s over.
  world->Advance(0.025);
  EXPECT_EQ(world->GetStepCount(), 2u);
  EXPECT_NEAR(world->GetRemainder(), 0.005, 1e-9);
  // The 0.005 s carried forward plus another 0.005 s completes a third step.
  world->Advance(0.005);
  EXPECT_EQ(world->GetStepCount(), 3u);
  // A 10 s frame is cut to 0.25 s, which adds 25 steps for a total of 28.
  world->Advance(10.0);
  EXPECT_EQ(world->GetStepCount(), 28u) << "a long frame counts as a quarter second";
  // Negative and NaN frame times add no steps.
  world->Advance(-1.0);
  world->Advance(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(world->GetStepCount(), 28u);
}

// One description case: a small XML document, a pointer to the CPCar field it should set, and the
// value expected there.
struct DescriptionCase {
  const char *xml;
  float CPCar::*field;
  float expected;
};

TEST_F(Car, DescriptionKeysSetTheirFields) {
  const DescriptionCase cases[] = {
      {R"(<physics><geometry><wheels x="0.2"/></geometry></physics>)", &CPCar::sensorX, 0.2f},
      {R"(<physics><geometry><wheels y="0.3"/></geometry></physics>)", &CPCar::sensorY, 0.3f},
      {R"(<physics><geometry><wheels length="1.1"/></geometry></physics>)", &CPCar::length, 1.1f},
      {R"(<physics><geometry><wheels radius="0.4"/></geometry></physics>)", &CPCar::radius, 0.4f},
      {R"(<physics><geometry><wheels front_min_radius="0.1"/></geometry></physics>)", &CPCar::frontMinRadius, 0.1f},
      {R"(<physics><geometry><wheels back_min_radius="0.2"/></geometry></physics>)", &CPCar::backMinRadius, 0.2f},
      {R"(<physics><geometry><wheels width="1.7"/></geometry></physics>)", &CPCar::width, 1.7f},
      {R"(<physics><params><wheels spring1="90"/></params></physics>)", &CPCar::frontSpring, 90.0f},
      {R"(<physics><params><wheels spring2="95"/></params></physics>)", &CPCar::rearSpring, 95.0f},
      {R"(<physics><params><wheels damping="70"/></params></physics>)", &CPCar::damping, 70.0f},
      {R"(<physics><params><speed max_front_speed="44"/></params></physics>)", &CPCar::maxFrontSpeed, 44.0f},
      {R"(<physics><params><speed max_rear_speed="9"/></params></physics>)", &CPCar::maxRearSpeed, 9.0f},
      {R"(<physics><params><acceleration front="120"/></params></physics>)", &CPCar::forwardDrive, 120.0f},
      {R"(<physics><params><acceleration back="60"/></params></physics>)", &CPCar::reverseDrive, 60.0f},
      {R"(<physics><params><acceleration brake="30"/></params></physics>)", &CPCar::brake, 30.0f},
      {R"(<physics><params><friction front="80"/></params></physics>)", &CPCar::frontGrip, 80.0f},
      {R"(<physics><params><friction back="200"/></params></physics>)", &CPCar::rearGrip, 200.0f},
      {R"(<physics><params><friction slide="0.5"/></params></physics>)", &CPCar::slide, 0.5f},
      {R"(<physics><params><inertion yaw="0.3"/></params></physics>)", &CPCar::yawInertia, 0.3f},
      {R"(<physics><params><inertion pitch="0.4"/></params></physics>)", &CPCar::pitchInertia, 0.4f},
      // Under a root element, as description files have it.
      {R"(<car><physics><params><inertion pitch="0.6"/></params></physics></car>)", &CPCar::pitchInertia, 0.6f},
      // Malformed values keep the default.
      {R"(<physics><params><wheels spring1="soft"/></params></physics>)", &CPCar::frontSpring, 140.0f},
      {R"(<physics><params><wheels spring1="nan"/></params></physics>)", &CPCar::frontSpring, 140.0f},
  };
  // Each case reads into a fresh car with no model and the player flag off, so every field other
  // than the one named keeps its default.
  for (const DescriptionCase &c : cases) {
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(c.xml), tinyxml2::XML_SUCCESS) << c.xml;
    CPCar car(nullptr, false);
    car.ReadDescription(doc, false);
    EXPECT_FLOAT_EQ(car.*c.field, c.expected) << c.xml;
  }
  // The log names both the offending attribute and its element.
  EXPECT_NE(log.find("spring1=\"soft\" of <wheels> is not a number"), std::string::npos) << log;
}

TEST_F(Car, DescriptionDefaultsFixedWheelsAndShadow) {
  CPCar defaults(nullptr, false);
  // These are the defaults that the description cases above rely on, such as frontSpring 140 for
  // the malformed values.
  EXPECT_EQ(defaults.wheelCount, 4);
  EXPECT_FLOAT_EQ(defaults.length, 1.5f);
  EXPECT_FLOAT_EQ(defaults.radius, 0.5f);
  EXPECT_FLOAT_EQ(defaults.frontSpring, 140.0f);
  EXPECT_FLOAT_EQ(defaults.rearSpring, 150.0f);
  EXPECT_FLOAT_EQ(defaults.damping, 150.0f);
  EXPECT_FLOAT_EQ(defaults.rearGrip, 240.0f);
  EXPECT_FLOAT_EQ(defaults.slide, 0.9f);
  EXPECT_FLOAT_EQ(defaults.pitchInertia, 0.1f);
  EXPECT_FLOAT_EQ(defaults.nitro, 100.0f);
  EXPECT_EQ(defaults.fixed, CPCar::Fixed::None);

  struct FixedCase {
    const char *value;
    CPCar::Fixed expected;
  };
  // The fixed value is matched without regard to case, and an unknown word such as "loose" gives
  // None.
  for (const FixedCase c : {FixedCase{"max", CPCar::Fixed::Max}, FixedCase{"MAX", CPCar::Fixed::Max},
                            FixedCase{"Min", CPCar::Fixed::Min}, FixedCase{"loose", CPCar::Fixed::None}}) {
    tinyxml2::XMLDocument doc;
    // Each document also sets debug on <physics> and names a shadow model under <render>, so every
    // loop checks those two as well.
    const std::string xml = std::string("<physics debug=\"true\"><geometry><wheels fixed=\"") + c.value +
                            "\"/></geometry></physics><render><shadow name=\"shadow_car\"/></render>";
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    CPCar car(nullptr, false);
    car.ReadDescription(doc, false);
    EXPECT_EQ(car.fixed, c.expected) << c.value;
    EXPECT_TRUE(car.debug);
    EXPECT_EQ(car.GetShadowModelName(), "shadow_car");
  }
}

TEST_F(Car, SixWheelsGetSixSensorsAndLookUpTheirVisuals) {
  // The model is built with six wheel children. The description is read before ownership of the
  // car moves into the model with SetCar, and the world only receives the model afterwards.
  CPGameObject *model = MakeModel("truck", 6);
  cars.emplace_back(model);
  model->SetPosition(0, 0, 1.5f);
  tinyxml2::XMLDocument doc;
  doc.Parse(R"(<physics><geometry><wheels count="6" x="0.1"/></geometry></physics>)");
  auto owned = std::make_unique<CPCar>(model, false);
  // A raw pointer is kept before the unique_ptr is moved, so the car can still be inspected.
  CPCar *car = owned.get();
  car->ReadDescription(doc, false);
  model->SetCar(std::move(owned));
  ASSERT_TRUE(world->AddCar(model));
  ASSERT_EQ(car->GetWheels().size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const CPCar::Wheel &w = car->GetWheels()[i];
    ASSERT_NE(w.visual, nullptr);
    // Wheel visuals are found by the names w0 to w5, in index order.
    EXPECT_EQ(w.visual->GetName(), "w" + std::to_string(i));
    ASSERT_NE(w.sensor, nullptr);
    // Even wheels move in by x, odd ones out.
    EXPECT_FLOAT_EQ(w.start.x, w.visual->GetPosition().x - (i % 2 ? -0.1f : 0.1f));
  }
  // The simulator must hold exactly one sensor per wheel.
  EXPECT_EQ(world->GetSimulator().GetCount(PCapacity::Sensors), 6);
}

TEST_F(Car, WheelVisualsFollowTheSuspension) {
  struct Case {
    const char *fixed;
    float expected; // wheel offset at rest on the ground
  };
  CPCar *car = AddCar(CPVector3(0, 0, 2));
  Run(3.0f);
  const float d = car->GetWheels()[2].sensor->GetDetectDepth();
  ASSERT_GT(d, 0.0f);
  // Wheel 2 is a rear wheel. Its offset is the radius less the part of the sensor above the
  // contact point, capped at backMinRadius.
  EXPECT_FLOAT_EQ(car->GetWheels()[2].offset, std::min(car->radius - (car->length - d), car->backMinRadius));
  // The visual hangs at sensorY plus that offset.
  EXPECT_FLOAT_EQ(car->GetWheels()[2].visual->GetPosition().z, car->sensorY + car->GetWheels()[2].offset);
  // In Max mode the offset becomes radius - length whatever the compression, and the large
  // backMinRadius of 5 shows that the cap no longer applies.
  car->fixed = CPCar::Fixed::Max;
  car->backMinRadius = 5.0f;
  Run(0.1f);
  EXPECT_FLOAT_EQ(car->GetWheels()[2].offset, car->radius - car->length);
  // In Min mode the offset is exactly backMinRadius.
  car->fixed = CPCar::Fixed::Min;
  Run(0.1f);
  EXPECT_FLOAT_EQ(car->GetWheels()[2].offset, 5.0f);
}

TEST_F(Car, TuningTableCoversNineteenFields) {
  CPCar car(nullptr, false);
  // Indices 0 to 18 map to tuning fields, each with its own step; for example damping at index 8
  // steps by 10 and brake at index 16 steps by 0.1.
  EXPECT_EQ(car.TuningField(0), &car.sensorX);
  EXPECT_EQ(car.TuningField(8), &car.damping);
  EXPECT_FLOAT_EQ(CPCar::TuningStep(8), 10.0f);
  EXPECT_EQ(car.TuningField(16), &car.brake);
  EXPECT_FLOAT_EQ(CPCar::TuningStep(16), 0.1f);
  EXPECT_EQ(car.TuningField(18), &car.pitchInertia);
  // Indices outside 0..18 give nullptr.
  EXPECT_EQ(car.TuningField(19), nullptr);
  EXPECT_EQ(car.TuningField(-1), nullptr);
}

} // namespace
