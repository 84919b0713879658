/*
 * Checks that the resource manager turns a description file (.rdf) and the mesh file it names into
 * a tree of game objects. Each test writes both files under the fixture's temporary Data folder,
 * then loads through CPResourceManager::LoadObject. The tests read back names, kinds, visuals,
 * boxes and material pointers. Side effects are checked through the fixture's log text, the render
 * store's static mesh count and the animation manager's clip cache. Every object loaded through
 * Load is recorded and deleted when the test ends.
 */
#include "MeshFixtures.h"
#include "RenderFixture.h"

#include "Render/CPAnimatedObject.h"
#include "Render/CPParticleSystem.h"
#include "Render/CPRenderObject.h"
#include "Render/CPResourceManager.h"
#include "Render/CPSprite.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <memory>

using namespace meshfix;

namespace {

// Owns the kernel, the animation manager and the resource manager for one test, and keeps every
// object it loaded so none leaks.
class ResourceTest : public RenderFixture {
protected:
  // Creates Data/Meshes before any test writes into it through Mesh or Rdf.
  ResourceTest() { std::filesystem::create_directories(dir.Path() / "Data/Meshes"); }
  // The destructor body runs before the members are destroyed, so each recorded object is deleted
  // while resources, clips and kernel still exist.
  ~ResourceTest() override {
    for (CPGameObject *o : loaded)
      delete o;
  }

  // Mesh serialises a mesh file with Bytes, while Rdf writes the description text as given; both
  // write into the same Data/Meshes folder that the description's mesh key is resolved against.
  void Mesh(const std::string &name, const CPMeshFile &file) { Write("Data/Meshes/" + name, Bytes(file)); }
  void Rdf(const std::string &name, const std::string &text) { Write("Data/Meshes/" + name, text); }
  // Records only non-null results, so a failed load leaves nothing for the destructor to delete.
  CPGameObject *Load(const std::string &name, int kind = 20) {
    CPGameObject *o = resources.LoadObject(name, kind);
    if (o)
      loaded.push_back(o);
    return o;
  }

  CPKernel kernel;
  CPAnimationManager clips;
  CPResourceManager resources;
  std::vector<CPGameObject *> loaded;
};

// Builds a mesh file with one top-level node per name, passing 2, 4, 6, ... as Node's second
// argument, because x is increased before each push.
CPMeshFile Plain(std::initializer_list<const char *> names) {
  CPMeshFile file;
  float x = 0;
  for (const char *name : names)
    file.nodes.push_back(Node(name, x += 2));
  return file;
}

} // namespace

// With a single top node, that node becomes the root itself, named in lower case ("Hull" becomes
// "hull"), and the section with that name applies to it.
TEST_F(ResourceTest, OneNodeIsTheRootAndCarriesItsSection) {
  CPMeshFile file = Plain({"Hull"});
  CPBoxRecord box;
  // The box record's f[4], f[5] and f[6] come back below as the collision box half sizes 2, 3 and
  // 4.
  box.f[0] = 1, box.f[4] = 2, box.f[5] = 3, box.f[6] = 4;
  file.nodes[0].boxes.push_back(box);
  file.nodes[0].children.push_back(Node("Door"));
  Mesh("boat.msh", file);
  Rdf("boat.rdf", "mesh = Boat.MSH\nvisible = 0\n[hull]\nEffectFile = simple.fx\ntexturefile1 = a.tga\n"
                  "param = Sail\nflametype = 2\n[door]\nvisible = 0\ncollision = 0\n");
  // Set before loading, because the colour is written into the vertices as they are built, as the
  // diffuse check below shows.
  resources.SetDefaultVertexColour(0xFF00FF00);
  CPGameObject *root = Load("boat.rdf");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("hull", root->GetName());
  EXPECT_EQ(CPGameObject::kMesh, root->GetKind());
  EXPECT_EQ("boat.rdf", root->GetModelFileName());
  EXPECT_TRUE(root->IsVisible()) << "a key before the first section does nothing";
  EXPECT_EQ("sail", root->GetParameter());
  EXPECT_EQ(2, root->GetFlameType());
  ASSERT_EQ(1u, root->CollisionBoxes().size());
  EXPECT_EQ(CPVector3(2, 3, 4), root->CollisionBoxes()[0].GetHalf());
  auto *visual = dynamic_cast<CPRenderObject *>(root->GetVisual());
  ASSERT_NE(nullptr, visual);
  EXPECT_EQ(0xFF00FF00u, visual->GetLocalVertices()[0].diffuse);
  EXPECT_TRUE(visual->IsStatic());
  ASSERT_NE(nullptr, visual->GetRenderMaterial());
  EXPECT_EQ(20, visual->GetRenderMaterial()->GetType());
  ASSERT_EQ(1u, root->GetChildCount());
  CPGameObject *door = root->GetChild(0);
  EXPECT_EQ("door", door->GetName());
  EXPECT_FALSE(door->IsVisible());
  EXPECT_FALSE(door->GetCollisionFlag());
  // With no lod keys, the detail list holds one entry: the root itself.
  ASSERT_EQ(1u, root->LodList().size());
  EXPECT_EQ(root, root->LodList()[0].object.Get());
}

