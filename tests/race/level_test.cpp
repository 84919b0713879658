/*
 * Unit tests for CPRacer and CPLevel, built from hand-placed fakes. One group checks a racer's
 * defaults and type bits, and how it builds its shadow through the static object-loader and
 * material-source hooks. Another group checks ray queries, racer ray queries and intersection
 * pushes in a small level. Crate gives every object the same box around its position, so each
 * expected hit length follows from the positions alone: a crate at x = 10 is hit at 9. LevelTest
 * builds a fresh level for each test and restores the default settings both before and after it. A
 * test that sets a static hook or the log listener clears it again at its end.
 */
#include "RaceFakes.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "world/CPCarBase.h"
#include "world/CPLevelBranch.h"
#include "world/CPRayQuery.h"
#include "world/CPVisual.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Adds a collision box and a bounding box to the object, places it and refreshes its transform,
// since ray tests read the transformed box. As the hit at 9 for a crate at 10 shows, the box
// reaches one unit either side of the position along x. Returns the same pointer, so it can wrap a
// new.
CPGameObject *Crate(CPGameObject *o, CPVector3 at) {
  o->AddCollisionBox(CPBoundingBox({0, 0, 0}, {1, 1, 1}));
  o->SetBoundingBox(CPBoundingBox({0, 0, 0}, {1, 1, 1}));
  o->SetPosition(at);
  o->UpdateTransform();
  return o;
}

// The racer is heap-allocated so the level it is handed to can own it; TheLiveLevel shows the
// level releasing its racers and player when it is destroyed.
CPRacer *Racer(const std::string &name, int type, CPVector3 at) {
  auto *r = new CPRacer;
  r->SetName(name);
  r->type = type;
  Crate(r, at);
  return r;
}

TEST(RacerTest, StartsAsDescribed) {
  CPRacer r;
  EXPECT_EQ(r.GetName(), "PLAYER");
  EXPECT_EQ(r.GetTypeName(), "CPGameObject - PLAYER");
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.damage, 0.0f);
  EXPECT_EQ(r.farLimits[0], 100000.0f);
  EXPECT_EQ(r.farLimits[1], 100000.0f);
  EXPECT_EQ(r.GetShadow(), nullptr);
  // type is a bit set; neither kSunward nor kTraffic is set here, so the combined mask does not
  // match.
  r.type = CPRacer::kMoonward | CPRacer::kPlayer;
  EXPECT_TRUE(r.HasType(CPRacer::kMoonward));
  EXPECT_FALSE(r.HasType(CPRacer::kSunward | CPRacer::kTraffic));
  // A damage of 100 already counts as destroyed.
  r.damage = 100;
  EXPECT_TRUE(r.IsDestroyed());
}

// Records the static flag and the material that CreateShadow hands to the shadow's visual, so the
// test can check them afterwards.
class ShadowVisual : public CPVisual {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(ShadowVisual); }
  std::string GetTypeName() const override { return "ShadowVisual"; }
  CPVisual *Clone(CPGameObject *) const override { return nullptr; }
  bool IsStatic() const override { return isStatic; }
  void SetStatic(bool s) override { isStatic = s; }
  void SetMaterial(CPManagedObject *m) override { material = m; }
  bool isStatic = true;
  CPManagedObject *material = nullptr;
};

class ShadowMaterial : public CPManagedObject {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(ShadowMaterial); }
  std::string GetTypeName() const override { return "ShadowMaterial"; }
};

// Supplies the model name that CreateShadow passes to the material source as its texture, which
// shows up in the expected request string.
class Car : public CPCarBase {
public:
  std::string GetShadowModelName() const override { return "jeep_shadow"; }
};

