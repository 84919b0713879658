/*
 * Drives AI cars round the fixture's oval and the sample circuit, and checks their lap times, top
 * speed, distance from the road, overtaking, recovery from a wall and respawning. Each step calls
 * roster.Think with a fixed dt of 1/60 s and then world->Advance with the same dt. Laps are
 * counted by adding up the change in each car's atan2 angle about the origin. Positions are
 * collected into one trace per driver and handed to Plot before the assertions run. Setup always
 * goes Create, place the car, SetLanes or SetPath, then roster.Drive to bind the driver slot to
 * the car's model.
 */
#include "TrackFixture.h"

namespace {

// Drops the height before normalising, so the respawn test compares the car's heading with the
// road's direction in the ground plane only.
CPVector3 Level(CPVector3 v) {
  v.z = 0.0f;
  return glm::normalize(v);
}

class AIDriver : public TrackFixture {
protected:
  // Runs truncate(seconds * fps) steps; for example, 9 s at 60 fps is 540 steps. traces, when
  // given, needs one vector per driver index, and a driver with no racer adds no point for that
  // step.
  void Drive(CPAIRoster &roster, float seconds, std::vector<std::vector<CPVector3>> *traces = nullptr,
             float fps = 60.0f) {
    const float dt = 1.0f / fps;
    for (int i = 0; i < static_cast<int>(seconds * fps); ++i) {
      // The AI acts on the state left by the previous step, and then the world advances by the
      // same dt.
      roster.Think(dt);
      world->Advance(dt);
      if (traces)
        for (std::size_t d = 0; d < traces->size(); ++d)
          if (CPGameObject *r = roster.GetDriver(static_cast<int>(d))->GetRacer())
            (*traces)[d].push_back(r->GetPosition());
    }
  }
};

TEST_F(AIDriver, LapsTheTrackAtRacingSpeedWithoutLeavingTheRoad) {
  CPAIRoster roster;
  roster.Create(0);
  CPCar *car = CarOnPath(*centre->GetFirstNode(), "ai");
  SetLanes(roster, 0);
  roster.Drive(0, car->GetModel(), CPVector3(0), 0, nullptr, 0, 0);
  // Measurement starts only after this half second, so the settling time is not counted in the lap
  // time.
  Run(0.5f);

  std::vector<std::vector<CPVector3>> traces(1);
  float turned = 0.0f, worst = 0.0f, top = 0.0f, lapTime = -1.0f;
  // The starting angle of the car about the origin; the lap is the total angle turned from here.
  float last = std::atan2(car->GetModel()->GetPosition().y, car->GetModel()->GetPosition().x);
  const float dt = 1.0f / 60.0f;
  // At most 3600 steps, one minute at 60 fps, and the loop ends on the step where a lap is first
  // reached.
  for (int i = 0; i < 60 * 60 && lapTime < 0.0f; ++i) {
    roster.Think(dt);
    world->Advance(dt);
    const CPVector3 p = car->GetModel()->GetPosition();
    traces[0].push_back(p);
    const float a = std::atan2(p.y, p.x);
    // std::remainder keeps each step's change in [-π, π], so a crossing from 3.1 to -3.1 adds
    // about +0.083 instead of -6.2.
    turned += std::remainder(a - last, 6.2831853f);
    last = a;
    worst = std::max(worst, OffCentre(p));
    top = std::max(top, car->GetSpeed());
    // A full 2π about the origin counts as a lap; the time is the number of steps times dt, so
    // 1800 steps give 30 s.
    if (turned >= 6.2831853f)
      lapTime = static_cast<float>(i + 1) * dt;
  }
  Plot(traces);
  ASSERT_GT(lapTime, 0.0f) << "no lap in a minute; turned " << turned;
  // About 460 m: under 35 s is over 13 m/s on average.
  EXPECT_LT(lapTime, 35.0f);
  EXPECT_GT(top, 25.0f);
  EXPECT_LT(worst, kRoadHalfWidth) << "left the road";
  EXPECT_EQ(car->GetRespawnTimer(), 0.0f) << "never needed a respawn";
}

TEST_F(AIDriver, GoesRoundASlowCarAheadWithoutHittingIt) {
  CPAIRoster roster;
  roster.Create(0);
  const auto &nodes = centre->GetNodes();
  CPCar *slow = CarOnPath(*nodes[3], "slow");
  slow->maxFrontSpeed = 6.0f;
  CPCar *car = CarOnPath(*nodes[0], "ai");
  SetLanes(roster, 0);
  roster.Drive(0, car->GetModel(), CPVector3(0), 0, nullptr, 0, 0);
  // The slow car's model is passed to the roster as the one other object to account for.
  roster.SetOthers({slow->GetModel()});
  Run(0.5f);
  slow->SetControls(1.0f, 0.0f);

  int touches = 0;
  PBody *a = car->GetBody(), *b = slow->GetBody();
  // Only contacts between these two bodies count, whichever of them the contact lists first.
  world->SetContactListener([&](const PContact &c) {
    if ((c.bodyA == a && c.bodyB == b) || (c.bodyA == b && c.bodyB == a))
      ++touches;
  });
  std::vector<std::vector<CPVector3>> traces(1);
  Drive(roster, 9.0f, &traces);
  Plot(traces);
  EXPECT_EQ(touches, 0);
  // Passing is judged along +x alone: the AI car must end more than 5 ahead of the slow car.
  EXPECT_GT(car->GetModel()->GetPosition().x, slow->GetModel()->GetPosition().x + 5.0f) << "passed it";
  EXPECT_LT(OffCentre(car->GetModel()->GetPosition()), kRoadHalfWidth);
}

TEST_F(AIDriver, RecoversWhenStuckAgainstAWall) {
  CPAIRoster roster;
  roster.Create(0);
  const CPPathNode &start = *centre->GetNodes()[2];
  CPCar *car = CarOnPath(start, "ai");
  // A wall across the road just ahead of the car's nose, leaving the inside lane.
  auto wall = std::make_unique<CPGameObject>("wall");
  auto data = std::make_unique<CPPhysicData>(CPPhysicData::kAnimated, 0.0f, wall.get());
  data->AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), CPVector3(1.0f, 5.0f, 4.0f), 0.0f);
  wall->SetPhysicData(std::move(data));
  // The wall stands 4 ahead in x and 1.5 toward -y from node 2's centre, and is raised 2 off the
  // ground.
  wall->SetPosition(start.centre.x + 4.0f, start.centre.y - 1.5f, 2.0f);
  world->AddStatic(wall.get());
  SetLanes(roster, 0);
  roster.Drive(0, car->GetModel(), CPVector3(0), 0, nullptr, 0, 0);
  std::vector<std::vector<CPVector3>> traces(1);
  Drive(roster, 12.0f, &traces);
  Plot(traces);
  // Success means any recorded point with y below 0 and x more than 40 past the start node, which
  // is 36 beyond the wall.
  const bool past = std::any_of(traces[0].begin(), traces[0].end(),
                                [&](const CPVector3 &p) { return p.y < 0.0f && p.x > start.centre.x + 40.0f; });
  EXPECT_TRUE(past) << "got round the wall";
}