// More than one top node gives a group named after the description file, with one child per node.
// Loading the same file again builds new objects but reuses the static meshes already in the
// render store.
TEST_F(ResourceTest, SeveralNodesHangUnderAGroupAndShareTheStoreAcrossLoads) {
  Mesh("three.msh", Plain({"a", "b", "c"}));
  Rdf("three.rdf", "mesh = three.msh\n");
  CPGameObject *first = Load("three.rdf");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("three.rdf", first->GetName());
  EXPECT_EQ(CPGameObject::kGroup, first->GetKind());
  ASSERT_EQ(3u, first->GetChildCount());
  EXPECT_EQ("c", first->GetChild(2)->GetName());
  // Three nodes give three store entries; the second load must leave this count unchanged.
  const std::size_t stored = render->StaticMeshCount();
  EXPECT_EQ(3u, stored);
  CPGameObject *second = Load("three.rdf");
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  EXPECT_EQ(stored, render->StaticMeshCount());
  auto entry = [](CPGameObject *o) { return static_cast<CPRenderObject *>(o->GetVisual())->GetStoreEntry(); };
  // The same node in two loads shares one store entry, while different nodes keep their own
  // entries.
  EXPECT_EQ(entry(first->GetChild(1)), entry(second->GetChild(1)));
  EXPECT_NE(entry(first->GetChild(0)), entry(first->GetChild(1)));
}

// The requested none.rdf does not exist, yet the load returns the crate from wrong.rdf and logs
// the requested name. Once no description is left, the load fails with a "nor its substitute"
// message. A description whose mesh file is missing also fails.
TEST_F(ResourceTest, AMissingDescriptionGivesTheSubstituteOnce) {
  Mesh("crate.msh", Plain({"crate"}));
  Rdf("wrong.rdf", "mesh = crate.msh\n[crate]\ntype = 3\n");
  CPGameObject *stand = Load("none.rdf", 17);
  ASSERT_NE(nullptr, stand);
  EXPECT_EQ("crate", stand->GetName());
  // The material type is 20, even though this call passed 17 and the section says type = 3.
  EXPECT_EQ(20, static_cast<CPRenderObject *>(stand->GetVisual())->GetRenderMaterial()->GetType());
  EXPECT_NE(std::string::npos, log.find("none.rdf"));
  Remove("Data/Meshes/wrong.rdf");
  // Cleared so the next find sees only what the second load logs.
  log.clear();
  EXPECT_EQ(nullptr, Load("none.rdf"));
  EXPECT_NE(std::string::npos, log.find("nor its substitute"));
  Rdf("nomesh.rdf", "mesh = gone.msh\n");
  EXPECT_EQ(nullptr, Load("nomesh.rdf"));
}

