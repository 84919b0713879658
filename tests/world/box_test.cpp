/*
 * Checks the two box types. The axis-aligned box keeps min, max, centre and half consistent and
 * says whether a ray meets it. The oriented box is placed by its own transform inside an owner's
 * world transform and reports a ray's hit distance and entry plane. The last tests go through
 * CPGameObject to check that a rotated child's bounding and collision boxes, and a global shadow
 * matrix, feed into the boxes an object reports.
 */
#include "world/CPAxisAlignedBox.h"
#include "world/CPBoundingBox.h"
#include "world/CPGameObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kHalfPi = 1.57079632679f;

void ExpectNear(const CPVector3 &actual, const CPVector3 &expected, const char *what = "") {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-4f) << what << " component " << i;
}

TEST(BoxTest, AxisAlignedBoxKeepsHalfAndCentreInStep) {
  // Half is (max - min) / 2 = (2, 2, 1) and centre is (min + max) / 2 = (1, 2, 3).
  CPAxisAlignedBox box({-1, 0, 2}, {3, 4, 4});
  ExpectNear(box.half, {2, 2, 1});
  ExpectNear(box.centre, {1, 2, 3});
  // The grown box takes min.y -2 and max.x 6 from the other box, and half and centre are
  // recomputed: half (3.5, 3, 1), centre (2.5, 1, 3).
  box.Grow(CPAxisAlignedBox({5, -2, 3}, {6, 1, 3}));
  ExpectNear(box.min, {-1, -2, 2});
  ExpectNear(box.max, {6, 4, 4});
  ExpectNear(box.half, {3.5f, 3, 1});
  ExpectNear(box.centre, {2.5f, 1, 3});
}

struct MeetCase {
  const char *what;
  CPVector3 origin, direction;
  float length;
  bool meets;
};

TEST(BoxTest, AxisAlignedBoxMeetsRays) {
  const CPAxisAlignedBox box({-1, -1, -1}, {1, 1, 1});
  // All cases run against the box from -1 to 1 on each axis. From x = -5 the near face is 4 away,
  // so a length of 3.9 stops short. An origin inside counts as meeting even with length 0.
  const MeetCase cases[] = {
      {"straight through", {-5, 0, 0}, {1, 0, 0}, 10, true},
      {"too short", {-5, 0, 0}, {1, 0, 0}, 3.9f, false},
      {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 10, false},
      {"passes beside", {-5, 2, 0}, {1, 0, 0}, 10, false},
      {"parallel inside a slab", {-5, 0.5f, 0.5f}, {1, 0, 0}, 10, true},
      {"origin inside", {0, 0, 0}, {0, 0, 1}, 0, true},
      {"diagonal", {-3, -3, 0}, {0.70710678f, 0.70710678f, 0}, 10, true},
  };
  for (const MeetCase &c : cases)
    EXPECT_EQ(box.MeetsRay(c.origin, c.direction, c.length), c.meets) << c.what;
}

TEST(BoxTest, OrientedBoxCornersAndWorldCopy) {
  // Constructed from a centre and a half size: centre (1, 0, 0) and half (2, 1, 0.5) give min (-1,
  // -1, -0.5) and max (3, 1, 0.5).
  CPBoundingBox box({1, 0, 0}, {2, 1, 0.5f});
  ExpectNear(box.GetMin(), {-1, -1, -0.5f});
  ExpectNear(box.GetMax(), {3, 1, 0.5f});
  // Placed 1 up inside its owner, the owner turned 90 degrees about z and
  // moved to (10, 0, 0): x extents become y extents.
  box.SetTransform(cpm::Translation(0, 0, 1));
  // The local lift puts z at 0.5 to 1.5. The turn maps (x, y) to (-y, x), so x -1 to 3 becomes y
  // -1 to 3 and y -1 to 1 becomes x -1 to 1. The move then shifts x to 9 to 11.
  box.UpdateWorld(cpm::Multiply(cpm::RotationZ(kHalfPi), cpm::Translation(10, 0, 0)));
  const CPAxisAlignedBox world = box.GetWorldBounds();
  ExpectNear(world.min, {9, -1, 0.5f});
  ExpectNear(world.max, {11, 3, 1.5f});
}

struct HitCase {
  const char *what;
  CPVector3 origin, direction;
  float length;
  bool hit;
  float distance;
  CPPlane plane;
};

