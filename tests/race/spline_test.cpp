/*
 * Tests the path spline built from Bezier segments, using the track made by TrackFixture and small
 * paths made here. A segment's length is measured as the chord from its start to its point at t =
 * 0.9. BuildNodes spaces nodes along that measure and links them in a chain, or in a ring when the
 * path is closed; Nearest and NearestPoint then search those nodes from a cursor. Read loads a
 * binary path record and rejects a segment count that the file cannot hold.
 */
#include "TrackFixture.h"

#include "core/CPFileReader.h"

#include <filesystem>
#include <fstream>

namespace {

using Spline = TrackFixture;

// Builds straight segments joined end to end along x, each stretched so that its measured length
// is the one asked for. For example, 50 becomes about 55.56 units, whose chord to t = 0.9 is 50
// again.
std::vector<BezierSegment> StraightPieces(const std::vector<float> &lengths) {
  std::vector<BezierSegment> out;
  float x = 0.0f;
  for (float l : lengths) {
    // The chord to t = 0.9 is nine tenths of a straight segment.
    const float real = l / 0.9000001f;
    out.push_back(TrackFixture::Straight(CPVector3(x, 0, 0), CPVector3(x + real, 0, 0)));
    x += real;
  }
  return out;
}

TEST_F(Spline, SegmentLengthIsTheChordToNineTenths) {
  BezierSegment s = Straight(CPVector3(0.0f), CPVector3(100, 0, 0));
  s.ComputeLength();
  EXPECT_NEAR(s.length, 90.0f, 1e-3f);
  EXPECT_EQ(s.Point(0.0f), s.p0);
  EXPECT_NEAR(glm::length(s.Point(1.0f) - s.p3), 0.0f, 1e-4f);
}

// Two measured 50s give a total of 100, and the test pins ten nodes spaced 10.5 apart, so the last
// node sits at 94.5. A closed path links its last node back to the first; an open one leaves both
// ends null.
TEST_F(Spline, ClosedPathOfLengthHundredGetsTenNodesInARing) {
  CPSpline path;
  path.SetSegments("c_path", true, StraightPieces({50.0f, 50.0f}));
  path.BuildNodes();
  EXPECT_NEAR(path.GetTotalLength(), 100.0f, 1e-3f);
  const auto &nodes = path.GetNodes();
  ASSERT_EQ(nodes.size(), 10u);
  for (std::size_t i = 0; i < nodes.size(); ++i)
    EXPECT_FLOAT_EQ(nodes[i]->distance, 10.5f * static_cast<float>(i));
  EXPECT_EQ(nodes.back()->next, nodes.front().get());
  EXPECT_EQ(nodes.front()->prev, nodes.back().get());
  // The drawing buffers are pinned at 30 points and 30 indices for these ten nodes.
  EXPECT_EQ(path.GetLinePoints().size(), 30u);
  EXPECT_EQ(path.GetLineIndices().size(), 30u);

  CPSpline open;
  open.SetSegments("left", false, StraightPieces({50.0f, 50.0f}));
  open.BuildNodes();
  ASSERT_EQ(open.GetNodes().size(), 10u);
  EXPECT_EQ(open.GetNodes().back()->next, nullptr);
  EXPECT_EQ(open.GetNodes().front()->prev, nullptr);
}

// The ahead point is expected one node spacing further on in segment terms: 10.5 / 0.9 is about
// 11.67 units on a straight. Left and right sit kSideOffset either side, with left at +y when
// travelling along +x.
TEST_F(Spline, NodesCarryTheirAheadAndSidePointsAndSnapToTheGround) {
  const CPPathNode *n = centre->GetFirstNode();
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->centre.x, -kStraight, 1e-3f);
  EXPECT_NEAR(n->ahead.x - n->centre.x, 10.5f / 0.9f, 0.05f);
  EXPECT_NEAR(n->left.y - n->centre.y, CPSpline::kSideOffset, 1e-3f) << "left of travel";
  EXPECT_NEAR(n->right.y - n->centre.y, -CPSpline::kSideOffset, 1e-3f);
  EXPECT_NEAR(CPSpline::Angle(*n), 0.0f, 1e-3f);
  EXPECT_LE(centre->GetBoundsMin().x, -kStraight - kRadius + 1.0f);
  EXPECT_GE(centre->GetBoundsMax().y, kRadius - 1.0f);

  // The callback gets x, y and a fallback height. The fixture's world is flat, so every centre and
  // side point should land at z = 0.
  centre->SnapToGround([&](float x, float y, float fallback) { return world->GroundHeight(x, y, fallback); });
  for (const auto &node : centre->GetNodes()) {
    EXPECT_NEAR(node->centre.z, 0.0f, 1e-3f);
    EXPECT_NEAR(node->left.z, 0.0f, 1e-3f);
  }
}