// An "x = empty" header gives a mesh-less group named by its value, with one sprite child per
// sprite line. The second to fourth values are the position, and the fifth is the sprite size,
// used as the half size of its box: 0.5 for a and 2 for b. The extra sixth value on b's line does
// not stop that sprite from being added.
TEST_F(ResourceTest, EmptyHeaderHoldsItsSpritesBoxedBySize) {
  Rdf("glow.rdf", "x = empty\nsprite = a, 1, 2, 3, 0.5\nsprite = b, 0, 0, 1, 2, nowhere\n[a]\neffectfile = simple.fx\n");
  CPGameObject *root = Load("glow.rdf");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("empty", root->GetName());
  EXPECT_EQ(CPGameObject::kGroup, root->GetKind());
  ASSERT_EQ(2u, root->GetChildCount());
  for (std::size_t i = 0; i < 2; ++i) {
    CPGameObject *s = root->GetChild(i);
    EXPECT_EQ(CPGameObject::kSprite, s->GetKind());
    EXPECT_NE(nullptr, dynamic_cast<CPSprite *>(s->GetVisual()));
    EXPECT_FALSE(s->GetShadowFlag());
    const float size = i == 0 ? 0.5f : 2.0f;
    EXPECT_EQ(CPVector3(size), s->GetOwnBox().GetHalf());
  }
  EXPECT_EQ(CPVector3(1, 2, 3), root->GetChild(0)->GetPosition());
}

// For the physics format, the node transform's first three values become the root position. The
// shape record fills both the object's own box and one collision box, with the values checked
// below.
TEST_F(ResourceTest, PhysicsNodesArePlacedAndBoxedByTheirShapes) {
  CPMeshFile file;
  file.format = CPMeshFile::kPhysics;
  file.nodes.push_back(Node("body", 0, 4));
  CPMeshNode &body = file.nodes[0];
  body.transform = {1, 2, 3, 0, 0, 0, 1};
  CPShapeRecord shape;
  shape.F(1) = 2, shape.F(2) = 1, shape.F(3) = 4, shape.F(6) = 0.5f, shape.F(10) = 1;
  body.shapes.push_back(shape);
  file.nodes[0].children.push_back(Node("w0"));
  // A rotation of 90 degrees about z, stored as (0, 0, s, c) with s = c = 0.70710678.
  file.nodes[0].children[0].transform = {-1, 0, 0, 0, 0, 0.70710678f, 0.70710678f};
  Mesh("car.p3d", file);
  Rdf("car.rdf", "mesh = car.p3d\n");
  CPGameObject *root = Load("car.rdf");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(CPVector3(1, 2, 3), root->GetPosition());
  EXPECT_EQ(CPVector3(2, 2, 0), root->GetOwnBox().GetHalf());
  EXPECT_EQ(CPVector3(2, 2, 0), root->GetOwnBox().GetCentre());
  ASSERT_EQ(1u, root->CollisionBoxes().size());
  const CPBoundingBox &b = root->CollisionBoxes()[0];
  EXPECT_EQ(CPVector3(1, 2, 0.5f), b.GetHalf());
  EXPECT_FLOAT_EQ(1.0f, cpm::GetTranslation(b.GetTransform()).z);
  // The stored quaternion is turned round: (0, 0, s, c) becomes (0, 0, -s, c).
  const CPQuaternion q = root->GetChild(0)->GetRotation();
  EXPECT_NEAR(-0.70710678f, q.z, 1e-6f);
  EXPECT_NEAR(0.70710678f, q.w, 1e-6f);
}

