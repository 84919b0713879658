/*
 * Integration tests that load the weapons level over a real physics world with a flat ground and
 * drive it frame by frame. They cover the boost pad's nitro refill and its rate-limited sound,
 * pushers bouncing the player out, and the sample game's pick-up script handing out bonuses. They
 * also cover the rolling camera director and the respawn of overturned racers. Before any level
 * loads, LevelWorld registers the script functions, adds the ground and copies the sample pick-up
 * models into the temp dir. It also installs the object loader through which the level gets its
 * models. LoadOpen joins the open-ground objects with the weapons level's paths, and the
 * destructor clears the global bonus list and the static loader.
 */
#include "RaceFixture.h"
#include "WeaponsFixture.h"

#include "Render/CPResourceManager.h"
#include "core/CPSettings.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCarFunctions.h"
#include "race/CPGameObjectFunctions.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceFunctions.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

// The weapons' level with a physics world under it: a flat ground whose top
// is z = 0, every car a rigid body on four wheels. The player starts at the
// origin facing -y with nothing in its way; the enemies wait 30 to each side.
// The paths are the weapons' level's.
// The models of the sample game's pick-ups load from its files.
class LevelWorld : public WeaponsFixture {
public:
  // An open level: the player at the origin, enemies 30 to either side and start posts at x = ±6.
  static constexpr const char *kOpen = R"(
[level]
header = 0, 0, 40, 0
[objects]
player = 0, 0, 0
enemy1 = 30, 0, 0
enemy2 = -30, 0, 0
stolb_start_left = -6, 0, 0
stolb_start_right = 6, 0, 0
)";
  LevelWorld() {
    // The functions are registered before any Load, so the level and object scripts can call them
    // while loading.
    RegisterCarFunctions();
    RegisterRaceFunctions();
    RegisterGameObjectFunctions();
    world->AddStatic(ground.get());
    std::filesystem::create_directories(dir.Path() / "Data/Meshes");
    for (const char *file : kSampleModels)
      std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Meshes" / file,
                            dir.Path() / "Data/Meshes" / file);
    // Sample files go to the resource manager. The boost-pad arrow gets a box of 3 on each axis.
    // Every other name becomes a car model with a 1 by 2 by 0.75 box.
    CPRacer::SetObjectLoader([this](const std::string &name, int kind) -> CPGameObject * {
      for (const char *file : kSampleModels)
        if (name == file)
          return resources.LoadObject(name, kind);
      if (name == "arrow_blue.rdf") {
        auto *pad = new CPGameObject(name);
        pad->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(3.0f, 3.0f, 3.0f)));
        return pad;
      }
      CPGameObject *car = RaceFixture::MakeModel(name);
      car->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(1.0f, 2.0f, 0.75f)));
      return car;
    });
  }
  ~LevelWorld() override {
    // The pool and the level go first; then come the global bonus list and the static loader, and
    // the ground before the world it was added to.
    pool.reset();
    delete CPLevel::Instance();
    BonusList().clear();
    CPRacer::SetObjectLoader(nullptr);
    ground.reset();
    world.reset();
  }

  void LoadOpen(const std::string &objects = "",
                const std::vector<std::pair<std::string, std::string>> &objectScripts = {}) {
    const std::string weapons = kLevel;
    // The extra object lines follow kOpen's [objects] entries, and everything from the weapons
    // level's first "[path" section on is appended after them. This only works if kLevel contains
    // "[path"; otherwise substr throws std::out_of_range.
    source = std::string(kOpen) + objects + weapons.substr(weapons.find("[path"));
    Load({}, "", source.c_str(), objectScripts);
  }

  // Only for objects whose physics data is a CPPhysicData.
  static PRigidBody *Body(CPGameObject *o) { return dynamic_cast<CPPhysicData *>(o->GetPhysicData())->GetRigidBody(); }
  static CPCar *CarOf(CPGameObject *o) { return dynamic_cast<CPCar *>(o->GetCar()); }

  static constexpr const char *kSampleModels[] = {"pickup_axel.rdf", "pickup_plus.rdf", "bonus_remont.rdf",
                                                  "bonus.p3d", "bonus_remont.p3d"};
  std::unique_ptr<CPPhysicWorld> world = std::make_unique<CPPhysicWorld>();
  std::unique_ptr<CPGameObject> ground = RaceFixture::MakeGround();
  CPResourceManager resources;
  std::string source;
};

