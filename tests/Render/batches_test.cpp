/*
 * Gtest cases for how the renderer groups visible visuals into per-material blocks and draws them.
 * CPRenderList walks a scene tree with AddTree and makes one CPIVBlock per material, each keeping
 * running vertex and index totals. RenderFrame then turns each block into indexed draw calls on
 * the recording device, splitting a block when its indices would pass 16 bits, and empties the
 * list. Further cases cover the static vertex ring, visuals refilling their buffers after a move,
 * sprite fading, quadtree culling into the list and box tests on CPPerspectiveCamera, with scene
 * objects, materials and the device coming from SceneFixture.
 */
#include "SceneFixture.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPQuadTreeNode.h"
#include "Render/PIVertexBuffer.h"

#include <cstring>

namespace {

using BatchesTest = SceneFixture;

// Copies a recorded draw's raw vertex bytes into typed mesh vertices; the count rounds down to
// whole vertices, so a trailing partial vertex is ignored, and memcpy keeps clear of alignment and
// aliasing rules that a pointer cast would meet.
std::vector<CPMeshVertex> MeshVertices(const PGfxDrawRecord &draw) {
  std::vector<CPMeshVertex> v(draw.vertices.size() / sizeof(CPMeshVertex));
  std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(CPMeshVertex));
  return v;
}

} // namespace

TEST_F(BatchesTest, TheRenderListMakesOneBlockPerMaterial) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPMaterial *b = materials->GetMaterial(0, "simple.fx", {"load.tga"});
  // Even i take a and odd i take b, so a gets meshes 0, 2 and 4 and b gets 1 and 3; blocks come
  // out in the order their material is first met.
  for (int i = 0; i < 5; ++i)
    Mesh(root.get(), "m" + std::to_string(i), i % 2 ? b : a, CPVector3(static_cast<float>(i), 0, 0));
  list.AddTree(root.get());
  ASSERT_EQ(list.Blocks().size(), 2u);
  EXPECT_EQ(list.Blocks()[0]->GetMaterial(), a);
  EXPECT_EQ(list.Blocks()[0]->Visuals().size(), 3u);
  // Each mesh is the SceneFixture quad of 4 vertices and 6 indices, so three meshes give 12 and
  // 18.
  EXPECT_EQ(list.Blocks()[0]->GetVertexTotal(), 12);
  EXPECT_EQ(list.Blocks()[0]->GetIndexTotal(), 18);
  // FindBlock looks a block up by its material instead of by position.
  EXPECT_EQ(list.FindBlock(b)->Visuals().size(), 2u);
  // Clear drops the blocks themselves, not only the visuals inside them.
  list.Clear();
  EXPECT_TRUE(list.Blocks().empty());
}

// A visual destroyed after it was listed (by a later task of the same pass)
// leaves the list and the block's totals before anything reads it.
TEST_F(BatchesTest, VisualsDestroyedAfterListingAreDropped) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *kept = Mesh(root.get(), "kept", a, CPVector3(0));
  CPGameObject *gone = Mesh(root.get(), "gone", a, CPVector3(1, 0, 0));
  list.AddTree(root.get());
  ASSERT_EQ(list.Blocks()[0]->Visuals().size(), 2u);
  ASSERT_EQ(list.ObjectCount(), 2);
  // Taking the visual off the object stands for its destruction; DropGone must run before anything
  // reads the block.
  gone->SetVisual(nullptr);
  list.DropGone();
  ASSERT_EQ(list.Blocks()[0]->Visuals().size(), 1u);
  EXPECT_EQ(list.Blocks()[0]->Visuals()[0], kept->GetVisual());
  // The totals fall to those of the one quad left.
  EXPECT_EQ(list.Blocks()[0]->GetVertexTotal(), 4);
  EXPECT_EQ(list.Blocks()[0]->GetIndexTotal(), 6);
  EXPECT_EQ(list.ObjectCount(), 1);
}

TEST_F(BatchesTest, AStaticVisualCountsTowardsNeitherTotal) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *moving = Mesh(root.get(), "moving", a, CPVector3(0));
  CPGameObject *still = Mesh(root.get(), "still", a, CPVector3(1, 0, 0));
  // The case only means something if MakeStatic succeeds; the string is the key it is given.
  ASSERT_TRUE(static_cast<CPRenderObject *>(still->GetVisual())->MakeStatic("quad.msh still"));
  // A block built by hand on the list's buffers, outside AddTree.
  CPIVBlock block(a, &list.Buffers());
  block.Add(static_cast<CPRenderVisual *>(moving->GetVisual()));
  block.Add(static_cast<CPRenderVisual *>(still->GetVisual()));
  EXPECT_EQ(block.Visuals().size(), 2u);
  // Both visuals are in the block, but only the moving quad counts: 4 and 6.
  EXPECT_EQ(block.GetVertexTotal(), 4);
  EXPECT_EQ(block.GetIndexTotal(), 6);
  block.SetFilled(true);
  // The block listens for device loss, and the notification clears the flag set just before.
  CPDeviceListener::NotifyLostDevice();
  EXPECT_FALSE(block.IsFilled());
}

