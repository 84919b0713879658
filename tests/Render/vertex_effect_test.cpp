/*
 * Checks the vertex effects that CreateVertexEffect builds from a kind name and string parameters.
 * Each test runs the kernel once with a time step and then calls Apply on vertices. The effects
 * read that step from the kernel, so Step must come before Apply. Repeated Apply calls without a
 * new Step keep advancing by the same amount.
 */
#include "Render/CPVertexEffect.h"

#include "core/CPKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A kernel whose published frame step is what the effects read.
class VertexEffectTest : public ::testing::Test {
protected:
  void Step(float dt) { kernel_.RunTasks(dt); }

  static CPMeshVertex Vertex() {
    CPMeshVertex v{};
    v.diffuse = 0xFF102030u;
    return v;
  }

  CPKernel kernel_;
};

std::unique_ptr<CPVertexEffect> Make(const std::string &kind, const std::vector<std::string> &p) {
  return std::unique_ptr<CPVertexEffect>(CreateVertexEffect(kind, p));
}

} // namespace

TEST_F(VertexEffectTest, AnimCyclesThroughTheAtlasRowByRow) {
  // With parameters 4, 2 and 8 and a 0.125 s step, each Apply moves one cell. u advances by 0.25
  // across four columns, then v by 0.5 to the second row, and after eight cells the origin is back
  // at 0, 0. The vertex's own u and v of 1 are scaled to one cell, 0.25 by 0.5.
  auto anim = Make("ANIM", {"4", "2", "8"});
  ASSERT_TRUE(anim);
  Step(0.125f);
  const float expected[][2] = {{0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {0, 0.5f}, {0.25f, 0.5f},
                               {0.5f, 0.5f}, {0.75f, 0.5f}, {0, 0}};
  for (const auto &origin : expected) {
    CPMeshVertex v = Vertex();
    v.u0 = 1.0f;
    v.v0 = 1.0f;
    anim->Apply(&v, &v, 1);
    EXPECT_FLOAT_EQ(v.u0, origin[0] + 0.25f);
    EXPECT_FLOAT_EQ(v.v0, origin[1] + 0.5f);
  }
}

TEST_F(VertexEffectTest, MovingTexScrollsAndWrapsIntoTheUnitRange) {
  auto moving = Make("movingtex", {"0.5", "0"});
  ASSERT_TRUE(moving);
  // Each Apply adds 0.5 × 0.25 = 0.125 to u, so twenty calls cover 2.5 and have to wrap.
  Step(0.25f);
  float previous = -1.0f;
  bool wrapped = false;
  for (int i = 0; i < 20; ++i) {
    CPMeshVertex v = Vertex();
    moving->Apply(&v, &v, 1);
    EXPECT_GE(v.u0, 0.0f);
    EXPECT_LE(v.u0, 1.0f);
    EXPECT_EQ(v.v0, 0.0f);
    if (previous >= 0.0f) {
      if (v.u0 < previous) {
        wrapped = true;
        EXPECT_NEAR(v.u0 + 1.0f - previous, 0.125f, 1e-5f);
      } else {
        EXPECT_NEAR(v.u0 - previous, 0.125f, 1e-5f);
      }
    }
    previous = v.u0;
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(VertexEffectTest, FadeReachesZeroStaysThereAndResets) {
  auto fade = Make("fade", {"100"});
  ASSERT_TRUE(fade);
  // At 100 a 0.51 s step takes 51 off alpha per Apply: 255 → 204 → 153 → 102 → 51 after four
  // calls, then it holds at 0. Reset starts again from 255, which gives 204.
  Step(0.51f);
  CPMeshVertex v = Vertex();
  for (int i = 0; i < 4; ++i)
    fade->Apply(&v, &v, 1);
  EXPECT_EQ(v.diffuse >> 24, 51u);
  EXPECT_EQ(v.diffuse & 0xFFFFFFu, 0xFFFFFFu);
  for (int i = 0; i < 3; ++i) {
    fade->Apply(&v, &v, 1);
    EXPECT_EQ(v.diffuse, 0x00FFFFFFu);
  }
  fade->Reset();
  fade->Apply(&v, &v, 1);
  EXPECT_EQ(v.diffuse >> 24, 204u);
}

TEST_F(VertexEffectTest, FlickScalesTheSourceAlpha) {
  auto flick = Make("flick", {"3", "200", "200"});
  ASSERT_TRUE(flick);
  Step(0.1f);
  const CPMeshVertex source = Vertex();
  CPMeshVertex out{};
  flick->Apply(&out, &source, 1);
  // Apply writes into its first pointer and reads the second, so the source keeps its colour while
  // the output gets alpha 200 and white RGB.
  EXPECT_EQ(out.diffuse, (200u << 24) | 0xFFFFFFu);
  EXPECT_EQ(source.diffuse, 0xFF102030u);
}

TEST_F(VertexEffectTest, EnvironmentMapsPositionAndNormalIntoTheSecondPair) {
  auto env = Make("environment", {"2"});
  ASSERT_TRUE(env);
  CPMeshVertex v = Vertex();
  v.x = 3.0f;
  v.y = -1.0f;
  v.nx = 0.5f;
  v.ny = 1.0f;
  v.u0 = 0.7f;
  env->Apply(&v, &v, 1);
  // The expected values equal (x + nx) / 2 and (y + ny) / 2 for the parameter 2: (3 + 0.5) / 2 =
  // 1.75 and (-1 + 1) / 2 = 0.
  EXPECT_FLOAT_EQ(v.u1, 1.75f);
  EXPECT_FLOAT_EQ(v.v1, 0.0f);
  EXPECT_FLOAT_EQ(v.u0, 0.7f);
}

TEST_F(VertexEffectTest, ACloneCarriesTheCurrentState) {
  auto fade = Make("fade", {"100"});
  // A one-second step takes 100 per call, leaving 155 after the first Apply; the clone continues
  // from there to 55 rather than restarting.
  Step(1.0f);
  CPMeshVertex v = Vertex();
  fade->Apply(&v, &v, 1);
  std::unique_ptr<CPVertexEffect> copy(fade->Clone());
  copy->Apply(&v, &v, 1);
  EXPECT_EQ(v.diffuse >> 24, 55u);
}

TEST(VertexEffectFactoryTest, BadItemsCreateNothing) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> bad = {
      {"flick", {"1", "2"}},       {"flick", {"1", "x", "3"}}, {"anim", {"4", "2"}},
      {"fade", {"1e3"}},           {"environment", {}},        {"ripple", {"1"}},
      {"movingtex", {"1", "2", "3"}}};
  for (const auto &[kind, parameters] : bad)
    EXPECT_EQ(CreateVertexEffect(kind, parameters), nullptr) << kind;
}