TEST_F(LevelWorld, ABoostPadSoundsOnlyWhenItFillsAnEmptierTankAndRestsTwoSeconds) {
  std::filesystem::create_directories(dir.Path() / "Data/Sounds");
  std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Sounds/fast.wav",
                        dir.Path() / "Data/Sounds/fast.wav");
  // Maps the special sound name fast to fast.wav as a 2D sound.
  Write("Data/Sounds/special.txt", "fast = fast.wav,2d\n");
  std::unique_ptr<PAudioDevice> device = PAudioDevice::OpenLoopback();
  ASSERT_TRUE(device);
  sounds.SetDevice(device.get(), "Data\\Sounds\\special.txt");
  sounds.SetSoundVolume(1.0f);
  CNSound *fast = sounds.GetSpecialSound("fast");
  ASSERT_NE(fast, nullptr) << log;
  LoadOpen("arrow_blue = 0, 0, 0\n");
  ASSERT_EQ(level->arrows.size(), 1u);
  CPCar *car = CarOf(player);
  ASSERT_NE(car, nullptr);

  // RMS over both interleaved channels of the next 4410 rendered frames.
  auto loudness = [&] {
    std::vector<float> out(4410 * 2);
    device->Render(out.data(), 4410);
    double sum = 0.0;
    for (float v : out)
      sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(out.size()));
  };

  struct Step {
    float nitro, dt;
    bool sounds;
  };
  // A full tank is topped up in silence; the first refill sounds; within the
  // next two seconds refills are silent, after them the pad sounds again.
  const Step steps[] = {{100.0f, 0.1f, false}, {40.0f, 0.1f, true}, {40.0f, 1.0f, false},
                        {40.0f, 0.5f, false},  {40.0f, 0.6f, true}};
  for (const Step &s : steps) {
    // The sound is stopped before each step, so IsPlaying reflects only what that step started.
    fast->Stop();
    car->nitro = s.nitro;
    level->UpdateRace(s.dt);
    EXPECT_FLOAT_EQ(car->nitro, 100.0f);
    EXPECT_EQ(fast->IsPlaying(), s.sounds) << "nitro " << s.nitro << " after " << s.dt;
  }
  EXPECT_GT(loudness(), 0.01) << "the refill is heard";
  // The racers on the pad are filled, silently.
  CarOf(aside)->nitro = 10.0f;
  aside->SetPosition(player->GetPosition());
  aside->UpdateTransform();
  fast->Stop();
  car->nitro = 100.0f;
  level->UpdateRace(3.0f);
  EXPECT_FLOAT_EQ(CarOf(aside)->nitro, 100.0f);
  EXPECT_FALSE(fast->IsPlaying());
}