TEST_F(BatchesTest, AnInvisibleParentHidesItsChildrenAndPassOnlyKeepsFlaggedObjects) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *parent = Mesh(root.get(), "parent", a, CPVector3(0));
  Mesh(parent, "child", a, CPVector3(1, 0, 0));
  CPGameObject *other = Mesh(root.get(), "other", a, CPVector3(2, 0, 0));
  // Hiding the parent hides its child too, so only other is listed.
  parent->SetVisible(false);
  list.AddTree(root.get());
  ASSERT_EQ(list.Blocks().size(), 1u);
  EXPECT_EQ(list.Blocks()[0]->Visuals().size(), 1u);
  list.Clear();

  parent->SetVisible(true);
  // With pass-only on, other is dropped for its cleared flag, while parent and child, visible
  // again, stay.
  other->SetPassFlag(false);
  list.SetPassOnly(true);
  list.AddTree(root.get());
  EXPECT_EQ(list.Blocks()[0]->Visuals().size(), 2u);
}

TEST_F(BatchesTest, LightsInViewFillTheLightListUpToThirty) {
  // 31 lights go in, one more than the light list holds.
  for (int i = 0; i < 31; ++i)
    Light(root.get(), "l" + std::to_string(i), CPVector3(static_cast<float>(i), 5, 0));
  list.AddTree(root.get());
  // The 31st is dropped; the last one kept is l29 at (29, 5, 0).
  EXPECT_EQ(render->GetLightCount(), 30);
  EXPECT_FLOAT_EQ(render->GetListedLight(29).position.x, 29.0f);
  EXPECT_FLOAT_EQ(render->GetListedLight(29).position.y, 5.0f);
  // Lights carry no mesh visual, so no block is made.
  EXPECT_TRUE(list.Blocks().empty());
}

TEST_F(BatchesTest, TheStaticLayerRingLocksInTurnAndWritesEachVisualOnce) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *o = Mesh(root.get(), "o", a, CPVector3(0, 0, 1));
  auto *visual = static_cast<CPRenderVisual *>(o->GetVisual());
  // With 2 in the ring, GetCurrent goes 0, 1, 0 over three lock cycles.
  PIVertexBuffer layer(device.get(), 2, 64, 96);
  std::vector<int> pairs;
  for (int cycle = 0; cycle < 3; ++cycle) {
    pairs.push_back(layer.GetCurrent());
    // A lock for 8 vertices and 12 indices; a second lock while one is held fails.
    ASSERT_TRUE(layer.Lock(8, 12, true));
    EXPECT_FALSE(layer.Lock(8, 12, true));
    // Within one lock a visual is added once; the next cycle accepts it again.
    EXPECT_TRUE(layer.AddStatic(visual));
    EXPECT_FALSE(layer.AddStatic(visual));
    layer.Unlock(true);
  }
  EXPECT_EQ(pairs, (std::vector<int>{0, 1, 0}));
  // Four vertices, one quad, not three quads' worth after three cycles.
  EXPECT_EQ(layer.GetWrittenVertices(), 4);
  // The third cycle locked and unlocked pair 0, so pair 0 is the one to draw.
  EXPECT_EQ(layer.GetDrawPair(), 0);
  // Pair 0 holds one range, tagged with the visual's material.
  const auto &ranges = layer.GetRanges(0);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].material, a);
  const auto *written = reinterpret_cast<const CPMeshVertex *>(layer.GetVertexBuffer(0)->Data());
  // The mesh sits at z = 1 and its vertices are written in world space.
  EXPECT_FLOAT_EQ(written[0].z, 1.0f);

  // Past the locked room nothing is written.
  CPGameObject *big = Mesh(root.get(), "big", a, CPVector3(0), std::vector<CPMeshVertex>(10, Quad()[0]));
  // Ten vertices do not fit in a lock of eight.
  ASSERT_TRUE(layer.Lock(8, 12, true));
  EXPECT_FALSE(layer.AddStatic(static_cast<CPRenderVisual *>(big->GetVisual())));
  layer.Unlock(true);
  // With no lock held, AddStatic returns false.
  EXPECT_FALSE(layer.AddStatic(visual));
}