TEST(BoxTest, OrientedBoxRayHits) {
  // A unit cube (half 1) turned 45 degrees about z at (10, 0, 0): its near
  // corner on the x axis is at 10 - sqrt 2.
  CPBoundingBox box({0, 0, 0}, {1, 1, 1});
  box.UpdateWorld(cpm::Multiply(cpm::RotationZ(kHalfPi / 2), cpm::Translation(10, 0, 0)));
  CPBoundingBox cube({0, 0, 0}, {1, 1, 1});
  cube.UpdateWorld(cpm::Translation(10, 0, 0));
  const float r = 0.70710678f;
  // Planes are (nx, ny, nz, d) with n·p + d = 0. The -x face at x = 9 is (-1, 0, 0, 9), and
  // dropping from z = 5 onto the top face at z = 1 gives a distance of 4. A start at x = 12 going
  // +x is past the cube. A start inside hits at distance 0 on a plane through the start.
  const HitCase cases[] = {
      {"face -x of the cube", {0, 0, 0}, {1, 0, 0}, 100, true, 9, {-1, 0, 0, 9}},
      {"face +z from above", {10, 0, 5}, {0, 0, -1}, 100, true, 4, {0, 0, 1, -1}},
      {"too short", {0, 0, 0}, {1, 0, 0}, 8.9f, false, 0, {}},
      {"behind the origin", {12, 0, 0}, {1, 0, 0}, 100, false, 0, {}},
      {"origin inside", {10.5f, 0, 0}, {1, 0, 0}, 100, true, 0, {-1, 0, 0, 10.5f}},
  };
  for (const HitCase &c : cases) {
    // Preset to values the expected results never take.
    float distance = -1;
    CPPlane plane(0);
    ASSERT_EQ(cube.IntersectRay(c.origin, c.direction, c.length, distance, plane), c.hit) << c.what;
    if (!c.hit)
      continue;
    EXPECT_NEAR(distance, c.distance, 1e-4f) << c.what;
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(plane[i], c.plane[i], 1e-4f) << c.what << " plane " << i;
  }
  // Along y = 0.5 the turned cube is entered on its face towards -x+y.
  float distance = 0;
  CPPlane plane;
  ASSERT_TRUE(box.IntersectRay({0, 0.5f, 0}, {1, 0, 0}, 100, distance, plane));
  // The near edge is at x = 10 - √2. The -x+y face climbs at 45 degrees from it, so at y = 0.5 the
  // ray meets it 0.5 further along x.
  EXPECT_NEAR(distance, 10 - 1.41421356f + 0.5f, 1e-4f);
  EXPECT_NEAR(plane.x, -r, 1e-4f);
  EXPECT_NEAR(plane.y, r, 1e-4f);
  // The hit point lies on the recorded plane.
  const CPVector3 p(distance, 0.5f, 0);
  EXPECT_NEAR(glm::dot(CPVector3(plane), p) + plane.w, 0.0f, 1e-4f);
}

TEST(BoxTest, FlattenedBoxIsNeverHit) {
  CPBoundingBox box({0, 0, 0}, {1, 1, 1});
  // Scaling z by 0 flattens the box; the ray lies in that flat box, yet no hit may be reported.
  box.UpdateWorld(cpm::Scaling(1, 1, 0));
  float distance;
  CPPlane plane;
  EXPECT_FALSE(box.IntersectRay({0, 0, 0}, {1, 0, 0}, 10, distance, plane));
}

// A child turned 90 degrees about z: its long x extent lies along y in the
// world, and the parent's box takes it in.
TEST(BoxTest, BoxesOfARotatedChild) {
  auto root = std::make_unique<CPGameObject>("root");
  // Made with new because the root takes ownership once it is added as a child.
  auto *child = new CPGameObject("child");
  root->AddChild(child);
  child->SetBoundingBox(CPBoundingBox({0, 0, 0}, {2, 1, 1}));
  child->AddCollisionBox(CPBoundingBox({0, 0, 0}, {2, 1, 1}));
  child->SetPosition(5, 0, 0);
  child->SetRotation(cpm::QuaternionRotationAxis({0, 0, 1}, kHalfPi));
  root->SetPosition(0, 0, 1);
  root->UpdateTransform();

  // The child centre is (5, 0, 1) after the root's lift, and the turn swaps its half size to (1,
  // 2, 1), giving min (4, -2, 0) and max (6, 2, 2).
  ExpectNear(child->GetBoundingBox().min, {4, -2, 0}, "child min");
  ExpectNear(child->GetBoundingBox().max, {6, 2, 2}, "child max");
  ExpectNear(child->GetCollisionBox().max, {6, 2, 2}, "child collision max");
  // The root's box reaches x = 0 although the child's starts at 4, so it takes in the root's own
  // place as well as the child's box.
  ExpectNear(root->GetBoundingBox().min, {0, -2, 0}, "root min");
  ExpectNear(root->GetBoundingBox().max, {6, 2, 2}, "root max");
  ExpectNear(root->GetBoundingBox().centre, {3, 0, 1}, "root centre");
  ExpectNear(root->GetBoundingBox().half, {3, 2, 1}, "root half");
}

TEST(BoxTest, ShadowMatrixGrowsTheBoundingBox) {
  // Flatten onto z = 0 and push 3 along x: a shadow cast sideways.
  CPMatrix shadow = cpm::Multiply(cpm::Scaling(1, 1, 0), cpm::Translation(3, 0, 0));
  // The shadow matrix is static and shared by every object, so it is cleared again before the
  // checks; otherwise later tests would run with it.
  CPGameObject::SetShadowMatrix(&shadow);
  CPGameObject lit("lit"), unlit("unlit");
  for (CPGameObject *o : {&lit, &unlit}) {
    o->SetBoundingBox(CPBoundingBox({0, 0, 0}, {1, 1, 1}));
    o->SetPosition(0, 0, 5);
  }
  unlit.ClearShadowFlag();
  lit.UpdateTransform();
  unlit.UpdateTransform();
  CPGameObject::SetShadowMatrix(nullptr);
  // The box at z 4 to 6 is flattened to z = 0 and pushed 3 along x, to x 2 to 4. Taken together
  // with the unshadowed box that gives min (-1, -1, 0) and max (4, 1, 6). The unlit object keeps
  // min.z 4.
  ExpectNear(lit.GetBoundingBox().min, {-1, -1, 0}, "lit min");
  ExpectNear(lit.GetBoundingBox().max, {4, 1, 6}, "lit max");
  ExpectNear(unlit.GetBoundingBox().min, {-1, -1, 4}, "unlit min");
}

} // namespace
