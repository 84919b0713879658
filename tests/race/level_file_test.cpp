/*
 * Checks the binary level format through a write-then-read cycle: SampleLevel builds a level with
 * every record kind, Bytes writes it into a CPFileWriter's buffer, and ReadBytes feeds those bytes
 * to a CPFileReader image for CPLevelFile::Read. PutInt overwrites a 4-byte count in place, so
 * tests can damage known offsets found by adding up field sizes. Other tests check that truncated
 * or out-of-range input fails without changing the target level, that names containing path
 * separators or ".." are refused, that missing required records are reported, and how record names
 * map to base and model names.
 */
#include "race/CPLevelFile.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

CPLevelFile SampleLevel() {
  CPLevelFile level;
  level.header = {1.0f, 2.0f, 1500.0f, 4.0f};
  level.lightCount = 3;
  for (int i = 0; i < 12; ++i)
    level.lightMatrix[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.5f;
  // Every object gets the same rotation and scale, so only the name and position tell the records
  // apart.
  auto object = [&](const char *name, CPVector3 p) {
    CPLevelObjectRecord r;
    r.name = name;
    r.position = p;
    r.rotation = CPVector4(0.0f, 0.0f, 0.7071f, 0.7071f);
    r.scale = CPVector3(2.0f, 1.0f, 0.5f);
    level.objects.push_back(r);
  };
  object("player", {0, -5, 1});
  object("enemy1", {3, -5, 1});
  // The comma makes this name a case for LevelBaseName below, where trailing-digit stripping stops
  // at the comma.
  object("checkpoint7,6", {50, 0, 0});
  object("stolb_start_left", {-6, 0, 0});
  object("stolb_start_right", {6, 0, 0});
  // An empty name must also read back unchanged.
  object("", {0, 0, 0});
  for (const char *name : {"c_path", "left", "junk", "right"}) {
    CPLevelPathRecord path;
    path.name = name;
    // Every path is closed except "left", which the round-trip test checks at index 1.
    path.closed = std::strcmp(name, "left") != 0;
    for (int s = 0; s < 3; ++s) {
      BezierSegment seg;
      seg.p0 = CPVector3(s * 10.0f, 0, 0);
      seg.p1 = CPVector3(s * 10.0f + 3, 1, 0);
      seg.p2 = CPVector3(s * 10.0f + 7, 1, 0);
      seg.p3 = CPVector3(s * 10.0f + 10, 0, 0);
      path.segments.push_back(seg);
    }
    level.paths.push_back(path);
  }
  return level;
}

std::string Bytes(const CPLevelFile &level) {
  CPFileWriter out("unused.lvl", false);
  level.Write(out);
  // The whole file is the writer's buffer. No file is read back from disk.
  return std::string(out.Buffer().begin(), out.Buffer().end());
}

bool ReadBytes(const std::string &bytes, CPLevelFile &level) {
  CPFileReader in("Data\\Levels\\test.lvl", false);
  in.SetImage(bytes);
  return level.Read(in);
}

// Writes in host byte order over bytes already present, so at + 4 must not be past the end of the
// string.
void PutInt(std::string &bytes, std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

} // namespace

TEST(LevelFile, WrittenFileReadsBackRecordForRecord) {
  const CPLevelFile level = SampleLevel();
  CPLevelFile back;
  ASSERT_TRUE(ReadBytes(Bytes(level), back));
  EXPECT_EQ(back.header, level.header);
  EXPECT_EQ(back.lightCount, 3);
  EXPECT_EQ(back.lightMatrix, level.lightMatrix);
  ASSERT_EQ(back.objects.size(), level.objects.size());
  for (std::size_t i = 0; i < level.objects.size(); ++i) {
    EXPECT_EQ(back.objects[i].name, level.objects[i].name);
    EXPECT_EQ(back.objects[i].position, level.objects[i].position);
    EXPECT_EQ(back.objects[i].rotation, level.objects[i].rotation);
    EXPECT_EQ(back.objects[i].scale, level.objects[i].scale);
  }
  ASSERT_EQ(back.paths.size(), 4u);
  EXPECT_EQ(back.paths[2].name, "junk");
  EXPECT_FALSE(back.paths[1].closed);
  EXPECT_TRUE(back.paths[3].closed);
  ASSERT_EQ(back.paths[3].segments.size(), 3u);
  // Segment 2 of any path starts at s * 10 = 20, so p1 = (23, 1, 0) and p3 = (30, 0, 0).
  EXPECT_EQ(back.paths[3].segments[2].p1, CPVector3(23, 1, 0));
  EXPECT_EQ(back.paths[3].segments[2].p3, CPVector3(30, 0, 0));
  EXPECT_TRUE(back.MissingRecords().empty());
}

TEST(LevelFile, SegmentsAreStoredStartEndThenControls) {
  CPLevelFile level;
  CPLevelPathRecord path;
  path.name = "c_path";
  BezierSegment s;
  s.p0 = CPVector3(1, 2, 3);
  s.p1 = CPVector3(4, 5, 6);
  s.p2 = CPVector3(7, 8, 9);
  s.p3 = CPVector3(10, 11, 12);
  path.segments.push_back(s);
  level.paths.push_back(path);
  const std::string bytes = Bytes(level);
  // header, no lights, no objects, path count, name, closed, segment count
  const std::size_t at = 16 + 4 + 4 + 4 + 4 + 6 + 4 + 4;
  // One segment is four 3-float points, 48 bytes, and must end the file.
  ASSERT_EQ(bytes.size(), at + 48);
  float stored[12];
  std::memcpy(stored, bytes.data() + at, sizeof stored);
  // Stored order is p0, p3, p1, p2: the endpoints first, then the two controls.
  const float expected[12] = {1, 2, 3, 10, 11, 12, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(stored[i], expected[i]) << i;
}

TEST(LevelFile, EveryTruncationFailsAndKeepsTheEarlierLevel) {
  const std::string bytes = Bytes(SampleLevel());
  // Every proper prefix, from empty up to one byte short, must fail.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    CPLevelFile level;
    // A sentinel that a failed read must not overwrite, so a read cannot fill the level in part
    // before it fails.
    level.header[0] = 42.0f;
    EXPECT_FALSE(ReadBytes(bytes.substr(0, n), level)) << n;
    EXPECT_EQ(level.header[0], 42.0f) << n;
    EXPECT_TRUE(level.objects.empty());
    EXPECT_TRUE(level.paths.empty());
  }
}

TEST(LevelFile, CountsLargerThanTheFileFail) {
  const CPLevelFile sample = SampleLevel();
  const std::string bytes = Bytes(sample);
  const std::size_t lightCount = 16;
  // After the light count field come 4 + 48 + 2 * 28 bytes for this sample. Then each object
  // record adds a 4-byte name length, the name and 40 bytes: position 12, rotation 16 and scale
  // 12.
  const std::size_t objectCount = lightCount + 4 + 4 + 48 + 2 * 28;
  std::size_t pathCount = objectCount + 4;
  for (const CPLevelObjectRecord &r : sample.objects)
    pathCount += 4 + r.name.size() + 40;
  // Skips the path count, the first name's length and "c_path" (6 bytes), and the closed flag.
  const std::size_t firstSegmentCount = pathCount + 4 + 4 + 6 + 4;
  struct Case {
    std::size_t at;
    std::int32_t value;
  } cases[] = {
      {lightCount, 0x7fffffff}, {lightCount, -1},     {objectCount, 1 << 28}, {objectCount, -5},
      {objectCount + 4, 100000},  {pathCount, 1 << 30}, {pathCount, -1},        {firstSegmentCount, 0x40000000},
  };
  for (const Case &c : cases) {
    std::string damaged = bytes;
    PutInt(damaged, c.at, c.value);
    CPLevelFile level;
    EXPECT_FALSE(ReadBytes(damaged, level)) << "at " << c.at << " value " << c.value;
  }
}

TEST(LevelFile, RecordNamesThatReachOutOfTheDataFolderFail) {
  // A forward slash is refused as well as "..", even without "..".
  for (const char *name : {"../../secret", "a\\..\\b", "..", "meshes/crate"}) {
    CPLevelFile level = SampleLevel();
    level.objects[2].name = name;
    CPLevelFile back;
    EXPECT_FALSE(ReadBytes(Bytes(level), back)) << name;
  }
}

TEST(LevelFile, MissingRecordsAreNamed) {
  CPLevelFile level = SampleLevel();
  level.objects.erase(level.objects.begin());    // player
  level.objects.erase(level.objects.begin() + 3); // stolb_start_right
  level.paths.erase(level.paths.begin());         // c_path
  // The names come in a fixed order, not the order of removal. After the first erase, index 3 is
  // stolb_start_right.
  EXPECT_EQ(level.MissingRecords(), (std::vector<std::string>{"player", "c_path", "stolb_start_right"}));
  EXPECT_EQ(CPLevelFile().MissingRecords(),
            (std::vector<std::string>{"player", "c_path", "left", "right", "stolb_start_left", "stolb_start_right"}));
}

TEST(LevelFile, BaseAndModelNames) {
  struct Case {
    const char *record, *base, *model;
  } cases[] = {
      {"checkpoint12", "checkpoint", "checkpoint.rdf"}, {"checkpoint7,6", "checkpoint7,", "checkpoint.rdf"},
      {"checkpoint03", "checkpoint", "checkpoint.rdf"}, {"checkpoint_a2", "checkpoint_a", "checkpoint_a.rdf"},
      {"enemy_a", "enemy_a", "enemy_a.rdf"},            {"crate3", "crate", "crate.rdf"},
      {"12", "", ".rdf"},                               {"player", "player", "player.rdf"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LevelBaseName(c.record), c.base) << c.record;
    EXPECT_EQ(LevelModelName(c.record), c.model) << c.record;
  }
}
