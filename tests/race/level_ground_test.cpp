/*
 * Loads one small level through the race fixture, with a stub object loader that records the
 * resource kind asked for each model name. Car models become fixture cars with a quad body,
 * "crate.rdf" and "ground.rdf" become single quads, and everything else an empty object. The tests
 * follow the level mesh from load through StartLevel to StopLevel, check the generated terrain
 * plane and its effect on physics ground height, the messages for missing ground assets, filling
 * of the static vertex layer under g_static, and how player and enemy cars are built.
 */
#include "LevelWriter.h"
#include "RaceFixture.h"

#include "Render/CPRenderObject.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRender.h"
#include "Render/PRenderWorld.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The player far out on the level's own ground, an enemy on the fixture's
// slab (top at 0, 400 across) about the origin, and one crate.
const char *kLevel = R"(
[level]
header = 0, 0, 40, 0
[objects]
player = 1000, 1000, 0, 0, 0, -0.7071068, 0.7071068
enemy1 = 0, 0, 0
crate1 = 20, 20, 0
stolb_start_left = -6, 0, 0
stolb_start_right = 6, 0, 0
[path c_path]
closed = 1
point = 0, 0, 0
point = 50, 0, 0
point = 50, 50, 0
[path left]
closed = 1
point = 2, 2, 0
point = 48, 2, 0
point = 48, 48, 0
[path right]
closed = 1
point = -2, -2, 0
point = 52, -2, 0
point = 52, 52, 0
)";

// Normal +z, opaque white diffuse, and zero texture coordinates.
CPMeshVertex Vertex(float x, float y, float z) { return {x, y, z, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0, 0, 0}; }

// A mesh object of one quad, as the resource manager gives a plain node.
CPGameObject *QuadMesh(const std::string &name, CPGameObject *into = nullptr) {
  // A car passes the fixture's model in, so the quad is attached to that object instead of a new
  // one.
  CPGameObject *object = into ? into : new CPGameObject(name);
  object->SetKind(CPGameObject::kMesh);
  auto *visual = new CPRenderObject(object);
  visual->SetMesh({Vertex(-1, -1, 0), Vertex(1, -1, 0), Vertex(1, 1, 0), Vertex(-1, 1, 0)}, {0, 1, 2, 0, 2, 3});
  object->SetVisual(visual);
  return object;
}

// Cars are the fixture's rigid cars with a body mesh; the crate and the level
// mesh are quads; everything else an empty object. The kind of every load is
// kept.
class LevelGround : public RaceFixture {
protected:
  void SetUp() override {
    RaceFixture::SetUp();
    CPSettings::RestoreDefaults();
    CPRacer::SetObjectLoader([this](const std::string &name, int kind) -> CPGameObject * {
      // The last kind asked for each name is kept, for the tests to check.
      kinds[name] = kind;
      if (name == "zil_130_.rdf" || name.find("_enemy.rdf") != std::string::npos) {
        CPGameObject *car = MakeModel(name);
        car->SetKind(CPGameObject::kMesh);
        return QuadMesh(name, car);
      }
      if (name == "crate.rdf" || name == "ground.rdf")
        return QuadMesh(name);
      return new CPGameObject(name);
    });
    WriteLevelSource("ground", kLevel);
  }
  void TearDown() override {
    // Deleting the instance gives each test a fresh level and releases what it loaded.
    delete CPLevel::Instance();
    CPRacer::SetObjectLoader(nullptr);
    CPSettings::RestoreDefaults();
    RaceFixture::TearDown();
  }

  CPLevel &Load() {
    // Reuses a live instance, so a second Load in one test reloads into the same level.
    level = CPLevel::Instance() ? CPLevel::Instance() : new CPLevel;
    EXPECT_TRUE(level->LoadLevel("ground", false, false)) << log;
    return *level;
  }

  static bool InScene(const CPLevel &level, const CPGameObject *object) {
    const std::vector<CPGameObject *> scene = level.SceneObjects();
    return std::find(scene.begin(), scene.end(), object) != scene.end();
  }

  TempDir dir;
  std::map<std::string, int> kinds;
  CPLevel *level = nullptr;
};

TEST_F(LevelGround, TheLevelMeshIsInTheSceneFromStartToStop) {
  // With the plane off, only the level mesh is tested here.
  g_plane = 0.0f;
  CPLevel &level = Load();
  EXPECT_EQ(kinds.at("ground.rdf"), CPLevel::kLevelMeshResourceKind);
  CPGameObject *mesh = level.GetLevelMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetName(), "ground.rdf");
  EXPECT_FALSE(InScene(level, mesh));
  level.StartLevel();
  EXPECT_TRUE(InScene(level, mesh));
  EXPECT_TRUE(mesh->IsActive());
  level.StopLevel();
  EXPECT_TRUE(level.SceneObjects().empty());
  EXPECT_EQ(level.GetLevelMesh(), nullptr);
  // StopLevel releases the mesh object, not just removes it from the scene.
  EXPECT_FALSE(CPManagedObject::IsLive(mesh));
}