// The cursor is an in-out argument. The first search sets it to node 7, and a later search with a
// radius of only 6 still finds node 9 by following on from that cursor. A search with no cursor
// far outside the radius still returns the closest node.
TEST_F(Spline, NearestFindsTheNodeAndKeepsTheCursor) {
  const auto &nodes = centre->GetNodes();
  const CPPathNode *cursor = nullptr;
  const CPVector3 at = nodes[7]->centre + CPVector3(0, 2, 0);
  const float angle = centre->NearestPoint(at, 20.0f, cursor);
  ASSERT_EQ(cursor, nodes[7].get());
  EXPECT_FLOAT_EQ(angle, CPSpline::Angle(*cursor));
  // From a cursor the search follows the car along.
  EXPECT_EQ(centre->Nearest(nodes[9]->centre, 6.0f, cursor), nodes[9].get());
  // Far away the nearest node is still found.
  const CPPathNode *far = centre->Nearest(CPVector3(0, -500, 0), 1.0f);
  ASSERT_NE(far, nullptr);
  EXPECT_LT(far->centre.y, -kRadius + 1.0f);
}

// Record layout: int32 name length, the name's bytes, int32 closed flag, int32 segment count, then
// twelve floats per segment. The good file declares 2 segments and holds 2. The short file
// declares a million but holds 2, and the negative file declares -3.
TEST_F(Spline, ReadsAPathRecordAndRefusesOneLongerThanItsFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "velbrook-spline-test";
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string &file, std::int32_t count, int segmentsWritten) {
    std::ofstream out(dir / file, std::ios::binary);
    const std::string name = "c_path";
    const auto len = static_cast<std::int32_t>(name.size());
    const std::int32_t closed = 1;
    out.write(reinterpret_cast<const char *>(&len), 4);
    out.write(name.data(), len);
    out.write(reinterpret_cast<const char *>(&closed), 4);
    out.write(reinterpret_cast<const char *>(&count), 4);
    for (int s = 0; s < segmentsWritten; ++s) {
      // P0, P3, P1, P2
      const float v[12] = {0, 0, 0, 30, 0, 0, 10, 0, 0, 20, 0, 0};
      out.write(reinterpret_cast<const char *>(v), sizeof v);
    }
  };
  write("good.lvl", 2, 2);
  write("short.lvl", 1000000, 2);
  write("negative.lvl", -3, 0);

  CPFileReader good((dir / "good.lvl").string(), false);
  ASSERT_EQ(good.Load(), 0);
  CPSpline path;
  ASSERT_TRUE(path.Read(good));
  EXPECT_EQ(path.GetPathName(), "c_path");
  EXPECT_TRUE(path.IsClosed());
  ASSERT_EQ(path.GetSegments().size(), 2u);
  EXPECT_EQ(path.GetSegments()[0].p3, CPVector3(30, 0, 0));
  EXPECT_EQ(path.GetSegments()[0].p1, CPVector3(10, 0, 0));
  // Each segment runs straight from 0 to 30 with evenly spaced control points, so its chord to t =
  // 0.9 is 27, and the two together measure 54.
  EXPECT_NEAR(path.GetTotalLength(), 54.0f, 1e-3f);

  for (const char *bad : {"short.lvl", "negative.lvl"}) {
    CPFileReader reader((dir / bad).string(), false);
    ASSERT_EQ(reader.Load(), 0);
    CPSpline refused;
    EXPECT_FALSE(refused.Read(reader)) << bad;
    EXPECT_TRUE(refused.GetSegments().empty());
  }
  EXPECT_NE(log.find("larger than the file"), std::string::npos) << log;
  std::filesystem::remove_all(dir);
}

// Neither an empty path nor a single default-constructed segment yields nodes, and every lookup on
// such a path returns null.
TEST_F(Spline, EmptyOrDegeneratePathsBuildNoNodes) {
  CPSpline empty;
  empty.BuildNodes();
  EXPECT_TRUE(empty.GetNodes().empty());
  EXPECT_EQ(empty.GetFirstNode(), nullptr);
  EXPECT_EQ(empty.Nearest(CPVector3(0.0f), 20.0f), nullptr);
  CPSpline point;
  BezierSegment s;
  point.SetSegments("c_path", true, {s});
  point.BuildNodes();
  EXPECT_TRUE(point.GetNodes().empty());
}

} // namespace
