/*
 * Tests CPSettings, which ties each setting name to a dator bound to a global variable such as
 * g_texlod. Save writes name = value lines with CRLF endings in a fixed order, and Load parses
 * such lines back into the globals. The fixture restores defaults before and after each test, so
 * changed globals do not leak between tests, and its TempDir keeps every file in a fresh folder.
 */
#include "TempDir.h"

#include "core/CPSettings.h"

#include <gtest/gtest.h>

namespace {

// The exact file CPSettings writes with defaults: 32 CRLF lines in its own fixed order, not
// alphabetical, with fullScreen first.
const char *const kDefaultConfig = "fullScreen = 0\r\n"
                                   "friction = 0.2\r\n"
                                   "restitution = 0\r\n"
                                   "blur = 1\r\n"
                                   "shadows = 1\r\n"
                                   "bloom = 1\r\n"
                                   "weight_div = 0\r\n"
                                   "cam_speed = 0\r\n"
                                   "rolling = 0\r\n"
                                   "psystems = 25\r\n"
                                   "screenBPP = 16\r\n"
                                   "musicVolume = 0.5\r\n"
                                   "weather = 1\r\n"
                                   "startmenu = 1\r\n"
                                   "texlod = -1\r\n"
                                   "dust = 1\r\n"
                                   "aniso = 0\r\n"
                                   "mouse = 0\r\n"
                                   "plane = 0.5\r\n"
                                   "contrast = 1\r\n"
                                   "bitrate = 8\r\n"
                                   "quadlevels = 0\r\n"
                                   "channels = 2\r\n"
                                   "distance = 200\r\n"
                                   "static = 0\r\n"
                                   "bboxes = 0\r\n"
                                   "soundVolume = 0.5\r\n"
                                   "screenWidth = 640\r\n"
                                   "frequency = 22050\r\n"
                                   "lensflare = 1\r\n"
                                   "wheel = 1\r\n"
                                   "screenHeight = 480\r\n";

class Settings : public ::testing::Test {
protected:
  void SetUp() override { CPSettings::RestoreDefaults(); }
  void TearDown() override { CPSettings::RestoreDefaults(); }
  // As a fixture member, dir is constructed before SetUp runs, so each test starts in its own
  // empty folder.
  TempDir dir;
};

} // namespace

TEST_F(Settings, DefaultConfigIsExactAndStable) {
  CPSettings settings;
  EXPECT_EQ(CPSettings::Instance(), &settings);
  ASSERT_TRUE(settings.Save("config.cfg"));
  std::string first = TempDir::Read("config.cfg");
  EXPECT_EQ(first, kDefaultConfig);
  ASSERT_TRUE(settings.Save("config.cfg"));
  // Identical output across saves shows the order does not depend on anything that changes between
  // calls.
  EXPECT_EQ(TempDir::Read("config.cfg"), first) << "saving twice gives identical files";
}

TEST_F(Settings, HashIsFiveTimesPlusSignedBytes) {
  EXPECT_EQ(CPSettings::Hash(""), 0u);
  // The start value is zero, so "ab" gives 0 * 5 + 97 = 97, then 97 * 5 + 98 = 583.
  EXPECT_EQ(CPSettings::Hash("ab"), 5u * 'a' + 'b');
  // Bytes above 127 count as negative.
  EXPECT_EQ(CPSettings::Hash("\xff"), 0xFFFFFFFFu);
}

TEST_F(Settings, ChangedVariableIsSavedAndFullScreenLeads) {
  CPSettings settings;
  g_fullScreen = 1;
  g_friction = 0.35f;
  settings.Save("config.cfg");
  std::string text = TempDir::Read("config.cfg");
  // fullScreen = 1 plus CRLF is exactly 16 characters.
  EXPECT_EQ(text.substr(0, 16), "fullScreen = 1\r\n");
  // The leading CRLF checks that friction is a whole line, and 0.35 is written without trailing
  // zeros.
  EXPECT_NE(text.find("\r\nfriction = 0.35\r\n"), std::string::npos);
}