// The detail list starts with the root at distance 0, then adds one entry per lod line in file
// order. "null" adds an entry with no object at its distance. A file that names itself still
// loads, and the nesting is cut off with a "nested deeper" message.
TEST_F(ResourceTest, LevelsOfDetailFollowTheRootAndEndOnCycles) {
  Mesh("m.msh", Plain({"m"}));
  Rdf("far.rdf", "mesh = m.msh\n");
  Rdf("near.rdf", "mesh = m.msh\nlod = far.rdf, 50\nlod = null, 100\n");
  CPGameObject *root = Load("near.rdf");
  ASSERT_NE(nullptr, root);
  ASSERT_EQ(3u, root->LodList().size());
  EXPECT_EQ(0, root->LodList()[0].distance);
  ASSERT_NE(nullptr, root->LodList()[1].object.Get());
  EXPECT_EQ("far.rdf", root->LodList()[1].object->GetModelFileName());
  EXPECT_EQ(50, root->LodList()[1].distance);
  EXPECT_EQ(nullptr, root->LodList()[2].object.Get());
  EXPECT_EQ(100, root->LodList()[2].distance);

  Rdf("self.rdf", "mesh = m.msh\nlod = self.rdf, 10\n");
  CPGameObject *self = Load("self.rdf");
  ASSERT_NE(nullptr, self);
  EXPECT_NE(std::string::npos, log.find("nested deeper"));
}

// A light with an empty parent name is dropped. The psystem line is used only while g_weather is
// non-zero. linekeypoint adds one key point, and linecolor is read as hex, giving 0xFF112233.
TEST_F(ResourceTest, LightsAndParticleSystemsFindTheirParents) {
  Mesh("lamp.msh", Plain({"pole"}));
  // From the first light line, the test reads back range 12 (also the light box's half size),
  // attenuation1 0.1 and diffuse green 0.5.
  Rdf("lamp.rdf", "mesh = lamp.msh\nlight = l, pole, 0, 0, 0, 4, 1, 0.5, 0.25, 0.1, 12\n"
                  "light = lost, , 0, 0, 0, 4, 1, 1, 1, 0, 5\npsystem = snow2, pole, 0, 0, 9, 0.25, flake\n"
                  "linekeypoint = 1, 2, 3\nlinecolor = ff112233\n");
  // g_weather is read during the load, so it must be set before Load; with 0, the snow system is
  // skipped.
  g_weather = 0;
  CPGameObject *root = Load("lamp.rdf");
  ASSERT_NE(nullptr, root);
  ASSERT_EQ(1u, root->GetChildCount()) << "a light with an empty parent and snow without weather add nothing";
  CPGameObject *light = root->GetChild(0);
  EXPECT_EQ(CPGameObject::kLight, light->GetKind());
  auto *visual = dynamic_cast<CPLight *>(light->GetVisual());
  ASSERT_NE(nullptr, visual);
  EXPECT_FLOAT_EQ(12.0f, visual->Record().range);
  EXPECT_FLOAT_EQ(0.1f, visual->Record().attenuation1);
  EXPECT_FLOAT_EQ(0.5f, visual->Record().diffuse.g);
  EXPECT_EQ(CPVector3(12), light->GetOwnBox().GetHalf());
  EXPECT_EQ(0xFF112233u, root->GetLineColour());
  ASSERT_EQ(1u, root->KeyPoints().size());
  // The second load goes through Load too, so both roots are deleted by the fixture.
  g_weather = 1;
  root = Load("lamp.rdf");
  ASSERT_EQ(2u, root->GetChildCount());
  CPGameObject *snow = root->GetChild(1);
  EXPECT_EQ(CPGameObject::kParticles, snow->GetKind());
  auto *system = dynamic_cast<CPParticleSystem *>(snow->GetVisual());
  ASSERT_NE(nullptr, system);
  EXPECT_FLOAT_EQ(0.25f, system->GetInterval());
  EXPECT_EQ(std::vector<std::string>{"flake"}, system->ParameterNames());
}

