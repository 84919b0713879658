// Flare files: one element per meaningful line, numbers scaled to the screen.
#include "interface/CPLensFlareFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Reads at 1024 by 768 unless a test gives another screen size; the text goes in as a pointer and
// a length, so it needs no terminating zero.
std::vector<CPFlareRecord> Read(const std::string &text, int w = 1024, int h = 768) {
  return ReadFlareRecords(text.data(), text.size(), w, h);
}

TEST(FlareFile, EveryMeaningfulLineIsARecordScaledToTheScreen) {
  // Read at 640 by 480: the comment line and the blank line give no record, the header line gives
  // one named "rings" with zero sizes, and a colour of -1 reads as all bits set, 0xFFFFFFFF.
  const auto records = Read("// sun and its rings\n"
                            "flare.tga\t0\t1.5\t2\t-1\t100\t50\t200\t100\n"
                            "\n"
                            "[rings]\n"
                            "other.tga\t50\t1\t1\t4278255360\t10\t10\t0\t0\n",
                            640, 480);
  ASSERT_EQ(records.size(), 3u) << "a section header line is a flare line too";
  const CPFlareRecord &sun = records[0];
  EXPECT_EQ(sun.texture, "flare.tga");
  EXPECT_EQ(sun.factor, 0);
  EXPECT_FLOAT_EQ(sun.scaleX, 1.5f);
  EXPECT_FLOAT_EQ(sun.scaleY, 2.0f);
  EXPECT_EQ(sun.colour, 0xFFFFFFFFu);
  // 640 × 100 × 0.00234375 and 480 × 50 × 0.003125
  EXPECT_EQ(sun.sizeWidth, 150);
  EXPECT_EQ(sun.sizeHeight, 75);
  // Texture offsets scale like sizes: 640 × 200 × 0.00234375 = 300 and 480 × 100 × 0.003125 = 150.
  EXPECT_EQ(sun.textureX, 300);
  EXPECT_EQ(sun.textureY, 150);
  EXPECT_EQ(records[1].texture, "rings");
  EXPECT_EQ(records[1].sizeWidth, 0);
  EXPECT_EQ(records[2].factor, 50);
  EXPECT_EQ(records[2].colour, 0xFF00FF00u);
  EXPECT_EQ(records[2].sizeWidth, 15) << "1024 × 10 × 2.4 / 1024 truncated";
}

// Unreadable fields read as zero, an integer past 32 bits saturates at 2147483647, 1e40 overflows
// the float to infinity, and a line split by spaces is one texture field. At 1024 by 768, a width
// of 20 scales to 1024 × 20 × 0.00234375 = 48, and -100 scales to -240 on both axes.
TEST(FlareFile, MissingAndMalformedNumbersReadAsZero) {
  struct Case {
    const char *line;
    std::int32_t factor, width, height;
    float scaleX;
  } cases[] = {
      {"t.tga", 0, 0, 0, 0.0f},
      {"t.tga\tabc\tx\t1\t\t20", 0, 48, 0, 0.0f},
      {"t.tga\t25\t0.5\t0.5\t0\t-100\t-100", 25, -240, -240, 0.5f},
      {"t.tga\t99999999999\t1e40\t1\t1\t2147483647\t2147483647", 2147483647, 2147483647, 2147483647, INFINITY},
      {"t.tga 7 1 1", 0, 0, 0, 0.0f},
  };
  for (const Case &c : cases) {
    const auto records = Read(c.line);
    ASSERT_EQ(records.size(), 1u) << c.line;
    EXPECT_EQ(records[0].factor, c.factor) << c.line;
    EXPECT_EQ(records[0].sizeWidth, c.width) << c.line;
    EXPECT_EQ(records[0].sizeHeight, c.height) << c.line;
    EXPECT_FLOAT_EQ(records[0].scaleX, c.scaleX) << c.line;
  }
  // Neither an empty text nor one holding only line and block comments yields a record.
  EXPECT_TRUE(Read("").empty());
  EXPECT_TRUE(Read("// nothing\n\n/* a\n block */\n").empty());
}

TEST(FlareFile, ThePathIsTheInterfaceFolders) { EXPECT_EQ(FlareFilePath("lensflare2"), "Data\\Interface\\lensflare2.int"); }

} // namespace
