/*
 * Tests CPLevelBranch, the spatial tree over level objects. Build takes a list of objects and
 * tallies vertices, indices and materials and sorts objects into batched, drawn and bonus lists;
 * Split(0) then divides the tree into leaves. Draw culls leaves against a camera and picks
 * level-of-detail objects, and RayTest must agree with testing each object. FakeCamera and
 * FakeRenderer stand in for the view and the world renderer, which registers itself as the global
 * instance for its lifetime. The CPSettings globals g_distance and g_static steer drawing and
 * static output, so the tests that set them restore defaults before and after.
 */
#include "WorldFakes.h"
#include "core/CPSettings.h"
#include "world/CPGameObject.h"
#include "world/CPLevelBranch.h"
#include "world/CPRayQuery.h"
#include "world/CPWorldRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// Objects of a scene, owned by the test.
class Scene {
public:
  // Each object gets a FakeVisual of 4 vertices and a bounding and a collision box of the given
  // half size. Its transform is updated at once so the boxes are in world space before Build sees
  // them.
  CPGameObject *Add(const std::string &name, CPVector3 at, CPManagedObject *material = nullptr,
                    float half = 1.0f) {
    objects.push_back(std::make_unique<CPGameObject>(name));
    CPGameObject *o = objects.back().get();
    auto *visual = new FakeVisual;
    visual->vertices = 4;
    visual->material = material;
    o->SetVisual(visual);
    o->SetBoundingBox(CPBoundingBox({0, 0, 0}, CPVector3(half)));
    o->AddCollisionBox(CPBoundingBox({0, 0, 0}, CPVector3(half)));
    o->SetPosition(at);
    o->UpdateTransform();
    return o;
  }
  std::vector<CPGameObject *> All() const {
    std::vector<CPGameObject *> all;
    for (auto &o : objects)
      all.push_back(o.get());
    return all;
  }
  std::vector<std::unique_ptr<CPGameObject>> objects;
};

std::size_t Leaves(const CPLevelBranch &b) {
  // A branch that is not a leaf always has two children, so the recursion counts every leaf.
  return b.IsLeaf() ? 1 : Leaves(*b.GetFirst()) + Leaves(*b.GetSecond());
}

TEST(BranchTest, OneObjectOrCoincidentCentresMakeALeaf) {
  Scene one;
  one.Add("a", {1, 2, 3});
  CPLevelBranch single;
  single.Build(one.All());
  single.Split(0);
  EXPECT_TRUE(single.IsLeaf());

  Scene same;
  same.Add("a", {4, 4, 4});
  // Both centres are at (4, 4, 4), so no split can part them and the branch stays one leaf. With
  // the larger half of 3 its box spans 1 to 7.
  same.Add("b", {4, 4, 4}, nullptr, 3.0f);
  CPLevelBranch coincident;
  coincident.Build(same.All());
  coincident.Split(0);
  EXPECT_TRUE(coincident.IsLeaf());
  EXPECT_EQ(coincident.Objects().size(), 2u);
  EXPECT_EQ(coincident.GetBox().min, CPVector3(1, 1, 1));
  EXPECT_EQ(coincident.GetBox().max, CPVector3(7, 7, 7));
}

TEST(BranchTest, SplitsByXUnlessAnotherAxisKeepsMaterialsApart) {
  FakeMaterial a, b;
  Scene row;
  for (int i = 0; i < 4; ++i)
    row.Add("r" + std::to_string(i), {i * 10.0f, 0, 0});
  CPLevelBranch byX;
  byX.Build(row.All());
  // Centres at x 0, 10, 20 and 30 split into four leaves. The first child holds the higher-x pair,
  // so its min.x exceeds the second child's max.x.
  byX.Split(0);
  EXPECT_EQ(Leaves(byX), 4u);
  ASSERT_FALSE(byX.IsLeaf());
  EXPECT_EQ(byX.GetFirst()->Objects().size(), 2u);
  EXPECT_GT(byX.GetFirst()->GetBox().min.x, byX.GetSecond()->GetBox().max.x);
  EXPECT_EQ(byX.GetFirst()->GetDepth(), 1);

  // Material a in the south, b in the north: the y halves hold one material
  // each, the x halves two.
  Scene grid;
  grid.Add("sw", {-5, -5, 0}, &a);
  grid.Add("se", {5, -5, 0}, &a);
  grid.Add("nw", {-5, 5, 0}, &b);
  grid.Add("ne", {5, 5, 0}, &b);
  CPLevelBranch byY;
  byY.Build(grid.All());
  EXPECT_EQ(byY.GetMaterialCount(), 2u);
  // A y split gives each half one material, while an x split would give each half two, so y is
  // chosen. The first child is the north (higher y) half.
  byY.Split(0);
  ASSERT_FALSE(byY.IsLeaf());
  EXPECT_EQ(byY.GetFirst()->GetMaterialCount(), 1u);
  EXPECT_EQ(byY.GetFirst()->Objects()[0]->GetName(), "nw");
  EXPECT_EQ(byY.GetSecond()->Objects()[0]->GetName(), "sw");
}

