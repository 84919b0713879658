/*
 * Follows particles from types to effects. A CPParticleSystem spawns into the effect its types
 * name at a fixed interval of kernel time. EmissionVelocity keeps velocities inside a cone, and a
 * CPBillboardEffect parses its look, ages its particles and writes quads. The manager loads flame
 * types from a written file and from the sample game's data.
 */
#include "RenderFixture.h"

#include "Render/CPBillboardEffect.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/CPParticleSystem.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <cmath>

namespace {

// Records the requests it is handed.
class RecordingEffect : public CPParticleEffect {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(RecordingEffect); }
  std::string GetTypeName() const override { return "RecordingEffect"; }
  void Spawn(const CPSpawnRequest &request) override { velocities.push_back(request.velocity); }
  void Clear() override { cleared = true; }
  void Update(float) override {}
  std::uint32_t GetParticleCount() const override { return 0; }
  void WriteQuads(CPMeshVertex *, std::uint16_t *, int, const CPVector3 &, const CPVector3 &) const override {}
  CPManagedObject *GetMaterial() const override { return nullptr; }
  std::vector<CPVector3> velocities;
  bool cleared = false;
};

class ParticlesTest : public RenderFixture {
protected:
  CPKernel kernel;
  CPParticleEffectsManager manager;
};

} // namespace

TEST_F(ParticlesTest, EmissionsFollowTheIntervalAndTheConeOfZeroIsExact) {
  auto *effect = new RecordingEffect;
  manager.AddEffect("probe", effect);
  CPParticleType type;
  type.effect = "probe";
  // Direction (0, 3, 0) with speed 2 must give (0, 2, 0): only the direction's heading is kept and
  // speed sets the size.
  type.direction = CPVector3(0, 3, 0);
  type.speed = 2;
  manager.AddType("beam", type);
  CPGameObject owner("owner");
  // The unknown type name yields no emitter.
  CPParticleSystem system(&owner, {"beam", "unknown"});
  ASSERT_EQ(1u, system.Emitters().size());
  system.SetInterval(0.5f);
  system.Start();
  // 1.2 s at an interval of 0.5 s makes two emissions and leaves 0.2 s in the accumulator.
  kernel.RunTasks(1.2f);
  system.Update();
  EXPECT_EQ(2u, effect->velocities.size());
  EXPECT_NEAR(0.2f, system.GetAccumulator(), 1e-5f);
  EXPECT_NEAR(1.2f, system.GetElapsed(), 1e-5f);
  for (const CPVector3 &v : effect->velocities) {
    EXPECT_NEAR(0.0f, v.x, 1e-5f);
    EXPECT_NEAR(2.0f, v.y, 1e-5f);
    EXPECT_NEAR(0.0f, v.z, 1e-5f);
  }
  manager.StopAll();
  EXPECT_TRUE(effect->cleared);
  EXPECT_TRUE(manager.ActiveEffects().empty());
  system.Stop();
}

TEST_F(ParticlesTest, AnEmissionStaysInsideItsCone) {
  for (int azimuth : {0, 90, 200}) {
    // With speed 1, at azimuths 0, 90 and 200 the velocity keeps length 1 and 29 degrees from the
    // x axis.
    CPVector3 v = EmissionVelocity(CPVector3(1, 0, 0), 1, 60, azimuth, 29);
    EXPECT_NEAR(1.0f, glm::length(v), 1e-5f);
    EXPECT_NEAR(std::cos(29 * 0.017453292f), v.x, 1e-5f) << azimuth;
  }
  EXPECT_NEAR(-1.0f, EmissionVelocity(CPVector3(0, 0, -1), 1, 0, 0, 0).z, 1e-6f);
  EXPECT_NEAR(1.0f, EmissionVelocity(CPVector3(0, 0, 1), 1, 1, 45, 0).z, 1e-6f) << "a cone of 1 degree is a line";
}