// A vertex effect on the node clears its pass flag and keeps its visual dynamic. An effect name
// that is not known is logged and skipped, while the known one before it still applies.
TEST_F(ResourceTest, VertexEffectsClearThePassFlagAndKeepTheNodeDynamic) {
  Mesh("w.msh", Plain({"water"}));
  Rdf("w.rdf", "mesh = w.msh\n[water]\nvertexeffect = movingtex 0.1, 0.2; nosuch 1\n");
  CPGameObject *root = Load("w.rdf");
  ASSERT_NE(nullptr, root);
  EXPECT_FALSE(root->GetPassFlag());
  EXPECT_FALSE(root->GetVisual()->IsStatic());
  EXPECT_NE(std::string::npos, log.find("nosuch"));
}

// A fire material appears only when a texture named like the first texture with "_fire" before the
// extension exists in Data/Textures. The same description is loaded twice, and the second load
// sees the file written in between.
TEST_F(ResourceTest, AFireTextureBesideTheFirstGivesAFireMaterial) {
  Mesh("r.msh", Plain({"rock"}));
  Rdf("r.rdf", "mesh = r.msh\n[rock]\ntexturefile1 = rock.tga\n");
  CPGameObject *plain = Load("r.rdf");
  EXPECT_EQ(nullptr, plain->GetFireMaterial());
  Write("Data/Textures/rock_fire.tga", Tga(1, 1, 0xFFFF0000));
  CPGameObject *burning = Load("r.rdf");
  EXPECT_NE(nullptr, burning->GetFireMaterial());
}

// shadowtextures gives a folder and two suffixes. The node's material changes only when both
// Data/Textures/sh/wall_s.tga and Data/Effects/simple_sh.fx exist. Otherwise the same material
// pointer comes back, which is what the equality checks rely on.
TEST_F(ResourceTest, ShadowTexturesNeedBothFiles) {
  Mesh("s.msh", Plain({"wall"}));
  Rdf("s.rdf", "mesh = s.msh\nshadowtextures = sh, _s.tga, _sh.fx\n[wall]\neffectfile = simple.fx\n");
  auto textures = [&] {
    CPGameObject *o = Load("s.rdf");
    return static_cast<CPRenderObject *>(o->GetVisual())->GetRenderMaterial();
  };
  CPMaterial *without = textures();
  Write("Data/Textures/sh/wall_s.tga", Tga(1, 1, 0xFF000000));
  EXPECT_EQ(without, textures()) << "the effect is missing";
  // Copies the existing simple.fx so the shadow effect has valid content.
  Write("Data/Effects/simple_sh.fx", TempDir::Read(dir.Path() / "Data/Effects/simple.fx"));
  EXPECT_NE(without, textures());
}

namespace {

// Builds an animated file whose root "Pole" has a clip of the given frame count, with vertex 0
// raised by sizeStep per frame. The box over all frames therefore grows with the step. The child
// gets its own clip under the given name, so a name other than "flag" no longer matches the
// description's section.
CPMeshFile AnimatedFile(int frames, float sizeStep, const char *childName = "flag") {
  CPMeshFile file;
  file.format = CPMeshFile::kAnimated;
  CPMeshNode root;
  root.name = "Pole";
  root.clip = Clip(frames, 240, 1);
  for (int f = 0; f < frames; ++f)
    root.clip.frames[static_cast<std::size_t>(f)].vertices[0].z = sizeStep * static_cast<float>(f);
  CPMeshNode child;
  child.name = childName;
  child.clip = Clip(frames, 240, 2);
  root.children.push_back(child);
  file.nodes.push_back(root);
  return file;
}

} // namespace