TEST_F(AIDriver, UpsideDownCarIsRespawnedOnTheRoad) {
  CPAIRoster roster;
  roster.Create(0);
  const CPPathNode &node = *centre->GetNodes()[4];
  CPCar *car = CarOnPath(node, "ai");
  // A half turn about y puts the car on its roof, 1.5 above node 4's centre.
  car->GetModel()->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.14159265f));
  car->GetModel()->SetPosition(node.centre + CPVector3(0, 0, 1.5f));
  car->GetModel()->UpdateTransform();
  SetLanes(roster, 0);
  roster.Drive(0, car->GetModel(), CPVector3(0), 0, nullptr, 0, 0);
  // Half a second is enough for NeedsRespawn to be raised; three more seconds must see the car
  // upright (up.z over 0.95, within about 18°) and facing within about 26° of the road.
  Drive(roster, 0.5f);
  EXPECT_TRUE(car->NeedsRespawn());
  Drive(roster, 3.0f);
  const CPVector3 up = car->GetModel()->GetRotation() * CPVector3(0, 0, 1);
  EXPECT_GT(up.z, 0.95f);
  EXPECT_FALSE(car->NeedsRespawn());
  EXPECT_LT(OffCentre(car->GetModel()->GetPosition()), kRoadHalfWidth);
  const CPVector3 heading = Forward(car);
  EXPECT_GT(glm::dot(heading, Level(node.ahead - node.centre)), 0.9f) << "faces along the road";
}

TEST_F(AIDriver, RosterKeepsFiveSlotsAndOneAPerTransport) {
  CPAIRoster roster;
  roster.Create(3);
  // Create(3) gives 8 drivers, the five fixed slots plus one per transport, so valid indices run
  // from 0 to 7 and 8 and -1 return null.
  EXPECT_EQ(roster.GetDriverCount(), 8u);
  EXPECT_EQ(roster.GetTransportCount(), 3);
  EXPECT_EQ(roster.GetPriority(), 100);
  EXPECT_EQ(roster.GetDriver(8), nullptr);
  EXPECT_EQ(roster.GetDriver(-1), nullptr);
  roster.SetPath(7, AI_Vehicle::kLeft, left.get(), left->GetFirstNode());
  EXPECT_EQ(roster.GetDriver(7)->GetPath(AI_Vehicle::kLeft), left.get());
  roster.Clear();
  EXPECT_EQ(roster.GetDriverCount(), 0u);
}

} // namespace