TEST(BranchTest, CountsMaterialsListsAndBonuses) {
  FakeMaterial rock, shadow;
  Scene s;
  CPGameObject *lit = s.Add("lit", {0, 0, 0}, &rock);
  lit->SetShadowMaterial(&shadow);
  CPGameObject *flat = s.Add("flat", {0, 0, 0}, &rock);
  flat->ClearShadowFlag();
  CPGameObject *sprite = s.Add("sprite", {0, 0, 0});
  sprite->SetKind(CPGameObject::kSprite);
  sprite->SetPassFlag(false);
  CPGameObject *bonus = s.Add("bonus", {7, 8, 9});
  bonus->SetKind(CPGameObject::kGroup);
  bonus->SetParameter("bonus_health");
  CPGameObject *notBonus = s.Add("nb", {7, 8, 9});
  notBonus->SetKind(CPGameObject::kGroup);
  notBonus->SetParameter("bonuses");
  auto *child = new CPGameObject("child");
  auto *childVisual = new FakeVisual;
  childVisual->vertices = 10;
  child->SetVisual(childVisual);
  child->ClearShadowFlag();
  lit->AddChild(child);

  CPLevelBranch root;
  root.Build(s.All());
  // lit twice (shadow), flat once, the child once; 4 + 4 + 4 + 10 vertices.
  EXPECT_EQ(root.GetVertexCount(), 22u);
  // FakeVisual reports two indices per vertex, so 22 vertices give 44 indices.
  EXPECT_EQ(root.GetIndexCount(), 44u);
  EXPECT_EQ(root.GetMaterialCount(), 2u) << "rock and shadow; the child has none";
  EXPECT_EQ(root.BatchedList().size(), 4u);
  // Only the sprite has its pass flag cleared, and it is the one object in the drawn list.
  ASSERT_EQ(root.DrawnList().size(), 1u);
  EXPECT_EQ(root.DrawnList()[0], sprite);
  root.Split(0);
  std::vector<CPGameObject *> bonuses;
  std::vector<CPVector3> positions;
  // The walk uses an explicit stack and collects bonuses only from leaves, which hold the bonus
  // lists after Split.
  std::vector<const CPLevelBranch *> stack{&root};
  while (!stack.empty()) {
    const CPLevelBranch *b = stack.back();
    stack.pop_back();
    if (!b->IsLeaf()) {
      stack.push_back(b->GetFirst());
      stack.push_back(b->GetSecond());
      continue;
    }
    bonuses.insert(bonuses.end(), b->BonusList().begin(), b->BonusList().end());
    positions.insert(positions.end(), b->BonusPositions().begin(), b->BonusPositions().end());
  }
  // The group with parameter "bonus_health" is taken as a bonus; the one with "bonuses" is not.
  ASSERT_EQ(bonuses.size(), 1u);
  EXPECT_EQ(bonuses[0], bonus);
  EXPECT_EQ(positions[0], CPVector3(7, 8, 9));
}

class FakeCamera : public CPFrustumView {
public:
  // A box counts as visible when its max.y is at least minY; with minY -100 the object at y -500
  // is culled.
  bool IsBoxVisible(const CPAxisAlignedBox &box) const override { return box.max.y >= minY; }
  CPVector3 GetEyePosition() const override { return eye; }
  CPVector3 eye{0.0f};
  float minY = -1e9f;
};

class FakeRenderer : public CPWorldRenderer, public CPRenderListSink {
public:
  // The renderer sets itself as the global instance and clears it on destruction, so nothing keeps
  // pointing at a destroyed fake.
  FakeRenderer() { SetInstance(this); }
  ~FakeRenderer() override { SetInstance(nullptr); }
  // Adds across every Draw call, so the total below covers all four cases.
  void AddSubmittedObjects(int n) override { submitted += n; }
  CPRenderListSink *GetRenderList() override { return this; }
  void AddStaticTree(CPGameObject *o) override { statics.push_back(o); }
  void AddTree(CPGameObject *o) override { drawn.push_back(o); }
  int submitted = 0;
  std::vector<CPGameObject *> drawn, statics;
};