TEST_F(LevelWorld, PushersBounceCarsOutAndStayListed) {
  LoadOpen();
  struct Case {
    const char *what;
    CPVector3 offset; // of the pusher's centre from the player's
    CPVector3 away;
  };
  // 1/√2, so the sphera case's away direction has unit length.
  const float r = 0.70710678f;
  const Case cases[] = {
      {"sphera", CPVector3(1, 1, 0), CPVector3(-r, -r, 0)},  // round: straight away from its centre
      {"wall", CPVector3(0.4f, 0, 0), CPVector3(-1, 0, 0)},  // long along y: out through its side
      {"light", CPVector3(0, 0.5f, 0), CPVector3(0, -1, 0)}, // out across the shallower overlap
      {"v_bii", CPVector3(-0.3f, 0, 0), CPVector3(1, 0, 0)}, // the child's box counts
  };
  std::vector<std::unique_ptr<CPGameObject>> objects;
  for (const Case &c : cases) {
    const std::string what = c.what;
    // Offsets are taken from the player's box centre, not its position.
    const CPVector3 at = player->GetBoundingBox().centre + c.offset;
    // In the sphera case the parent is named bumper and only its child is named sphera; IsPusher
    // must still accept it.
    auto pusher = std::make_unique<CPGameObject>(what == "sphera" ? "bumper" : what);
    if (what == "wall") {
      pusher->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f, 10.0f, 1.0f)));
    } else {
      pusher->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f)));
    }
    if (what == "sphera")
      pusher->AddChild(new CPGameObject("sphera"));
    if (what == "v_bii") {
      pusher->SetModelFileName("Data\\Meshes\\empty.rdf");
      auto *child = new CPGameObject("v_bii");
      child->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f)));
      pusher->AddChild(child);
    }
    pusher->SetPosition(at);
    pusher->UpdateTransform();
    ASSERT_TRUE(IsPusher(*pusher)) << c.what;
    ASSERT_EQ(BonusKind(*pusher), CPBonusKind::None) << c.what;

    // Only this pusher is in the bonus list, so the velocity after the frame comes from this
    // pusher alone.
    BonusList().clear();
    AddBonus(pusher.get(), 1);
    Body(player)->SetVelocity(CPVector3(0.0f));
    Body(player)->SetAngularVelocity(CPVector3(0.0f));
    Frames(1);
    const CPVector3 v = Body(player)->GetVelocity();
    // A car at rest leaves at 8 along the away direction, with nothing sideways.
    EXPECT_NEAR(glm::dot(v, c.away), 8.0f, 0.05f) << c.what;
    EXPECT_NEAR(glm::length(v - glm::dot(v, c.away) * c.away), 0.0f, 0.05f) << c.what;
    EXPECT_EQ(BonusList().size(), 1u) << c.what << " stays";
    // A car already leaving faster is left as it is.
    Body(player)->SetVelocity(c.away * 12.0f);
    Frames(1);
    EXPECT_NEAR(glm::dot(Body(player)->GetVelocity(), c.away), 12.0f, 0.05f) << c.what;
    // Each pusher is kept alive until the test ends, not destroyed at the end of its iteration.
    objects.push_back(std::move(pusher));
  }
  EXPECT_EQ(Got("main"), "") << "a pusher is no pick-up";
  EXPECT_EQ(Got("game_interface"), "");
}