TEST_F(BatchesTest, RenderObjectsFollowTheirOwnerWhenMoved) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *o = Mesh(root.get(), "o", a, CPVector3(10, 0, 0));
  auto *visual = static_cast<CPRenderObject *>(o->GetVisual());
  std::vector<CPMeshVertex> v(4);
  std::vector<std::uint16_t> i(6);
  // A new object starts marked as moved.
  ASSERT_TRUE(o->IsMoved());
  // FillBuffers writes world-space vertices, offsets the indices by the base (here 100) and clears
  // the moved mark.
  visual->FillBuffers(v.data(), i.data(), 100);
  EXPECT_FALSE(o->IsMoved());
  // Quad vertex 0 lies at x = -1 in object space, so at 10 it lands on 10 - 1 = 9.
  EXPECT_FLOAT_EQ(v[0].x, 9.0f);
  EXPECT_EQ(i, (std::vector<std::uint16_t>{100, 101, 102, 100, 102, 103}));
  o->SetPosition(20, 0, 0);
  visual->FillBuffers(v.data(), i.data(), 0);
  EXPECT_FLOAT_EQ(v[0].x, 9.0f); // not moved since: the world copy stays
  Place();
  visual->FillBuffers(v.data(), i.data(), 0);
  // After Place the world copy is rebuilt: 20 - 1 = 19.
  EXPECT_FLOAT_EQ(v[0].x, 19.0f);
}

TEST_F(BatchesTest, SpritesShowByTheirFadeAngle) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *o = Sprite(root.get(), "s", a, CPVector3(0), 1.0f, 0x80FF0000u);
  auto *sprite = static_cast<CPSprite *>(o->GetVisual());
  struct Case {
    float angle;
    bool visible;
    std::uint32_t color;
  } cases[] = {{0.0f, true, 0x80FF0000u}, {-0.05f, false, 0}, {-0.5f, true, 0x7F7F7F7Fu}};
  for (const Case &c : cases) {
    sprite->SetFacing(0, 0, 0, c.angle);
    EXPECT_EQ(sprite->GetVertexCount(), c.visible ? 4u : 0u) << c.angle;
    EXPECT_EQ(sprite->GetIndexCount(), c.visible ? 6u : 0u) << c.angle;
    if (c.visible) {
      EXPECT_EQ(sprite->GetColor(), c.color) << c.angle;
    }
  }
  std::vector<CPMeshVertex> v(4);
  std::vector<std::uint16_t> i(6);
  sprite->FillBuffers(v.data(), i.data(), 4);
  // From base 4 the sprite winds its quad as 0, 2, 1 and 0, 3, 2, unlike the mesh quad's 0, 1, 2
  // and 0, 2, 3.
  EXPECT_EQ(i, (std::vector<std::uint16_t>{4, 6, 5, 4, 7, 6}));
  // Vertex 2 carries the far texture corner (1, 1).
  EXPECT_EQ(v[2].u0, 1.0f);
  EXPECT_EQ(v[2].v0, 1.0f);
}

TEST_F(BatchesTest, AFrameDrawsOnceForEachMaterialInView) {
  std::vector<CPMaterial *> mats;
  for (const char *t : {"error.tga", "load.tga", "back2.jpg"})
    mats.push_back(materials->GetMaterial(0, "simple.fx", {t}));
  // i % 3 spreads the 30 meshes over the three materials, ten each, at x = 0 to 29.
  for (int i = 0; i < 30; ++i)
    Mesh(root.get(), "m" + std::to_string(i), mats[static_cast<std::size_t>(i % 3)],
         CPVector3(static_cast<float>(i), 0, 0));
  CPPerspectiveCamera camera(1.0f, 1.0f, 100.0f);
  camera.SetEye(CPVector3(0, -10, 0));
  camera.SetTarget(CPVector3(0));
  // RenderFrame draws through slot 1, seen from y = -10 looking along +y.
  render->SetCameraSlot(1, &camera);
  list.AddTree(root.get());
  ASSERT_TRUE(render->RenderFrame(1, 0.0f));
  // One indexed draw per material; ten quads of two triangles make primCount 20.
  ASSERT_EQ(device->Draws().size(), 3u);
  for (const PGfxDrawRecord &d : device->Draws()) {
    EXPECT_EQ(d.call, PGfxDrawRecord::Call::IndexedPrimitive);
    EXPECT_EQ(d.primCount, 20u);
    EXPECT_EQ(d.effect, "Data\\Effects\\simple.fx");
  }
  // Material 0 holds objects 0, 3, 6 and so on; vertex 4 opens object 3, whose corner at -1 lands
  // on x = 2.
  const auto first = MeshVertices(device->Draws()[0]);
  ASSERT_GE(first.size(), 8u);
  EXPECT_FLOAT_EQ(first[4].x, 2.0f); // the second object of the first material
  // Index 6 starts the second quad, offset by the first quad's four vertices.
  EXPECT_EQ(device->Draws()[0].indices[6], 4u);
  // A rendered frame leaves the render list empty.
  EXPECT_TRUE(list.Blocks().empty());
  EXPECT_EQ(device->PresentCount(), 1u);
  render->SetCameraSlot(1, nullptr);
  // With the slot cleared RenderFrame returns false.
  EXPECT_FALSE(render->RenderFrame(1, 0.0f));
}

