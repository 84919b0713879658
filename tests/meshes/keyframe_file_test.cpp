/*
 * Round-trips CPKeyframeFile through the bytes Write produces and Read from an in-memory image. It
 * then checks that each truncated or corrupted image is refused with a log line naming the file.
 */
#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace meshfix;

namespace {

// Track "Door" has three keys lasting 0.5, 1.0 and 1.5 s, with translation k in m[3]; "lid" has
// none, so an empty track is covered.
CPKeyframeFile Sample() {
  CPKeyframeFile file;
  CPKeyframeTrack door;
  door.name = "Door";
  for (int k = 0; k < 3; ++k) {
    CPKeyframe key;
    key.duration = 0.5f * static_cast<float>(k + 1);
    key.m = {1, 0, 0, static_cast<float>(k), 0, 1, 0, 0, 0, 0, 1, 0};
    door.keys.push_back(key);
  }
  file.tracks.push_back(door);
  file.tracks.push_back({"lid", {}});
  return file;
}

bool Read(const std::string &bytes, CPKeyframeFile &back) {
  CPFileReader reader("anim.kfa", false);
  reader.SetImage(bytes);
  return back.Read(reader);
}

} // namespace

TEST(KeyframeFile, WriteThenReadKeepsKeysAndLowersNames) {
  CPKeyframeFile back;
  ASSERT_TRUE(Read(Bytes(Sample()), back));
  ASSERT_EQ(2u, back.tracks.size());
  EXPECT_EQ("door", back.tracks[0].name);
  ASSERT_EQ(3u, back.tracks[0].keys.size());
  EXPECT_FLOAT_EQ(1.5f, back.tracks[0].keys[2].duration);
  EXPECT_FLOAT_EQ(2.0f, back.tracks[0].keys[2].m[3]);
  EXPECT_EQ("lid", back.tracks[1].name);
  EXPECT_TRUE(back.tracks[1].keys.empty());
}

TEST(KeyframeFile, EveryTruncationFailsWithALogLine) {
  std::string bytes = Bytes(Sample());
  // Every shorter prefix, the empty one included, must fail.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    LogCatcher log;
    CPKeyframeFile back;
    EXPECT_FALSE(Read(bytes.substr(0, cut), back)) << cut;
    EXPECT_NE(std::string::npos, log.Text().find("anim.kfa")) << cut;
  }
}

TEST(KeyframeFile, OversizedCountsAreRefused) {
  struct Case {
    std::size_t offset;
    std::int32_t value;
    const char *message;
  };
  // track count at 0, the first name's length at 4, its key count after "Door".
  const Case cases[] = {{0, 1 << 30, "count of tracks"},
                        {4, 1 << 30, "count of track name"},
                        {12, 1 << 20, "count of keys"},
                        {12, -3, "negative count of keys"}};
  for (const Case &c : cases) {
    std::string bytes = Bytes(Sample());
    // memcpy writes the value in host byte order.
    std::memcpy(&bytes[c.offset], &c.value, 4);
    LogCatcher log;
    CPKeyframeFile back;
    EXPECT_FALSE(Read(bytes, back)) << c.message;
    EXPECT_NE(std::string::npos, log.Text().find(c.message)) << log.Text();
  }
}

TEST(KeyframeFile, AnEmptyTrackNameReads) {
  CPKeyframeFile file;
  file.tracks.push_back({"", {CPKeyframe{}}});
  CPKeyframeFile back;
  ASSERT_TRUE(Read(Bytes(file), back));
  ASSERT_EQ(1u, back.tracks.size());
  EXPECT_EQ("", back.tracks[0].name);
  EXPECT_EQ(1u, back.tracks[0].keys.size());
}