TEST_F(LevelGround, ThePlaneIsOneQuadOverTheLevelAndTheGroundOfThePhysics) {
  CPLevel &level = Load();
  EXPECT_EQ(kinds.at("land.rdf"), CPLevel::kTerrainResourceKind);
  CPGameObject *terrain = level.GetTerrain();
  ASSERT_NE(terrain, nullptr);
  EXPECT_TRUE(terrain->IsVisible());
  EXPECT_TRUE(terrain->GetPassFlag());
  EXPECT_TRUE(InScene(level, terrain));
  auto *visual = dynamic_cast<CPRenderObject *>(terrain->GetVisual());
  ASSERT_NE(visual, nullptr);
  struct Expected {
    float x, y, u0, v0, u1, v1;
  } expected[] = {{-1500, -1500, 0, 0, 0, 0},
                  {1500, -1500, 1, 0, 600, 0},
                  {1500, 1500, 1, 1, 600, 600},
                  {-1500, 1500, 0, 1, 0, 600}};
  const std::vector<CPMeshVertex> &v = visual->GetLocalVertices();
  ASSERT_EQ(v.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, expected[i].x);
    EXPECT_EQ(v[i].y, expected[i].y);
    EXPECT_EQ(v[i].z, -0.6f);
    EXPECT_EQ(v[i].nz, 1.0f);
    EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(v[i].u0, expected[i].u0);
    EXPECT_FLOAT_EQ(v[i].v0, expected[i].v0);
    EXPECT_FLOAT_EQ(v[i].u1, expected[i].u1);
    EXPECT_FLOAT_EQ(v[i].v1, expected[i].v1);
  }
  EXPECT_EQ(visual->GetIndexList(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));

  // The player, far off the fixture's slab, settles on the plane 0.6 lower
  // than the enemy on the slab.
  EXPECT_NEAR(world->GroundHeight(1000, 1000, 99.0f), -0.6f, 1e-4f);
  Run(4.0f);
  CPRacer *player = level.GetPlayer();
  CPRacer *enemy = level.Racers().at(0);
  // The player rests on the plane and the enemy on the slab at 0, so after 4 seconds their heights
  // differ by the 0.6 drop.
  EXPECT_NEAR(enemy->GetPosition().z - player->GetPosition().z, 0.6f, 0.02f);
  EXPECT_LT(player->GetPosition().z, 1.5f);
}

TEST_F(LevelGround, TheGroundNamesTheTexturesAndEffectItLacks) {
  // Only color.dds exists, so it must not be reported while the other ground files are.
  TempDir::Write(dir.Path() / "Data" / "Textures" / "ground" / "color.dds", "DDS ");
  Load();
  EXPECT_EQ(log.find("color.dds"), std::string::npos) << log;
  EXPECT_NE(log.find("ground: the ground's Data\\Textures\\ground\\detail1.dds is missing"), std::string::npos)
      << log;
  EXPECT_NE(log.find("ground: the ground's Data\\Effects\\terrain2.fx is missing"), std::string::npos) << log;
}

TEST_F(LevelGround, WithoutThePlaneThereIsNoTerrain) {
  g_plane = 0.0f;
  CPLevel &level = Load();
  EXPECT_EQ(level.GetTerrain(), nullptr);
  EXPECT_EQ(kinds.count("land.rdf"), 0u);
  // Without the plane the probe finds no ground and returns the height it was given.
  EXPECT_EQ(world->GroundHeight(1000, 1000, 99.0f), 99.0f);
}

TEST_F(LevelGround, TheStaticLayerIsFilledWithTheTreeOnlyWithTheSetting) {
  PGfxNullDevice device(64, 64);
  PRender render;
  render.SetDevice(&device);
  PIVertexBuffer layer(&device, 2, 64, 96);
  render.SetStaticLayer(&layer);
  PRenderWorld sceneRenderer(render);

  g_static = 0;
  Load();
  // A draw pair of -1 means the layer was never filled.
  EXPECT_EQ(layer.GetDrawPair(), -1);

  g_static = 1;
  Load();
  // Filling must unlock the layer when done.
  EXPECT_FALSE(layer.IsLocked());
  ASSERT_EQ(layer.GetDrawPair(), 0);
  // The crate, the one static object of the tree.
  ASSERT_EQ(layer.GetRanges(0).size(), 1u);
  EXPECT_EQ(layer.GetWrittenVertices(), 4);
  EXPECT_EQ(layer.GetWrittenIndices(), 6);
  // Detached before the local layer and device go out of scope.
  render.SetStaticLayer(nullptr);
}

TEST_F(LevelGround, ThePlayersCarIsBuiltAsThePlayersAndCarsDent) {
  CPLevel &level = Load();
  auto *playerCar = dynamic_cast<CPCar *>(level.GetPlayer()->GetCar());
  auto *enemyCar = dynamic_cast<CPCar *>(level.Racers().at(0)->GetCar());
  ASSERT_NE(playerCar, nullptr);
  ASSERT_NE(enemyCar, nullptr);
  EXPECT_TRUE(playerCar->IsPlayer());
  EXPECT_FALSE(enemyCar->IsPlayer());
  // Player and enemy alike get a visual that can dent and is kept out of the static layer.
  for (CPRacer *racer : {level.GetPlayer(), level.Racers().at(0)}) {
    auto *visual = dynamic_cast<CPRenderObject *>(racer->GetVisual());
    ASSERT_NE(visual, nullptr);
    EXPECT_FALSE(visual->IsStatic());
    EXPECT_TRUE(visual->IsDeformable());
  }
}

} // namespace
