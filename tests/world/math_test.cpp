/*
 * Pins the row-vector conventions of the cpm math helpers. Each test builds matrices or
 * quaternions from 90-degree rotations and translations, then checks where a point, normal or
 * quaternion ends up against a value worked out by hand. Points are rows multiplied on the left,
 * so in Multiply(A, B) the transform A acts first, and translation lives in the fourth row.
 * Quaternion results are compared up to sign, since q and -q give the same rotation.
 */
#include "world/CPMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A quarter turn in radians; kRootHalf below is sqrt(1/2), the sine and cosine of 45 degrees that
// make up a 90-degree quaternion.
constexpr float kHalfPi = 1.57079632679f;
constexpr float kRootHalf = 0.70710678f;

// Compares the components one by one with a 1e-5 tolerance, so rounding in the sine and cosine of
// kHalfPi does not fail exact checks; the label and index name the failing component.
void ExpectNear(const CPVector3 &actual, const CPVector3 &expected, const char *what) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " component " << i;
}

// Each row pins one convention with a result worked out by hand.
struct TransformCase {
  const char *what;
  CPMatrix matrix;
  CPVector3 point;
  CPVector3 expected;
};

TEST(MathTest, RowVectorConventions) {
  // Worked order example: in Rx(90) . Ry(90), y goes to z under Rx, then z to x under Ry, giving
  // (1, 0, 0). Swapping the operands leaves y fixed first, then turns it to z. T . Rz moves the
  // origin to (1, 0, 0) before turning it onto y.
  const TransformCase cases[] = {
      {"Rz(90) takes x to y", cpm::RotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
      {"Rx(90) takes y to z", cpm::RotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
      {"Ry(90) takes z to x", cpm::RotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
      {"Ry(90) takes x to -z", cpm::RotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
      {"Rx(90) . Ry(90): x applies first", cpm::Multiply(cpm::RotationX(kHalfPi), cpm::RotationY(kHalfPi)),
       {0, 1, 0}, {1, 0, 0}},
      {"Ry(90) . Rx(90): y applies first", cpm::Multiply(cpm::RotationY(kHalfPi), cpm::RotationX(kHalfPi)),
       {0, 1, 0}, {0, 0, 1}},
      {"Rx Ry Rz (90, 0, 90): x then z", cpm::RotationXYZ(kHalfPi, 0, kHalfPi), {1, 0, 0}, {0, 1, 0}},
      {"Rx Ry Rz (90, 0, 90) on y", cpm::RotationXYZ(kHalfPi, 0, kHalfPi), {0, 1, 0}, {0, 0, 1}},
      {"T . Rz: translate, then turn", cpm::Multiply(cpm::Translation(1, 0, 0), cpm::RotationZ(kHalfPi)),
       {0, 0, 0}, {0, 1, 0}},
      {"Rz . T: turn, then translate", cpm::Multiply(cpm::RotationZ(kHalfPi), cpm::Translation(1, 0, 0)),
       {0, 0, 0}, {1, 0, 0}},
      {"quaternion matrix of Rz(90)", cpm::RotationQuaternion(cpm::Quaternion(0, 0, kRootHalf, kRootHalf)),
       {1, 0, 0}, {0, 1, 0}},
      {"quaternion (1/2, 1/2, -1/2, 1/2) is Rx(90) . Ry(90)",
       cpm::RotationQuaternion(cpm::Quaternion(0.5f, 0.5f, -0.5f, 0.5f)), {0, 1, 0}, {1, 0, 0}},
  };
  // Each case maps its point as a coordinate through the matrix and checks it against the hand
  // result.
  for (const TransformCase &c : cases)
    ExpectNear(cpm::TransformCoord(c.point, c.matrix), c.expected, c.what);
}

TEST(MathTest, TranslationIsTheFourthRow) {
  const CPMatrix m = cpm::Translation(1, 2, 3);
  // At(m, row, column): the offsets sit in row 3, and column 3 of the first row stays 0, as a
  // row-vector layout requires.
  EXPECT_EQ(cpm::At(m, 3, 0), 1.0f);
  EXPECT_EQ(cpm::At(m, 3, 1), 2.0f);
  EXPECT_EQ(cpm::At(m, 3, 2), 3.0f);
  EXPECT_EQ(cpm::At(m, 0, 3), 0.0f);
  // _12 of Rz(a) is sin a: row 0 is where x goes.
  EXPECT_NEAR(cpm::At(cpm::RotationZ(kHalfPi), 0, 1), 1.0f, 1e-6f);
  // Rotating first and translating last leaves the fourth row untouched, so the offsets come back
  // exactly.
  ExpectNear(cpm::GetTranslation(cpm::Multiply(cpm::RotationZ(kHalfPi), cpm::Translation(4, 5, 6))),
             {4, 5, 6}, "translation row after a rotation");
}

struct QuaternionCase {
  const char *what;
  CPMatrix matrix;
  CPQuaternion expected; // (x, y, z, w) with w >= 0
};

TEST(MathTest, QuaternionFromMatrix) {
  const QuaternionCase cases[] = {
      {"identity", cpm::Identity(), cpm::Quaternion(0, 0, 0, 1)},
      {"Rz(90)", cpm::RotationZ(kHalfPi), cpm::Quaternion(0, 0, kRootHalf, kRootHalf)},
      {"Rx(90)", cpm::RotationX(kHalfPi), cpm::Quaternion(kRootHalf, 0, 0, kRootHalf)},
      {"Rx(90) . Ry(90)", cpm::Multiply(cpm::RotationX(kHalfPi), cpm::RotationY(kHalfPi)),
       cpm::Quaternion(0.5f, 0.5f, -0.5f, 0.5f)},
      {"translation is ignored", cpm::Multiply(cpm::RotationZ(kHalfPi), cpm::Translation(7, 8, 9)),
       cpm::Quaternion(0, 0, kRootHalf, kRootHalf)},
  };
  for (const QuaternionCase &c : cases) {
    CPQuaternion q = cpm::QuaternionFromMatrix(c.matrix);
    // Flip to the w >= 0 form the expected values use, because both signs describe the same
    // rotation and extraction may return either one.
    if (q.w < 0)
      q = -q;
    EXPECT_NEAR(q.x, c.expected.x, 1e-5f) << c.what;
    EXPECT_NEAR(q.y, c.expected.y, 1e-5f) << c.what;
    EXPECT_NEAR(q.z, c.expected.z, 1e-5f) << c.what;
    EXPECT_NEAR(q.w, c.expected.w, 1e-5f) << c.what;
  }
}

TEST(MathTest, QuaternionProductAppliesTheFirstOperandFirst) {
  const CPQuaternion qx = cpm::QuaternionRotationAxis({1, 0, 0}, kHalfPi);
  const CPQuaternion qy = cpm::QuaternionRotationAxis({0, 1, 0}, kHalfPi);
  // Composing qx then qy gives the same quaternion as the matrix Rx(90) . Ry(90) in the first
  // test, so quaternion products follow the same first-operand-first order.
  const CPQuaternion q = cpm::Multiply(qx, qy);
  EXPECT_NEAR(q.x, 0.5f, 1e-5f);
  EXPECT_NEAR(q.y, 0.5f, 1e-5f);
  EXPECT_NEAR(q.z, -0.5f, 1e-5f);
  EXPECT_NEAR(q.w, 0.5f, 1e-5f);
}

TEST(MathTest, NormalsSkipTranslation) {
  const CPMatrix m = cpm::Multiply(cpm::RotationZ(kHalfPi), cpm::Translation(5, 5, 5));
  // TransformNormal drops the translation row, so (1, 0, 0) only turns to (0, 1, 0), while
  // TransformCoord also adds (5, 5, 5) to give (5, 6, 5).
  ExpectNear(cpm::TransformNormal({1, 0, 0}, m), {0, 1, 0}, "normal");
  ExpectNear(cpm::TransformCoord({1, 0, 0}, m), {5, 6, 5}, "point");
}

} // namespace