TEST_F(BatchesTest, ABatchBeyondSixteenBitIndicesIsSplit) {
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  // 30000 copies of one vertex per mesh; three meshes make 90000, past the 65536 that 16-bit
  // indices can reach.
  std::vector<CPMeshVertex> many(30000, Quad()[0]);
  for (int i = 0; i < 3; ++i)
    Mesh(root.get(), "big" + std::to_string(i), a, CPVector3(0), many);
  CPBaseCamera camera;
  render->SetCameraSlot(2, &camera);
  list.AddTree(root.get());
  ASSERT_TRUE(render->RenderFrame(2, 0.0f));
  // The first draw takes two meshes, 60000 vertices, and the third goes into a second draw.
  ASSERT_EQ(device->Draws().size(), 2u);
  EXPECT_EQ(device->Draws()[0].baseVertex, 0);
  EXPECT_EQ(device->Draws()[1].baseVertex, 60000);
  // The second draw's indices restart at 0, with baseVertex 60000 shifting them onto the third
  // mesh.
  EXPECT_EQ(device->Draws()[1].indices[0], 0u);
  render->SetCameraSlot(2, nullptr);
}

TEST_F(BatchesTest, TheQuadtreeHasSixteenLeavesAtTwoLevelsAndCullsToTheRenderList) {
  // Two levels of four children each give 4 x 4 = 16 leaves.
  g_quadlevels = 2;
  CPMaterial *a = materials->GetMaterial(0, "simple.fx", {"error.tga"});
  CPGameObject *onLine = Mesh(root.get(), "line", a, CPVector3(0, 0, 0));
  CPGameObject *far = Mesh(root.get(), "far", a, CPVector3(70, 70, 0));
  CPQuadTreeNode tree(CPVector3(0), CPVector3(80, 80, 100));
  tree.Build({onLine, far}, 0);
  int leaves = 0;
  CPQuadTreeNode *holder = nullptr;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      CPQuadTreeNode *leaf = tree.GetChild(i)->GetChild(j);
      ASSERT_TRUE(leaf);
      EXPECT_EQ(leaf->GetChild(0), nullptr);
      ++leaves;
      // Objects are held by a handle; Get gives the raw pointer to compare.
      for (const auto &o : leaf->Objects())
        if (o.Get() == onLine)
          holder = leaf;
    }
  EXPECT_EQ(leaves, 16);
  // (0, 0) lies on both split lines: the (−x, −y) quadrant, then its (+x, +y).
  EXPECT_EQ(holder, tree.GetChild(0)->GetChild(1));

  CPPerspectiveCamera camera(1.0f, 1.0f, 300.0f);
  camera.SetEye(CPVector3(0, -20, 5));
  camera.SetTarget(CPVector3(0, 0, 0));
  camera.Update();
  // Cull submits straight into the render list; with this distance only onLine gets through.
  g_distance = 50;
  tree.Cull(camera);
  EXPECT_EQ(render->GetSubmittedObjects(), 1);
  ASSERT_EQ(list.Blocks().size(), 1u);
  EXPECT_EQ(list.Blocks()[0]->Visuals()[0], onLine->GetVisual());
}

TEST(PerspectiveCameraTest, BoxesAgainstTheFrustum) {
  CPSettings::RestoreDefaults();
  CPPerspectiveCamera camera(1.0f, 1.0f, 100.0f);
  camera.SetEye(CPVector3(0));
  camera.SetTarget(CPVector3(1, 0, 0));
  // Update returns true when the camera changed, and false on a second call with nothing new.
  EXPECT_TRUE(camera.Update());
  EXPECT_FALSE(camera.Update());
  // A box ahead and one straddling the near plane pass; boxes behind the eye, at 150 to 160 ahead,
  // or far to the side at y 30 to 40 are culled.
  EXPECT_TRUE(camera.IsBoxVisible(CPVector3(9, -1, -1), CPVector3(11, 1, 1)));
  EXPECT_TRUE(camera.IsBoxVisible(CPVector3(-1, -1, -1), CPVector3(2, 1, 1))); // across the near plane
  EXPECT_FALSE(camera.IsBoxVisible(CPVector3(-5, -50, -50), CPVector3(-2, 50, 50)));
  EXPECT_FALSE(camera.IsBoxVisible(CPVector3(150, -1, -1), CPVector3(160, 1, 1)));
  EXPECT_FALSE(camera.IsBoxVisible(CPVector3(5, 30, -1), CPVector3(6, 40, 1)));
}