TEST(RacerTest, CreateShadowLoadsThroughTheHooks) {
  std::string log;
  GetLog().SetListener([&log](int, const std::string &t) { log += t; });
  CPRacer racer;
  racer.SetCar(std::make_unique<Car>());
  // With no loader installed the shadow cannot be loaded, but the log must still name the file it
  // wanted.
  EXPECT_FALSE(racer.CreateShadow()) << "no resource manager yet";
  EXPECT_NE(log.find("shadow.rdf"), std::string::npos);

  ShadowMaterial material;
  std::string asked;
  int loads = 0;
  ShadowVisual *visual = nullptr;
  // The loaded object starts invisible, with its pass flag off, a static visual and physics data.
  // The expectations after CreateShadow show that it overrides each of these.
  CPRacer::SetObjectLoader([&](const std::string &name, int kind) -> CPGameObject * {
    EXPECT_EQ(name, "shadow.rdf");
    EXPECT_EQ(kind, 120);
    auto *o = new CPGameObject("shadow");
    visual = new ShadowVisual;
    o->SetVisual(visual);
    o->SetVisible(false);
    o->SetPassFlag(false);
    o->SetPhysicData(std::make_unique<FakePhysics>(true, false));
    ++loads;
    return o;
  });
  CPRacer::SetMaterialSource([&](int type, const std::string &effect, const std::string &texture) {
    asked = std::to_string(type) + " " + effect + " " + texture;
    return &material;
  });
  ASSERT_TRUE(racer.CreateShadow());
  CPGameObject *first = racer.GetShadow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(asked, "120 shadow.fx jeep_shadow");
  EXPECT_EQ(visual->material, &material);
  EXPECT_FALSE(visual->IsStatic());
  EXPECT_TRUE(first->IsVisible());
  EXPECT_TRUE(first->GetPassFlag());
  EXPECT_EQ(first->GetPhysicData(), nullptr);

  // A second call loads a new object and releases the old one, so loads reaches 2 and first is no
  // longer live.
  ASSERT_TRUE(racer.CreateShadow());
  EXPECT_FALSE(CPManagedObject::IsLive(first)) << "the previous shadow is released";
  EXPECT_EQ(loads, 2);
  // The hooks are static and capture this test's locals, so they are cleared before those locals
  // go away.
  CPRacer::SetObjectLoader(nullptr);
  CPRacer::SetMaterialSource(nullptr);
  GetLog().SetListener(nullptr);
}

// A level with a tree of two crates on the x axis, a loose crate, two
// racers and the player.
class LevelTest : public ::testing::Test {
public:
  LevelTest() {
    CPSettings::RestoreDefaults();
    level = std::make_unique<CPLevel>();
    // The two tree crates lie on the x axis, at 20 and 40.
    for (CPVector3 at : {CPVector3(20, 0, 0), CPVector3(40, 0, 0)}) {
      auto *o = Crate(new CPGameObject("static"), at);
      level->AddObject(o);
      statics.push_back(o);
    }
    // The crates go into the tree after AddObject; the comment below explains which objects the
    // loose list tests.
    level->BuildTree(statics);
    loose = Crate(new CPGameObject("loose"), {10, 0, 0});
    level->AddObject(loose);
    // Only the loose crate goes to the object list test: the tree holds the others.
    sunward = Racer("sun", CPRacer::kSunward, {0, 30, 0});
    moonward = Racer("moon", CPRacer::kMoonward, {30, 30, 0});
    level->AddRacer(sunward);
    level->AddRacer(moonward);
    // The player is set apart from the racer list, at x = 5 between the origin and the loose
    // crate; RayTestRacers still reaches it, as toPlayer shows.
    player = Racer("player", CPRacer::kSunward | CPRacer::kPlayer, {5, 0, 0});
    level->SetPlayer(player);
  }
  ~LevelTest() override { CPSettings::RestoreDefaults(); }

  std::unique_ptr<CPLevel> level;
  std::vector<CPGameObject *> statics;
  CPGameObject *loose;
  CPRacer *sunward, *moonward, *player;
};

TEST_F(LevelTest, TheLiveLevel) {
  EXPECT_EQ(CPLevel::Instance(), level.get());
  EXPECT_EQ(level->GetTypeName(), "CPLevel");
  // Destroying the level clears the instance and releases the loose object, the racers and the
  // player.
  level.reset();
  EXPECT_EQ(CPLevel::Instance(), nullptr);
  EXPECT_FALSE(CPManagedObject::IsLive(loose));
  EXPECT_FALSE(CPManagedObject::IsLive(player));
  EXPECT_FALSE(CPManagedObject::IsLive(moonward));
}