TEST_F(ParticlesTest, ABillboardEffectSpawnsLivesAndDies) {
  const std::string text = "texture = fire.png\ncount = 5\nlife = 1, 1\nsize = 1, 3\ncolor = ff000000, 00000000\n"
                           "gravity = 0, 0, 2\nbogus = 1\n";
  CPBillboardEffect::Look look;
  CPBillboardEffect::ParseLook(text.data(), text.size(), "fire.par", look);
  EXPECT_NE(std::string::npos, log.find("fire.par line 7"));
  EXPECT_EQ(5, look.count);
  CPBillboardEffect effect("fire", look);
  CPSpawnRequest request;
  request.position = CPVector3(1, 2, 3);
  effect.Spawn(request);
  ASSERT_EQ(5u, effect.GetParticleCount());
  effect.Update(0.5f);
  EXPECT_EQ(5u, effect.GetParticleCount());
  EXPECT_NEAR(3.5f, effect.Particles()[0].position.z, 1e-4f);
  std::vector<CPMeshVertex> v(20);
  std::vector<std::uint16_t> ix(30);
  // Five particles need 20 vertices and 30 indices numbered from base 100, so the last index is
  // 100 + 19 = 119.
  effect.WriteQuads(v.data(), ix.data(), 100, CPVector3(1, 0, 0), CPVector3(0, 0, 1));
  EXPECT_EQ(100, ix[0]);
  EXPECT_EQ(119, ix[29]);
  const CPVector3 centre = (CPVector3(v[0].x, v[0].y, v[0].z) + CPVector3(v[2].x, v[2].y, v[2].z)) * 0.5f;
  EXPECT_NEAR(effect.Particles()[0].position.z, centre.z, 1e-4f);
  // Half way through life: edge 2, so the diagonal is 2·√2.
  EXPECT_NEAR(2.0f * std::sqrt(2.0f), glm::distance(CPVector3(v[0].x, v[0].y, v[0].z), CPVector3(v[2].x, v[2].y, v[2].z)),
              1e-3f);
  // Half way through life the alpha is half way from ff to 00, i.e. 0x80.
  EXPECT_EQ(0x80000000u, v[0].diffuse & 0xFF000000u);
  effect.Update(0.6f);
  // At 1.1 s every particle has outlived its 1 s life.
  EXPECT_EQ(0u, effect.GetParticleCount());
}

TEST_F(ParticlesTest, FlamesComeFromTheTypesFile) {
  // "flame = 0.2, fire" defines flame 0 with interval 0.2 emitting type fire, which the [fire]
  // section describes; flame index 1 does not exist.
  Write("Data/Effects/particles.txt", "flame = 0.2, fire\n[fire]\neffect = fire\ndirection = 0, 0, 1\nspeed = 1\n");
  ASSERT_TRUE(manager.LoadTypes());
  ASSERT_EQ(1u, manager.FlameCount());
  CPGameObject owner("barrel");
  owner.SetFlameType(0);
  std::unique_ptr<CPParticleSystem> flame(manager.CreateFlame(0, &owner));
  ASSERT_NE(nullptr, flame);
  EXPECT_FLOAT_EQ(0.2f, flame->GetInterval());
  EXPECT_EQ(1u, flame->Emitters().size());
  EXPECT_EQ(nullptr, manager.CreateFlame(1, &owner));
}

// Every effect the game names has a look file that reads cleanly, and every
// sample type goes to an effect that exists.
TEST_F(ParticlesTest, TheSampleGameDefinesEveryNamedEffect) {
  // No types file is written here, so the sample game's data must give three flames and produce no
  // log text.
  ASSERT_TRUE(manager.LoadTypes());
  EXPECT_EQ(3u, manager.FlameCount());
  for (const char *name :
       {"firethrower", "slam", "iskra", "snow", "snow2", "snow3", "fire", "smoke", "explosion"}) {
    const CPParticleType *type = manager.FindType(name);
    ASSERT_NE(nullptr, type) << name;
    EXPECT_NE(nullptr, manager.FindEffect(type->effect)) << name;
  }
  EXPECT_EQ("", log);
}