TEST_F(LevelWorld, TheSamplePickupsRegisterThemselvesAndARacerDrivingThroughTakesThem) {
  std::ifstream in(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Scripts/pickup.lua");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(script.empty());
  LoadOpen("pickup_axel1 = 0, -8, 0\nbonus_remont1 = 0, -16, 0\npickup_plus1 = 20, 20, 0\n", {{"pickup", script}});
  ASSERT_EQ(Lua("return GetBonusesCount()"), "3") << log;
  std::map<std::string, CPGameObject *> pickups;
  // Keyed by model file name; three distinct names are expected.
  for (CPGameObject *o : level->Objects())
    pickups[o->GetModelFileName()] = o;
  ASSERT_EQ(pickups.size(), 3u);

  // Along -y on the ground (the car's box centre 1 above it), through the
  // speed-up and the repair.
  player->damage = 30.0f;
  data->maxAbilityCount = 3;
  // 81 steps of 0.25 from y = 0 to -20 pass the pick-ups at -8 and -16, and Pass runs after each
  // frame.
  for (float y = 0.0f; y >= -20.0f; y -= 0.25f) {
    player->SetPosition(0.0f, y, 1.0f);
    player->UpdateTransform();
    Frames(1);
    Pass();
  }
  ASSERT_FALSE(Script("pickup")->HasFailed()) << Script("pickup")->GetLastError();
  EXPECT_EQ(Got("main"), "update_bonus_list(axel)update_bonus_list(repair)");
  EXPECT_EQ(Got("game_interface"), "show_message(uskorenie!)show_message(remont!)");
  EXPECT_TRUE(player->boost);
  EXPECT_FLOAT_EQ(player->damage, 10.0f);
  EXPECT_EQ(Lua("return GetBonusesCount()"), "1");
  EXPECT_FALSE(pickups["pickup_axel.rdf"]->IsVisible()) << "taken pick-ups are hidden";
  EXPECT_FALSE(pickups["bonus_remont.rdf"]->IsVisible());
  EXPECT_TRUE(pickups["pickup_plus.rdf"]->IsVisible());
  // The one left is an ability plus an enemy can take.
  ahead->SetPosition(20.0f, 20.0f, 1.0f);
  ahead->UpdateTransform();
  Frames(1);
  Pass();
  EXPECT_EQ(ahead->abilityCount, 1);
  EXPECT_EQ(Got("main"), "update_bonus_list(axel)update_bonus_list(repair)update_bonus_list(plus)");
  EXPECT_FALSE(pickups["pickup_plus.rdf"]->IsVisible());
}

TEST_F(LevelWorld, TheRollingDirectorChangesViewOrModeEveryOneAndAHalfSeconds) {
  g_rolling = 1;
  // A fixed seed makes the director's random choices, and so the sets checked at the end,
  // repeatable.
  std::srand(11);
  LoadOpen();
  ASSERT_EQ(level->RacerIndex(player), static_cast<int>(level->Racers().size()) - 1) << "driven as a racer";
  CPCamera *camera = level->camera.Get();
  ASSERT_NE(camera, nullptr);

  struct State {
    int mode, view;
    float pitch, sign;
  };
  auto now = [&] { return State{level->cameraMode, level->directorView, level->roamPitch, level->viewSign}; };
  const float chasePitch = camera->pitch;
  State before = now();
  std::set<int> modes, views;
  std::set<float> pitches;
  int modeTicks = 0, viewTicks = 0;
  // 1.5 s is twelve frames of 0.125 s: the director acts on every 13th.
  for (int frame = 1; frame <= 13 * 200; ++frame) {
    // The player moves 0.5 along -y every frame, so the camera has to follow a changing position.
    player->SetPosition(player->GetPosition() + CPVector3(0.0f, -0.5f, 0.0f));
    player->UpdateTransform();
    level->UpdateRace(0.125f);
    const State after = now();
    const bool modeChanged = after.mode != before.mode;
    const bool viewChanged = after.view != before.view;
    if (frame % 13 != 0) {
      EXPECT_FALSE(modeChanged || viewChanged || after.pitch != before.pitch) << "frame " << frame;
    } else {
      // A tick changes the mode or the view, never both at once.
      EXPECT_FALSE(modeChanged && viewChanged) << "one change a tick, frame " << frame;
      // A new view may bring a new roam pitch, and its sign is always ±1; without a view change
      // the pitch must stay as it was.
      if (viewChanged) {
        ++viewTicks;
        pitches.insert(after.pitch);
        EXPECT_TRUE(after.sign == 1.0f || after.sign == -1.0f);
      } else {
        EXPECT_EQ(after.pitch, before.pitch) << "frame " << frame;
      }
      modeTicks += modeChanged;
    }
    modes.insert(after.mode);
    views.insert(after.view);
    // The camera keeps to the player, whichever view it takes, from above:
    // a roaming view circles it, a chase mode follows it.
    EXPECT_EQ(camera->position, player->GetPosition()) << "frame " << frame;
    const CPVector3 eye = camera->GetMainCamera()->GetEye();
    EXPECT_GT(eye.z, player->GetPosition().z + 0.5f) << "frame " << frame;
    if (level->roaming) {
      EXPECT_FALSE(modeChanged) << "frame " << frame;
      // A roaming eye looks at the player from about twice the camera distance.
      EXPECT_LT(glm::length(camera->GetMainCamera()->GetTarget() - player->GetPosition()), 1.0f);
      EXPECT_NEAR(glm::length(eye - camera->GetMainCamera()->GetTarget()), 2.0f * camera->distance, 0.5f);
    }
    // The director's pitch lives in roamPitch; the chase camera's own pitch is never touched.
    EXPECT_EQ(camera->pitch, chasePitch) << "the chase keeps its own angle";
    before = after;
  }
  EXPECT_EQ(modes, (std::set<int>{0, 1}));
  EXPECT_EQ(views, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(pitches, (std::set<float>{-1.5707964f, -0.2617994f}));
  EXPECT_GT(modeTicks, 0);
  EXPECT_GT(viewTicks, 0);
}

TEST_F(LevelWorld, WithoutRollingTheCameraIsLeftToThePlayer) {
  std::srand(11);
  LoadOpen();
  CPCamera *camera = level->camera.Get();
  const float pitch = camera->pitch;
  // 130 frames cover ten director periods without g_rolling being set here, and mode, view and
  // pitch stay at their start values.
  for (int frame = 0; frame < 13 * 10; ++frame)
    level->UpdateRace(0.125f);
  EXPECT_EQ(level->cameraMode, 0);
  EXPECT_EQ(level->directorView, 0);
  EXPECT_EQ(camera->pitch, pitch);
}

TEST_F(LevelWorld, AnOverturnedRacerIsRespawnedOnThePathAndAWreckStaysDown) {
  LoadOpen();
  // Started and run for 60 passes; Clear drops the script output up to here.
  ASSERT_EQ(Lua("StartLevel()"), "nil");
  for (int i = 0; i < 60; ++i)
    Pass();
  Clear();

  // Overturned beside the path: the level's frame sets it upright 2 above
  // the path's nearest node, turned along the path.
  PRigidBody *body = Body(player);
  // A half turn about y puts the car on its roof; both the object and its body are flipped.
  const CPQuaternion overturned = cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.14159265f);
  player->SetPosition(3.0f, -10.0f, 1.0f);
  player->SetRotation(overturned);
  player->UpdateTransform();
  body->SetPosition(CPVector3(3.0f, -10.0f, 1.0f));
  body->SetRotation(overturned);
  Pass();
  const CPPathNode *node = level->GetCentrePath()->Nearest(CPVector3(3.0f, -10.0f, 1.0f), 20.0f);
  ASSERT_NE(node, nullptr);
  const CPVector3 at = player->GetPosition();
  EXPECT_GT((player->GetRotation() * CPVector3(0, 0, 1)).z, 0.99f);
  // The car's forward axis is its local -y, compared against the path's angle at the nearest node.
  const CPVector3 forward = player->GetRotation() * CPVector3(0, -1, 0);
  const float angle = CPSpline::Angle(*node);
  EXPECT_NEAR(forward.x, std::cos(angle), 0.01f) << "along the path";
  EXPECT_NEAR(forward.y, std::sin(angle), 0.01f);
  EXPECT_NEAR(glm::length(CPVector2(at) - CPVector2(node->centre)), 0.0f, 0.3f) << "on the path";
  EXPECT_NEAR(at.z, node->centre.z + 2.0f, 0.3f);
  EXPECT_GT(CarOf(player)->GetRespawnTimer(), 0.0f);
  // A forced respawn turns the chase camera with the car.
  for (int i = 0; i < 70; ++i)
    Pass();
  // Heading and changed are set to known values, so the check can see that Spawn overwrote them.
  level->camera->heading = 1.0f;
  level->camera->changed = false;
  Expose("me", player);
  Lua("Spawn(me)");
  const float turned = level->camera->heading - CPCamera::CarHeading(player->GetRotation());
  // The heading must match the car's heading up to whole turns of 2π.
  EXPECT_NEAR(std::remainder(turned, 6.2831853f), 0.0f, 1e-4f);
  EXPECT_TRUE(level->camera->changed);

  // Destroyed and locked: the race is lost at once, the defeat follows three
  // seconds later, and the wreck lying on its roof is not put back.
  for (int i = 0; i < 70; ++i)
    Pass();
  // A destroyed, locked player lying on its roof: the loss message must come without a respawn,
  // and defeat() only after a further 180 passes.
  player->damage = 100.0f;
  Lua("LockPlayer(true)");
  body->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.14159265f));
  for (int i = 0; i < 60; ++i)
    Pass();
  EXPECT_NE(Got("game_interface").find("show_message(proigrish!)"), std::string::npos);
  EXPECT_EQ(Got("main"), "");
  EXPECT_LT((player->GetRotation() * CPVector3(0, 0, 1)).z, 0.0f) << "a wreck is not respawned";
  for (int i = 0; i < 60 * 3; ++i)
    Pass();
  EXPECT_EQ(Got("main"), "defeat()");
}

} // namespace
