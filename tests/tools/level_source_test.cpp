/*
 * Checks the level source parser: text with [level], [objects] and [path] sections is parsed into
 * a CPLevelFile, written with CPFileWriter and read back with CPFileReader, and the result is
 * compared field by field. Parse and ThroughTheFile are the two steps the first test chains, and
 * the second test adds FormatLevelSource. A formatted copy of a parsed level must write the same
 * bytes as the original. Faulty input must report the file and line and leave the target level
 * untouched. A checked-in sample source must build into exactly the bytes of its checked-in level
 * file.
 */
#include "CPLevelSource.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Objects take 3 numbers (position), 7 (position and an x, y, z, w rotation, so player's w is the
// seventh) or 10 (plus a scale). The quoted name keeps its comma as part of the name. c_path is
// closed with four points, left has one explicit segment of four control points (12 numbers), and
// right is open with three points.
const char *kSource = R"(// a test circuit
[level]
header = 0, 0, 1500, 0
light = 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0

[objects]
player = 0, -5, 0.5, 0, 0, 0.7071068, 0.7071068
enemy1 = 4, -5, 0.5
"checkpoint1,6" = 100, 0, 0
crate = 10, 10, 0, 0, 0, 0, 1, 2, 2, 2
stolb_start_left = -6, 0, 0
stolb_start_right = 6, 0, 0

[path c_path]
closed = 1
point = 0, 0, 0
point = 100, 0, 0
point = 100, 100, 0
point = 0, 100, 0

[path left]
segment = 0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0

[path right]
point = 0, 0, 0
point = 10, 0, 0
point = 20, 5, 0
)";

// A failed parse fails the current test with the parser's message but still returns the level, so
// the caller's checks go on and report too.
CPLevelFile Parse(const std::string &text) {
  CPLevelFile level;
  std::string error;
  EXPECT_TRUE(ParseLevelSource(text, "test.txt", level, error)) << error;
  return level;
}

// The bytes go straight from the writer's memory buffer into the reader's image, so the round trip
// needs no file on disk.
CPLevelFile ThroughTheFile(const CPLevelFile &level) {
  CPFileWriter out("unused.lvl", false);
  level.Write(out);
  CPFileReader in("Data\\Levels\\test.lvl", false);
  in.SetImage(std::string(out.Buffer().begin(), out.Buffer().end()));
  CPLevelFile back;
  EXPECT_TRUE(back.Read(in));
  return back;
}

} // namespace

TEST(LevelSource, SourceBecomesAFileTheReaderReads) {
  const CPLevelFile level = ThroughTheFile(Parse(kSource));
  EXPECT_EQ(level.header[2], 1500.0f);
  EXPECT_EQ(level.lightCount, 1);
  EXPECT_EQ(level.lightMatrix[5], 1.0f);
  // Six object lines give six records, kept in source order, which the index checks below rely on.
  ASSERT_EQ(level.objects.size(), 6u);
  EXPECT_EQ(level.objects[0].name, "player");
  EXPECT_FLOAT_EQ(level.objects[0].rotation.w, 0.7071068f);
  EXPECT_EQ(level.objects[1].rotation, CPVector4(0, 0, 0, 1));
  EXPECT_EQ(level.objects[1].scale, CPVector3(1.0f));
  EXPECT_EQ(level.objects[2].name, "checkpoint1,6");
  // The test expects the model name to be derived from the object name, "checkpoint1,6" giving
  // "checkpoint.rdf".
  EXPECT_EQ(LevelModelName(level.objects[2].name), "checkpoint.rdf");
  EXPECT_EQ(level.objects[3].scale, CPVector3(2.0f));
  EXPECT_TRUE(level.MissingRecords().empty());

  const CPLevelPathRecord *centre = level.FindPath("c_path");
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(centre->closed);
  ASSERT_EQ(centre->segments.size(), 4u);
  // Closed: the curve passes every point and comes back to the first.
  EXPECT_EQ(centre->segments[1].p0, CPVector3(100, 0, 0));
  EXPECT_EQ(centre->segments[3].p3, CPVector3(0, 0, 0));
  // Smooth: each joint's controls lie on one line through it.
  for (std::size_t i = 0; i < 4; ++i) {
    // The end of segment i meets the start of segment (i + 1) % 4; the modulo wraps the last
    // segment back to the first, as a closed path needs.
    const BezierSegment &a = centre->segments[i], &b = centre->segments[(i + 1) % 4];
    const CPVector3 in = glm::normalize(a.p3 - a.p2), out = glm::normalize(b.p1 - b.p0);
    // Unit tangents into and out of the joint must point the same way, so their dot product is 1
    // within 1e-5.
    EXPECT_NEAR(glm::dot(in, out), 1.0f, 1e-5f) << i;
  }
  const CPLevelPathRecord *left = level.FindPath("left");
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->closed);
  ASSERT_EQ(left->segments.size(), 1u);
  EXPECT_EQ(left->segments[0].p1, CPVector3(1, 1, 0));
  EXPECT_EQ(left->segments[0].p3, CPVector3(3, 0, 0));
  // Open: n points give n - 1 segments ending on the last point.
  ASSERT_EQ(level.FindPath("right")->segments.size(), 2u);
  EXPECT_EQ(level.FindPath("right")->segments[1].p3, CPVector3(20, 5, 0));
}