TEST_F(ResourceTest, AnimHeaderSharesClipsByKeyAndChecksLaterFiles) {
  Mesh("wave.msh", AnimatedFile(10, 1));
  Mesh("still.msh", AnimatedFile(2, 0));
  Mesh("odd.msh", AnimatedFile(3, 0, "banner"));
  Rdf("flag.rdf", "model = anim;wave,wave.msh;still,still.msh;odd,odd.msh;gone,gone.msh\n[flag]\neffectfile = simple.fx\n");
  CPGameObject *root = Load("flag.rdf");
  ASSERT_NE(nullptr, root);
  EXPECT_EQ("pole", root->GetName());
  EXPECT_EQ(CPGameObject::kAnimatedMesh, root->GetKind());
  auto *visual = dynamic_cast<CPAnimatedObject *>(root->GetVisual());
  ASSERT_NE(nullptr, visual);
  ASSERT_NE(nullptr, visual->GetClip("wave"));
  ASSERT_NE(nullptr, visual->GetClip("still"));
  EXPECT_NE(nullptr, visual->GetClip("odd")) << "the root's own clip is added whatever its name";
  EXPECT_EQ(10, visual->GetClip("wave")->GetFrameCount());
  EXPECT_FLOAT_EQ(1.0f, visual->GetClip("wave")->GetLength());
  CPGameObject *flag = root->GetChild(0);
  auto *flagVisual = dynamic_cast<CPAnimatedObject *>(flag->GetVisual());
  ASSERT_NE(nullptr, flagVisual);
  EXPECT_NE(nullptr, flagVisual->GetClip("still"));
  EXPECT_EQ(nullptr, flagVisual->GetClip("odd"));
  EXPECT_NE(std::string::npos, log.find("banner"));
  EXPECT_NE(std::string::npos, log.find("gone.msh"));
  // The clip box spans every frame.
  EXPECT_FLOAT_EQ(4.5f, root->GetOwnBox().GetHalf().z);

  CPGameObject *again = Load("flag.rdf");
  EXPECT_EQ(visual->GetClip("wave"), static_cast<CPAnimatedObject *>(again->GetVisual())->GetClip("wave"));
  EXPECT_EQ(clips.Find("pole&wave.msh"), visual->GetClip("wave"));
}

// The wave clip lasts 1 s over 10 frames. The times 0, 0.35 and 0.95 give frames 0, 3 and 9, and
// 1.25 wraps to frame 2 with one pass done. The second wrap, at 2.15 s with loopLimit 2, stops on
// frame 8 and clears the clip name. Later time keeps frame 8, whose vertex z is 8 × 1.
TEST_F(ResourceTest, AClipPlaysLoopsStopsAndReports) {
  Mesh("wave.msh", AnimatedFile(10, 1));
  Rdf("flag.rdf", "model = anim;wave,wave.msh\n");
  CPGameObject *root = Load("flag.rdf");
  ASSERT_NE(nullptr, root);
  auto *visual = static_cast<CPAnimatedObject *>(root->GetVisual());
  CPAnimationRequest request;
  request.clip = "wave";
  request.loopLimit = 2;
  request.reportFrame = 5;
  StartAnimation(root, request, false);
  std::vector<CPMeshVertex> vertices(64);
  std::vector<std::uint16_t> indices(64);
  // Runs the kernel's tasks for dt, then fills the buffers before reading the frame number.
  auto frameAt = [&](float dt) {
    kernel.RunTasks(dt);
    visual->FillBuffers(vertices.data(), indices.data(), 0);
    return visual->GetCurrentFrameNumber();
  };
  EXPECT_EQ(0, frameAt(0.0f));
  EXPECT_EQ(3, frameAt(0.35f));
  EXPECT_EQ(9, frameAt(0.6f));
  EXPECT_EQ(2, frameAt(0.3f)) << "wrapped once";
  EXPECT_EQ(1, visual->GetPassCount());
  EXPECT_FALSE(visual->IsStopped());
  // Starting the clip that plays changes nothing.
  StartAnimation(root, request, false);
  EXPECT_EQ(1, visual->GetPassCount());
  EXPECT_EQ(9, frameAt(0.7f));
  EXPECT_EQ(8, frameAt(0.2f)) << "the second wrap stops on the next-to-last frame";
  EXPECT_TRUE(visual->IsStopped());
  EXPECT_EQ("", visual->GetCurrentClipName());
  EXPECT_EQ(8, frameAt(0.5f));
  EXPECT_FLOAT_EQ(8.0f, vertices[0].z);
}
