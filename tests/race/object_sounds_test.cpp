/*
 * Tests for CPObjectSounds, which keeps 3D sounds on moving objects, and for the player car's
 * engine, squeal and nitro sounds. The sounds are rendered through a loopback device so that
 * loudness and stereo balance can be measured. SetUp copies three sample sounds into the temp dir,
 * opens the device at kRate and creates the kernel before the object sounds, since attaching a
 * sound adds the object sounds to the kernel. The listener stands at the origin. TearDown releases
 * the object sounds before the kernel, and the manager before the device it renders to.
 */
#include "RaceFixture.h"

#include "Sound/CNSound.h"
#include "Sound/CNSoundManager.h"
#include "TempDir.h"
#include "core/CPKernel.h"
#include "platform/audio/PAudioDevice.h"
#include "race/CPObjectSounds.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// A loopback device, the sound manager with the sample game's car sounds,
// the kernel and the object sounds; the listener stands at the origin
// looking along +y with z up, as a camera there would.
class ObjectSounds : public RaceFixture {
protected:
  static constexpr int kRate = 44100;

  void SetUp() override {
    RaceFixture::SetUp();
    CPSettings::RestoreDefaults();
    std::filesystem::create_directories(dir.Path() / "Data/Sounds");
    for (const char *name : {"main.wav", "vizg.wav", "nitro.wav"})
      std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Sounds" / name,
                            dir.Path() / "Data/Sounds" / name);
    device = PAudioDevice::OpenLoopback(kRate);
    ASSERT_TRUE(device);
    kernel = std::make_unique<CPKernel>();
    manager = std::make_unique<CNSoundManager>();
    manager->SetDevice(device.get(), "Data\\Sounds\\none.txt");
    manager->SetSoundVolume(1.0f);
    manager->SetListener({}, {}, {0, 1, 0}, {0, 0, 1});
    follow = std::make_unique<CPObjectSounds>();
  }

  void TearDown() override {
    RaceFixture::TearDown();
    follow.reset();
    kernel.reset();
    manager.reset();
    device.reset();
    CPSettings::RestoreDefaults();
  }

  // RMS of the left and right channels over the next `seconds`.
  std::pair<double, double> Listen(double seconds = 0.25) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    device->Render(out.data(), out.size() / 2);
    double l = 0, r = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
      l += out[i] * out[i];
      r += out[i + 1] * out[i + 1];
    }
    return {std::sqrt(2 * l / out.size()), std::sqrt(2 * r / out.size())};
  }

  TempDir dir;
  std::unique_ptr<PAudioDevice> device;
  std::unique_ptr<CPKernel> kernel;
  std::unique_ptr<CNSoundManager> manager;
  std::unique_ptr<CPObjectSounds> follow;
};

TEST_F(ObjectSounds, ASoundFollowsItsMovingObjectUntilTheObjectIsGone) {
  CNSound *sound = manager->LoadSound("main.wav", CNSound::k3D, true);
  ASSERT_NE(sound, nullptr) << log;
  auto object = std::make_unique<CPGameObject>("buoy");
  // Looking along +y with z up, +x is on the left (the world's axes are
  // left-handed, as the camera draws them).
  object->SetPosition(4.0f, 3.0f, 0.0f);
  object->UpdateTransform();
  // Attaching adds the object sounds to the kernel as a task.
  follow->Attach(sound, object.get());
  EXPECT_TRUE(kernel->Contains(follow.get()));
  sound->Play(0, CNSound::kLooping);
  auto [l1, r1] = Listen();
  EXPECT_GT(l1, 1.5 * r1) << "on the left";

  object->SetPosition(-4.0f, 3.0f, 0.0f);
  object->UpdateTransform();
  // A task run copies the object's position to the sound and derives its velocity from the move:
  // (-4 - 4) / 0.1 = -80 along x.
  kernel->RunTasks(0.1f);
  CNSound3DParams p;
  ASSERT_TRUE(sound->Get3DParams(p));
  EXPECT_FLOAT_EQ(p.position.x, -4.0f);
  EXPECT_NEAR(p.velocity.x, -80.0f, 1e-3f) << "8 m in a tenth of a second";
  auto [l2, r2] = Listen();
  EXPECT_GT(r2, 1.5 * l2) << "moved to the right";

  // Further away, quieter.
  object->SetPosition(-40.0f, 30.0f, 0.0f);
  object->UpdateTransform();
  kernel->RunTasks(0.1f);
  auto [l3, r3] = Listen();
  // Ten times the distance (50 units against 5) must at least halve the right channel.
  EXPECT_LT(r3, 0.5 * r2);

  object.reset();
  // The first run after the object is gone stops the sound and drops it; only the next run removes
  // the task from the kernel.
  kernel->RunTasks(0.1f);
  EXPECT_FALSE(sound->IsPlaying()) << "its object is gone";
  EXPECT_EQ(follow->Count(), 0u);
  kernel->RunTasks(0.1f);
  EXPECT_FALSE(kernel->Contains(follow.get())) << "nothing left to move";
}

TEST_F(ObjectSounds, ThePlayersCarSoundsFollowItsSpeedAndNitro) {
  CPGameObject *model = MakeModel("player");
  model->SetPosition(0, 0, 1.5f);
  model->UpdateTransform();
  cars.emplace_back(model);
  // The car created with true is the one given sounds; the enemy added next has none.
  CPCar *player = world->CreateCar(model, true);
  ASSERT_TRUE(world->AddCar(model));
  CPCar *enemy = AddCar(CPVector3(20, 0, 1.5f), 0.0f, "enemy");
  ASSERT_NE(player->GetEngineSound(), nullptr) << log;
  ASSERT_NE(player->GetSquealSound(), nullptr);
  ASSERT_NE(player->GetNitroSound(), nullptr);
  EXPECT_EQ(enemy->GetEngineSound(), nullptr) << "enemies are silent";
  EXPECT_TRUE(follow->IsAttached(player->GetEngineSound()));
  EXPECT_EQ(player->GetEnginePitch(), 1.0f);

  Run(1.0f);
  EXPECT_TRUE(player->GetEngineSound()->IsPlaying());
  EXPECT_LT(std::abs(player->GetEnginePitch() - 0.5f), 0.01f) << "idle";
  EXPECT_FALSE(player->GetSquealSound()->IsPlaying());
  EXPECT_GT(Listen().first, 0.01);

  player->SetControls(1.0f, 0.0f);
  Run(3.0f);
  const float speed = player->GetSpeed();
  ASSERT_GT(speed, 10.0f);
  // Pitch follows speed up to a cap of 3: at a speed of 20 it is 0.5 + 0.05 × 20 = 1.5.
  EXPECT_NEAR(player->GetEnginePitch(), std::min(3.0f, 0.5f + 0.05f * speed), 0.1f);

  world->SetLevelStarted(true);
  player->Nitro(1.0f);
  Run(0.1f);
  EXPECT_TRUE(player->GetNitroSound()->IsPlaying());
  // Turning nitro off stops its sound at once, without a frame in between.
  player->Nitro(0.0f);
  EXPECT_FALSE(player->GetNitroSound()->IsPlaying());

  // A hard brake at speed slides: the tyres squeal.
  player->SetBrake(true);
  Run(0.2f);
  EXPECT_TRUE(player->GetSquealSound()->IsPlaying());

  CNSound *engine = player->GetEngineSound();
  // Releasing frees the engine sound and detaches every sound from the object sounds.
  player->ReleaseSounds();
  EXPECT_FALSE(CPManagedObject::IsLive(engine));
  EXPECT_EQ(follow->Count(), 0u);
}

} // namespace