TEST(LevelSource, FormattedSourceParsesToTheSameFile) {
  const CPLevelFile level = Parse(kSource);
  // If formatting dropped or changed anything the file keeps, re-parsing would write different
  // bytes.
  const CPLevelFile again = Parse(FormatLevelSource(level));
  CPFileWriter a("a", false), b("b", false);
  level.Write(a);
  again.Write(b);
  EXPECT_EQ(a.Buffer(), b.Buffer());
}

TEST(LevelSource, FaultsNameTheLine) {
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"player = 1, 2, 3\n", "test.txt:1: \"player\" outside a section"},
      {"[objects]\nplayer = 1, 2\n", "test.txt:2: object \"player\" needs 3, 7 or 10 numbers"},
      {"[objects]\nplayer = 1, two, 3\n", "test.txt:2: object \"player\" needs 3, 7 or 10 numbers"},
      {"[objects]\nplayer = 1, 2, 1e99\n", "test.txt:2: object \"player\" needs 3, 7 or 10 numbers"},
      {"[level]\nheader = 1, 2, 3\n", "test.txt:2: expected header = 4 numbers or light = 12 numbers"},
      {"[terrain]\n", "test.txt:1: unknown section [terrain]"},
      {"[objects]\nplayer\n", "test.txt:2: expected name = values"},
      {"[path c_path]\npoint = 1, 2, 3\n", "test.txt: path \"c_path\" has a single point"},
      {"[path x]\npoint = 1, 2, 3\npoint = 1, 2, 4\nsegment = 0,0,0,0,0,0,0,0,0,0,0,0\n",
       "test.txt: path \"x\" mixes points and segments"},
  };
  for (const Case &c : cases) {
    CPLevelFile level;
    // A sentinel value: a failed parse must leave the level as it was, so 7 must survive every
    // case.
    level.header[0] = 7.0f;
    std::string error;
    // The last two cases give only the file name, with no line number, in their messages.
    EXPECT_FALSE(ParseLevelSource(c.text, "test.txt", level, error)) << c.text;
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(level.header[0], 7.0f);
  }
}

TEST(LevelSource, SampleLevelFileIsBuiltFromItsSource) {
  // VELBROOK_SOURCE_DIR is joined to the path by string literal concatenation, so it must expand
  // to a string literal.
  std::ifstream source(VELBROOK_SOURCE_DIR "/tools/levels/demo.txt", std::ios::binary);
  ASSERT_TRUE(source);
  std::stringstream text;
  text << source.rdbuf();
  const CPLevelFile level = Parse(text.str());
  EXPECT_TRUE(level.MissingRecords().empty());
  CPFileWriter out("unused.lvl", false);
  level.Write(out);
  std::ifstream built(VELBROOK_SOURCE_DIR "/game/Data/Levels/demo.lvl", std::ios::binary);
  ASSERT_TRUE(built);
  const std::string bytes((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
  // Compared as whole byte strings, so any change to the writer or to demo.txt fails here until
  // demo.lvl is rebuilt.
  EXPECT_EQ(std::string(out.Buffer().begin(), out.Buffer().end()), bytes)
      << "rebuild with tools/levels/build.sh";
}