TEST_F(Settings, DatorTextFormsAndParsing) {
  CPSettings settings;
  CPDator *texlod = settings.Find("texlod");
  CPDator *volume = settings.Find("soundVolume");
  ASSERT_TRUE(texlod && volume);
  EXPECT_EQ(texlod->GetTypeName(), "CPDator");
  EXPECT_EQ(settings.Find("nonexistent"), nullptr);

  EXPECT_EQ(texlod->ToString(), "-1");
  EXPECT_TRUE(texlod->Add("5"));
  // texlod starts at -1, so adding 5 gives 4 and subtracting 10 then gives -6.
  EXPECT_EQ(g_texlod, 4);
  EXPECT_TRUE(texlod->Subtract("10"));
  EXPECT_EQ(g_texlod, -6);
  EXPECT_TRUE(texlod->Equals("-6"));
  // NotEquals holds for "-6.0" even though it names the same number as the stored value.
  EXPECT_TRUE(texlod->NotEquals("-6.0"));
  EXPECT_FALSE(texlod->HasMultipleValues());

  // Unparseable text leaves the variable alone; leading whitespace does not parse.
  for (const char *bad : {"abc", "", " 5", "7x", "0.5"}) {
    EXPECT_FALSE(texlod->Assign(bad)) << bad;
    EXPECT_EQ(g_texlod, -6) << bad;
  }
  // The float dator accepts decimal text that the integer dator rejects.
  EXPECT_TRUE(volume->Assign("0.25"));
  EXPECT_FLOAT_EQ(g_soundVolume, 0.25f);
  g_frequency = 22050;
  EXPECT_EQ(settings.Find("frequency")->ToString(), "22050");
  g_plane = 0.123456789f;
  EXPECT_EQ(settings.Find("plane")->ToString(), "0.123457") << "six significant digits";
}

TEST_F(Settings, LoadKeepsPlayerChoicesAndIgnoresJunk) {
  TempDir::Write("config.cfg", "fullScreen = 1\r\n"
                               "distance = 350\r\n"
                               "musicVolume = 0.75\r\n"
                               "bloom = lots\r\n"
                               "unknownSetting = 3\r\n"
                               "// comment\r\n"
                               "garbage line\r\n");
  CPSettings settings;
  // Load succeeds on a file with junk: known names take parsed values, and unknown names, comments
  // and stray lines are skipped without adding names.
  EXPECT_TRUE(settings.Load("config.cfg"));
  EXPECT_EQ(g_fullScreen, 1);
  EXPECT_EQ(g_distance, 350);
  EXPECT_FLOAT_EQ(g_musicVolume, 0.75f);
  EXPECT_EQ(g_bloom, 1) << "value that does not parse keeps the default";
  // 32 is the count of registered settings, unchanged by the unknown name in the file.
  EXPECT_EQ(settings.Names().size(), 32u);
  EXPECT_FALSE(settings.Load("missing.cfg"));
}

TEST_F(Settings, RegisteringANameAgainReplacesItsDator) {
  CPSettings settings;
  int other = 77;
  CPIntDator replacement(&other);
  settings.RegisterSetting("distance", &replacement);
  // Registering an existing name swaps its dator and keeps the count at 32.
  EXPECT_EQ(settings.Find("distance"), &replacement);
  EXPECT_EQ(settings.Names().size(), 32u);
  settings.Save("config.cfg");
  // Save reads through the new dator, so the line shows other's value, 77.
  EXPECT_NE(TempDir::Read("config.cfg").find("distance = 77\r\n"), std::string::npos);
  settings.RegisterSetting("distance", settings.Find("static")); // drop the stack dator
}

TEST_F(Settings, FailedSaveReportsAndLeavesOldFile) {
  CPSettings settings;
  TempDir::Write("config.cfg", "old");
  // A file where a folder should be: nothing can be created below it.
  EXPECT_FALSE(settings.Save("config.cfg/inner.cfg"));
  // The failed save leaves the existing file as it was.
  EXPECT_EQ(TempDir::Read("config.cfg"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "no temporary left";
}