TEST(BranchTest, DrawCullsByFrustumAndPicksLevelsOfDetail) {
  CPSettings::RestoreDefaults();
  // With the tree at the origin and the eye straight above it, the LOD thresholds pick the object:
  // 120 is past 100, giving the far object; 70 is past 50, giving mid; 30 gives the tree itself.
  // At 400, beyond the g_distance of 300, none of the three may be drawn.
  g_distance = 300;
  Scene s;
  CPGameObject *tree = s.Add("tree", {0, 0, 0});
  auto *far = new CPGameObject("tree100");
  auto *mid = new CPGameObject("tree50");
  tree->LodList() = {{tree, 0}, {mid, 50}, {far, 100}};
  CPGameObject *south = s.Add("south", {0, -500, 0});
  CPGameObject *lamp = s.Add("lamp", {50, 0, 0});
  lamp->SetPassFlag(false);
  CPLevelBranch root;
  root.Build(s.All());
  root.Split(0);

  FakeRenderer renderer;
  FakeCamera camera;
  struct Case {
    float distance;
    CPGameObject *expected;
  };
  const Case cases[] = {{120, far}, {70, mid}, {30, tree}, {400, nullptr}};
  for (const Case &c : cases) {
    renderer.drawn.clear();
    camera.eye = CPVector3(0, 0, c.distance);
    camera.minY = -100;
    root.Draw(camera);
    const bool drewTree = std::find(renderer.drawn.begin(), renderer.drawn.end(), c.expected) !=
                          renderer.drawn.end();
    if (c.expected) {
      EXPECT_TRUE(drewTree) << c.distance;
    }
    for (CPGameObject *o : {tree, mid, far}) {
      if (o != c.expected) {
        EXPECT_EQ(std::count(renderer.drawn.begin(), renderer.drawn.end(), o), 0) << c.distance;
      }
    }
    EXPECT_EQ(std::count(renderer.drawn.begin(), renderer.drawn.end(), south), 0) << "culled";
    EXPECT_EQ(std::count(renderer.drawn.begin(), renderer.drawn.end(), lamp), 1) << "drawn list";
  }
  EXPECT_EQ(renderer.submitted, 4 * 2) << "two leaves pass the frustum each time";
  CPSettings::RestoreDefaults();
}

TEST(BranchTest, StaticSettingWritesBatchedObjects) {
  CPSettings::RestoreDefaults();
  FakeRenderer renderer;
  Scene s;
  CPGameObject *a = s.Add("a", {0, 0, 0});
  CPGameObject *b = s.Add("b", {0, 0, 0});
  b->SetPassFlag(false);
  CPLevelBranch off;
  off.Build(s.All());
  EXPECT_TRUE(renderer.statics.empty());
  // Only the branch built after setting g_static hands objects to the renderer as static trees. It
  // hands over a, not b, whose pass flag is cleared. Defaults are restored before the check, so a
  // failure cannot leave the setting on for later tests.
  g_static = 1;
  CPLevelBranch on;
  on.Build(s.All());
  CPSettings::RestoreDefaults();
  EXPECT_EQ(renderer.statics, std::vector<CPGameObject *>{a});
}

// The tree answers as testing every object does, for rays in every direction.
TEST(BranchTest, RayTestsAgreeWithTestingEveryObject) {
  Scene s;
  // The fixed seed makes the 300 objects and 500 rays the same on every run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> place(-100, 100), size(0.5f, 4);
  for (int i = 0; i < 300; ++i) {
    CPGameObject *o = s.Add("o" + std::to_string(i), {place(random), place(random), place(random) / 10},
                            nullptr, size(random));
    o->SetRotation(cpm::QuaternionRotationAxis({0, 0, 1}, place(random)));
    o->UpdateTransform();
  }
  // With object 5's collision flag cleared, the tree and the per-object loop must both ignore it
  // alike.
  s.objects[5]->SetCollisionFlag(false);
  CPLevelBranch root;
  root.Build(s.All());
  root.Split(0);
  EXPECT_GT(Leaves(root), 200u);
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    const CPVector3 origin(place(random), place(random), place(random) / 10);
    const CPVector3 direction(place(random), place(random), place(random) / 20);
    // Each query records its own hit and length, so the tree and the per-object loop each need one
    // to compare.
    CPRayQuery tree(origin, direction, 150), every(origin, direction, 150);
    const bool treeHit = root.RayTest(tree);
    bool everyHit = false;
    for (auto &o : s.objects)
      everyHit = o->RayTest(every) || everyHit;
    ASSERT_EQ(treeHit, everyHit) << i;
    EXPECT_EQ(tree.GetHit(), every.GetHit()) << i;
    EXPECT_FLOAT_EQ(tree.length, every.length) << i;
    hits += treeHit;
  }
  // Between 50 and 499 hits shows the rays both hit and miss, so the agreement check covers both
  // outcomes.
  EXPECT_GT(hits, 50);
  EXPECT_LT(hits, 500);
}

TEST(BranchTest, ObjectsGoneFromTheTreeAreSkipped) {
  Scene s;
  s.Add("a", {0, 0, 0});
  s.Add("b", {10, 0, 0});
  CPLevelBranch root;
  root.Build(s.All());
  root.Split(0);
  // Destroys object a while the tree still holds its pointer. The ray test and Draw must both skip
  // it and find only b.
  s.objects[0].reset();
  CPRayQuery q({-5, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(root.RayTest(q));
  EXPECT_EQ(q.GetHit(), s.objects[1].get());
  FakeRenderer renderer;
  FakeCamera camera;
  root.Draw(camera);
  EXPECT_EQ(renderer.drawn, std::vector<CPGameObject *>{s.objects[1].get()});
}

} // namespace