TEST_F(LevelTest, RaysNearThePlayerTestTheLooseObjects) {
  // From the origin along x: the loose crate at 10 comes first.
  CPRayQuery q({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTest(q));
  EXPECT_EQ(q.GetHit(), loose);
  EXPECT_FLOAT_EQ(q.length, 9);
  EXPECT_EQ(q.end, CPVector3(9, 0, 0));

  // With the player (at 5) tested too, the player comes first.
  CPRayQuery withPlayer({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTestWithPlayer(withPlayer));
  EXPECT_EQ(withPlayer.GetHit(), player);
  EXPECT_FLOAT_EQ(withPlayer.length, 4);

  // The player far from the ray: the loose objects are skipped, the tree is not.
  player->SetPosition(0, 500, 0);
  player->UpdateTransform();
  CPRayQuery far({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTest(far));
  EXPECT_EQ(far.GetHit(), statics[0]);
  EXPECT_FLOAT_EQ(far.length, 19);

  // quadlevels leaves the tree out; a miss ends at the full length.
  g_quadlevels = 1;
  CPRayQuery none({0, 0, 0}, {1, 0, 0}, 100);
  EXPECT_FALSE(level->RayTest(none));
  EXPECT_EQ(none.GetHit(), nullptr);
  // On a miss the query's end is the full 100 units from the origin along the ray.
  EXPECT_EQ(none.end, CPVector3(100, 0, 0));
}

TEST_F(LevelTest, RacerRaysStopAtTheFirstRacerHit) {
  // Along y = 30 from the left: sun (at x 0) is first in the list and hit.
  CPRayQuery q({-10, 30, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTestRacers(q));
  EXPECT_EQ(q.GetHit(), sunward);
  // From the right moon is nearer, but sun comes first in the list and ends
  // the test with its hit.
  CPRayQuery back({50, 30, 0}, {-1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTestRacers(back));
  EXPECT_EQ(back.GetHit(), sunward);
  // From x = 50 the ray meets sun's box at x = 1, 49 units away, even though moon's box lies
  // nearer.
  EXPECT_FLOAT_EQ(back.length, 49);
  // Out of sun's reach, moon answers.
  CPRayQuery shortBack({50, 30, 0}, {-1, 0, 0}, 30);
  ASSERT_TRUE(level->RayTestRacers(shortBack));
  EXPECT_EQ(shortBack.GetHit(), moonward);
  // Sun's face at 49 lies beyond the 30 length; moon's box at 29..31 is met at 50 - 31 = 19.
  EXPECT_FLOAT_EQ(shortBack.length, 19);
  // Only the player lies on this ray.
  CPRayQuery toPlayer({5, -10, 0}, {0, 1, 0}, 20);
  // Straight up x = 5: the player's box is met at y = -1; the racers at y = 30 lie beyond the 20
  // length.
  ASSERT_TRUE(level->RayTestRacers(toPlayer));
  EXPECT_EQ(toPlayer.GetHit(), player);
  CPRayQuery nothing({5, -10, 0}, {0, -1, 0}, 20);
  EXPECT_FALSE(level->RayTestRacers(nothing));
}

TEST_F(LevelTest, CheckIntersectionPushesNearbyMoonwardRacers) {
  std::vector<FakePhysics *> physics;
  auto give = [&](CPRacer *r, CPVector3 velocity) {
    auto p = std::make_unique<FakePhysics>(true, false);
    p->velocity = velocity;
    physics.push_back(p.get());
    r->SetPhysicData(std::move(p));
  };
  give(moonward, {10, 0, 0});
  give(sunward, {10, 0, 0});
  give(player, {0, 0, 0});
  // The player is made Moonward so that it qualifies for the second call below.
  player->type = CPRacer::kMoonward | CPRacer::kPlayer;
  // Five more Moonward racers; only the first five of the list count.
  std::vector<CPRacer *> extra;
  for (int i = 0; i < 5; ++i) {
    CPRacer *r = Racer("m" + std::to_string(i), CPRacer::kMoonward, {30, 30, 0});
    give(r, {0, -2, 0});
    level->AddRacer(r);
    extra.push_back(r);
  }
  // The list order is sun, moon, m0 to m4, so the first five are sun, moon, m0, m1 and m2. Sunward
  // is skipped, and m3 and m4 fall outside the five. The expected impulses equal -72 times the
  // unit velocity: (10,0,0) gives (-72,0,0) and (0,-2,0) gives (0,72,0).
  level->CheckIntersection(30, 30, 1);
  ASSERT_EQ(physics[0]->impulses.size(), 1u);
  EXPECT_EQ(physics[0]->impulses[0].impulse, CPVector3(-72, 0, 0));
  EXPECT_EQ(physics[0]->impulses[0].at, CPVector3(30, 30, 0));
  EXPECT_TRUE(physics[1]->impulses.empty()) << "Sunward";
  EXPECT_TRUE(physics[2]->impulses.empty()) << "the player is far";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(physics[3 + i]->impulses.size(), 1u) << i;
  for (int i = 3; i < 5; ++i)
    EXPECT_TRUE(physics[3 + i]->impulses.empty()) << "racer " << 2 + i << " is beyond the first five";
  EXPECT_EQ(physics[3]->impulses[0].impulse, CPVector3(0, 72, 0));

  // A standing player within reach gets a zero push.
  level->CheckIntersection(5, 0, 1);
  ASSERT_EQ(physics[2]->impulses.size(), 1u);
  EXPECT_EQ(physics[2]->impulses[0].impulse, CPVector3(0, 0, 0));
}

TEST_F(LevelTest, DeletedLevelObjectsAreSkipped) {
  // The objects are deleted while the level still lists them; the ray must pass the loose crate
  // and the first tree crate and hit the crate at 40.
  delete loose;
  delete statics[0];
  CPRayQuery q({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(level->RayTest(q));
  EXPECT_EQ(q.GetHit(), statics[1]);
}

} // namespace
