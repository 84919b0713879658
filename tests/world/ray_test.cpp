/*
 * Checks ray queries against a small scene: a group root holding crates at x 5 and x 10, with a
 * third crate placed 3 units above the far one as its child. The tests cover which hit wins, how
 * clearing a collision flag removes a whole subtree, ignored objects, ray length limits, which
 * ancestor counts as the hit owner, and a query whose hit object is destroyed. Crates span one
 * unit either side of their position, so each expected length follows from a face position.
 */
#include "WorldFakes.h"
#include "script/ScriptFixture.h"
#include "world/CPGameObject.h"
#include "world/CPRayQuery.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A crate: one unit collision box (half 1) at a position.
CPGameObject *Crate(const std::string &name, CPVector3 at, CPGameObject *parent = nullptr) {
  // The collision box and the bounding box are the same 2-unit cube centred on the object's
  // origin.
  auto *o = new CPGameObject(name);
  o->AddCollisionBox(CPBoundingBox({0, 0, 0}, {1, 1, 1}));
  o->SetBoundingBox(CPBoundingBox({0, 0, 0}, {1, 1, 1}));
  o->SetPosition(at);
  if (parent)
    parent->AddChild(o);
  return o;
}

class RayTest : public ScriptFixture {
public:
  RayTest() : root(std::make_unique<CPGameObject>("root")) {
    root->SetKind(CPGameObject::kGroup);
    near = Crate("near", {5, 0, 0}, root.get());
    far = Crate("far", {10, 0, 0}, root.get());
    inner = Crate("inner", {0, 0, 0}, far);
    // A local offset under far, so inner sits at z 3 in the world, spanning z 2 to 4 above far's z
    // -1 to 1.
    inner->SetPosition(0, 0, 3);
    // Computes the tree's transforms once, after every position is set and before any query runs.
    root->UpdateTransform();
  }

  std::unique_ptr<CPGameObject> root;
  CPGameObject *near, *far, *inner;
};

TEST_F(RayTest, TheNearestHitWins) {
  // The direction (2, 0, 0) is normalised. Near's box spans x 4 to 6, so the hit is its x = 4 face
  // at length 4, the plane -x + 4 = 0.
  CPRayQuery q({0, 0, 0}, {2, 0, 0}, 100);
  EXPECT_EQ(q.direction, CPVector3(1, 0, 0));
  ASSERT_TRUE(root->RayTest(q));
  EXPECT_EQ(q.GetHit(), near);
  EXPECT_FLOAT_EQ(q.length, 4.0f);
  EXPECT_EQ(q.plane, CPPlane(-1, 0, 0, 4));
  EXPECT_EQ(q.GetHitOwner(), root.get()) << "no script anywhere: the topmost ancestor";
}

TEST_F(RayTest, ACollisionFlagClearedTakesTheSubtreeOut) {
  near->SetCollisionFlag(false);
  CPRayQuery q({0, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(root->RayTest(q));
  EXPECT_EQ(q.GetHit(), far);
  EXPECT_FLOAT_EQ(q.length, 9.0f);

  far->SetCollisionFlag(false);
  CPRayQuery up({10, 0, -10}, {0, 0, 1}, 100);
  // Clearing far's flag hides inner too, so the upward ray through both misses and keeps its full
  // length of 100.
  EXPECT_FALSE(root->RayTest(up)) << "inner sits under far";
  EXPECT_EQ(up.GetHit(), nullptr);
  EXPECT_FLOAT_EQ(up.length, 100.0f);
  far->SetCollisionFlag(true);
  ASSERT_TRUE(root->RayTest(up));
  EXPECT_EQ(up.GetHit(), far);
  EXPECT_FLOAT_EQ(up.length, 9.0f);
  // From above the inner crate (at z 3) comes first.
  CPRayQuery down({10, 0, 10}, {0, 0, -1}, 100);
  ASSERT_TRUE(root->RayTest(down));
  EXPECT_EQ(down.GetHit(), inner);
  EXPECT_FLOAT_EQ(down.length, 6.0f);
}

TEST_F(RayTest, IgnoredObjectsShortRaysAndMisses) {
  CPRayQuery ignoring({0, 0, 0}, {1, 0, 0}, 100, near);
  ASSERT_TRUE(root->RayTest(ignoring));
  EXPECT_EQ(ignoring.GetHit(), far);

  // A length of 3.5 stops short of near's face at 4, so nothing is hit.
  CPRayQuery shortRay({0, 0, 0}, {1, 0, 0}, 3.5f);
  EXPECT_FALSE(root->RayTest(shortRay));

  CPRayQuery beside({0, 5, 0}, {1, 0, 0}, 100);
  EXPECT_FALSE(root->RayTest(beside));

  // Starting inside near's box reports an immediate hit at length 0.
  CPRayQuery inside({5.5f, 0, 0}, {1, 0, 0}, 100);
  ASSERT_TRUE(root->RayTest(inside));
  EXPECT_EQ(inside.GetHit(), near);
  EXPECT_FLOAT_EQ(inside.length, 0.0f);
}

TEST_F(RayTest, TheOwnerIsTheNearestScriptedAncestor) {
  ASSERT_TRUE(LoadScripts({{"s", kCommandRecorder}}));
  far->AttachScript(Script("s"));
  CPRayQuery q({10, 0, 10}, {0, 0, -1}, 100);
  ASSERT_TRUE(root->RayTest(q));
  EXPECT_EQ(q.GetHit(), inner);
  EXPECT_EQ(q.GetHitOwner(), far);
}

TEST_F(RayTest, AQueryOutlivesTheObjectItHit) {
  auto q = std::make_unique<CPRayQuery>(CPVector3(0, 0, 0), CPVector3(1, 0, 0), 100);
  ASSERT_TRUE(root->RayTest(*q));
  ASSERT_EQ(q->GetHit(), near);
  root.reset();
  // After the tree is destroyed, the query reports no hit and no owner.
  EXPECT_EQ(q->GetHit(), nullptr);
  EXPECT_EQ(q->GetHitOwner(), nullptr);
  q.reset();
}

} // namespace