#include "core/CPFileReader.h"
#include "race/CPLevelFile.h"

namespace {

// Distance in the xy plane from the polyline through the path's nodes.
float OffPath(const CPSpline &path, const CPVector3 &p) {
  // Each node that has a successor forms a segment from its own centre to the next; a node with no
  // next is skipped, and 1e9 comes back if there are no segments at all. Example: a=(0,0),
  // b=(10,0), q=(12,3) gives t = 120/100 = 1.2, clamped to 1, so the nearest point is (10,0) and
  // the distance is about 3.6.
  float best = 1e9f;
  for (const auto &n : path.GetNodes()) {
    const CPPathNode *m = n->next;
    if (!m)
      continue;
    const glm::vec2 a(n->centre), b(m->centre), q(p);
    // Clamping t keeps the nearest point on the segment; the 1e-6 floor avoids dividing by zero
    // when two nodes share a centre.
    const float t = std::clamp(glm::dot(q - a, b - a) / std::max(glm::dot(b - a, b - a), 1e-6f), 0.0f, 1.0f);
    best = std::min(best, glm::length(q - (a + t * (b - a))));
  }
  return best;
}

TEST_F(AIDriver, LapsTheSampleCircuitWithTwoRivals) {
  CPFileReader file(VELBROOK_SAMPLE_LEVEL, false);
  ASSERT_EQ(file.Load(), 0);
  CPLevelFile level;
  ASSERT_TRUE(level.Read(file));
  std::unique_ptr<CPSpline> paths[3];
  // The order matters: lane index i is later bound to paths[i], so lane 0 is c_path, 1 is right
  // and 2 is left.
  const char *names[3] = {"c_path", "right", "left"};
  for (int i = 0; i < 3; ++i) {
    const CPLevelPathRecord *record = level.FindPath(names[i]);
    ASSERT_NE(record, nullptr) << names[i];
    paths[i] = std::make_unique<CPSpline>();
    paths[i]->SetSegments(record->name, record->closed, record->segments);
    paths[i]->BuildNodes();
  }
  CPAIRoster roster;
  roster.Create(0);
  std::vector<CPCar *> drivers;
  const auto &nodes = paths[0]->GetNodes();
  for (int d = 0; d < 3; ++d) {
    // Drivers 0, 1 and 2 start at the last, third-to-last and fifth-to-last nodes, and the third
    // argument alternates -2, 2, -2.
    CPCar *car = CarOnPath(*nodes[static_cast<std::size_t>(nodes.size() - 1 - 2 * static_cast<std::size_t>(d))],
                           "ai" + std::to_string(d), d % 2 ? 2.0f : -2.0f);
    // Every driver gets all three lanes, each beginning at its path's first node.
    for (int lane = 0; lane < 3; ++lane)
      roster.SetPath(d, lane, paths[lane].get(), paths[lane]->GetFirstNode());
    roster.Drive(d, car->GetModel(), CPVector3(0), 0, nullptr, 0, 0);
    drivers.push_back(car);
  }
  Run(0.5f);

  std::vector<std::vector<CPVector3>> traces(3);
  std::vector<float> turned(3, 0.0f), last(3), worst(3, 0.0f);
  for (int d = 0; d < 3; ++d)
    last[static_cast<std::size_t>(d)] = std::atan2(drivers[static_cast<std::size_t>(d)]->GetModel()->GetPosition().y,
                                                   drivers[static_cast<std::size_t>(d)]->GetModel()->GetPosition().x);
  const float dt = 1.0f / 60.0f;
  // A fixed 2700 steps (45 s) with no early exit, so every driver is measured over the same time.
  for (int i = 0; i < 60 * 45; ++i) {
    roster.Think(dt);
    world->Advance(dt);
    for (std::size_t d = 0; d < 3; ++d) {
      const CPVector3 p = drivers[d]->GetModel()->GetPosition();
      traces[d].push_back(p);
      const float a = std::atan2(p.y, p.x);
      turned[d] += std::remainder(a - last[d], 6.2831853f);
      last[d] = a;
      // The distance is always measured from the centre path, whatever lane a driver is using.
      worst[d] = std::max(worst[d], OffPath(*paths[0], p));
    }
  }
  Plot(traces);
  for (std::size_t d = 0; d < 3; ++d) {
    // The circuit is about 570 m: over a lap and a half in 45 s.
    EXPECT_GT(turned[d], 1.5f * 6.2831853f) << "driver " << d;
    // Lanes lie 4 m to either side; the road is taken as 8 m wide each way.
    EXPECT_LT(worst[d], 8.0f) << "driver " << d;
  }
}

} // namespace
