/*
 * Tests the sky file readers on text built in memory: skyscape lines read in their fixed order,
 * cloud files scaled and turned as they load, damaged files that log a message naming the file and
 * keep what was read, and file names that must stay inside the game's data folders. SkyText,
 * Skyscape, Keyframe and OneKeyframe put together skyscape text in the order the reader expects,
 * with counts that can be set apart from the text that follows them. The loading tests write files
 * into the fixture's game folder, load them through CPSkyscape and search the fixture's kept log
 * for the messages.
 */
#include "SkyFixture.h"

#include "DynamicSky/CPSkyFiles.h"
#include "core/CPPath.h"

#include <cmath>

namespace {

// Passes "test.txt" as the file name, which the damaged-file tests look for in what gets logged.
bool Read(const std::string &text, CPSkyscapeFile &file) {
  return ReadSkyscapeFile(text.data(), text.size(), "test.txt", file);
}

// A skyscape with one layer and K = 2 points.
struct SkyText {
  std::string scale = "4";
  std::string start = "0";
  std::string texture = "data\\textures\\skydome.tga";
  std::string phases = "phases0.txt";
  // The keyframes text goes in unchanged between the phases line and the layer lines, and count is
  // written on its own, so a test can declare more or fewer keyframes than the text holds.
  std::string keyframes;
  int count = 0;
  std::vector<std::string> groups;

  std::string Text() const {
    // The groups line takes its number from groups.size(), so it always matches the group lines
    // added after the layer.
    std::string t = "scale " + scale + "\nstart " + start + "\na 100\nb 50\nn 8\ncentre 0 0 0\ntex " + texture +
                    "\nfx data\\effects\\sky_dome.fx\npoints 2\nkeyframes " + std::to_string(count) +
                    "\nlayers 1\nlt data\\textures\\cloud_layer.tga\nle data\\effects\\volume_cloud.fx\ngroups " +
                    std::to_string(groups.size()) + "\nphases " + phases + "\n" + keyframes +
                    "dir 0 0 1\nradius 500\nsize 10\nangle 90\nlines 1\nwisp 0 30 1\n";
    for (const std::string &g : groups)
      t += "group " + g + "\n";
    return t;
  }
};

// start picks the first keyframe, and count goes into the keyframes line without being checked
// against the keyframes text; the huge and negative count cases are built this way.
std::string Skyscape(int start, const std::string &keyframes, int count) {
  SkyText t;
  t.start = std::to_string(start);
  t.keyframes = keyframes;
  t.count = count;
  return t.Text();
}

// Angles are in degrees: 90 reads back as π/2 and "la 180" as π. With doubled = 1 the sun and
// cloud colours come back doubled, (10, 20, 30) as (20, 40, 60), while the ambient stays (70, 80,
// 90).
std::string Keyframe(float duration, int doubled, float angle = 0) {
  return "d " + std::to_string(duration) + "\nlight 1\nangle " + std::to_string(angle) +
         "\nchannel 2\np 1 2 3\np 4 5 6\nsun 10 20 30\ncloud 40 50 60\namb 70 80 90\nfog 1 1 1\n"
         "dir 0 0 -1\nr 0.5\ng 0.5\nb 0.5\ndouble " +
         std::to_string(doubled) + "\nla 180\nls 1\nlo 0.5\nlv 7\n";
}

// A skyscape of one keyframe with what `change` makes different.
template <class Change> std::string OneKeyframe(Change change) {
  // Starts from one keyframe of duration 10, not doubled, before change edits a field, so each
  // damaged case differs from a good file in one value.
  SkyText t;
  t.keyframes = Keyframe(10, 0);
  t.count = 1;
  change(t);
  return t.Text();
}

} // namespace

TEST(SkyFiles, SkyscapeReadsEveryLineInOrder) {
  CPSkyscapeFile file;
  // The second keyframe differs from the first in its duration (20) and its doubling flag, which
  // is what the checks on keyframes[1] below rely on.
  ASSERT_TRUE(Read(Skyscape(0, Keyframe(10, 0, 90) + Keyframe(20, 1), 2), file));
  EXPECT_FLOAT_EQ(file.timeScale, 4.0f);
  EXPECT_EQ(file.texture, "data\\textures\\skydome.tga");
  EXPECT_EQ(file.phaseList, "phases0.txt");
  ASSERT_EQ(file.keyframes.size(), 2u);
  const CPSkyKeyframe &k = file.keyframes[0];
  EXPECT_FLOAT_EQ(k.duration, 10.0f);
  EXPECT_NEAR(k.angle, 3.14159265f / 2, 1e-5);
  // The file says "channel 2" and the reader gives back 1.
  EXPECT_EQ(k.channel, 1);
  ASSERT_EQ(k.gradient.size(), 2u);
  EXPECT_EQ(k.gradient[1], CPVector3(4, 5, 6));
  EXPECT_EQ(k.ambient, CPVector3(70, 80, 90));
  EXPECT_EQ(k.lightDirection, CPVector3(0, 0, -1));
  ASSERT_EQ(k.layers.size(), 1u);
  EXPECT_NEAR(k.layers[0].angle, 3.14159265f, 1e-5);
  EXPECT_EQ(k.layers[0].value, 7);
  // The doubling flag doubles the first two triples only.
  EXPECT_EQ(k.sunColour, CPVector3(10, 20, 30));
  // 2 × (10, 20, 30) from the second keyframe's doubling flag.
  EXPECT_EQ(file.keyframes[1].sunColour, CPVector3(20, 40, 60));
  EXPECT_EQ(file.keyframes[1].cloudColour, CPVector3(80, 100, 120));
  EXPECT_EQ(file.keyframes[1].ambient, CPVector3(70, 80, 90));
  ASSERT_EQ(file.layers.size(), 1u);
  EXPECT_FLOAT_EQ(file.layers[0].radius, 500.0f);
  EXPECT_EQ(file.layers[0].lines, std::vector<std::string>{"wisp 0 30 1"});
}

TEST(SkyFiles, CloudPuffsAreScaledAndTurned) {
  const std::string text = "refs 2\nr 0 0 0\nr 1 0 -1\npuffs 2\n"
                           "p 1 0 0\nij 3 4\nf 0.5\nk 1\nsize 3 4\n"
                           "p 0 0 1\nij 0 0\nf 1\nk 0\nsize 1 1\n"
                           "v 1\nv 2\nv 3\nv 4\nv 5\nv 6\nv 7\nv 8\n";
  CPCloudFile cloud;
  // Scale 2 and a quarter turn: the first puff's (1, 0, 0) becomes (2, 0, 0) and then (0, 2, 0),
  // and its sizes 3 and 4 become 6 and 8.
  ASSERT_TRUE(ReadCloudFile(text.data(), text.size(), "c.cld", 2.0f, 3.14159265f / 2, cloud));
  ASSERT_EQ(cloud.puffs.size(), 2u);
  const CPPuff &p = cloud.puffs[0];
  EXPECT_NEAR(p.position.x, 0.0f, 1e-5);
  EXPECT_NEAR(p.position.y, 2.0f, 1e-5);
  EXPECT_EQ(p.i, 3);
  EXPECT_EQ(p.j, 4);
  EXPECT_FLOAT_EQ(p.sizeA, 6.0f);
  EXPECT_FLOAT_EQ(p.sizeB, 8.0f);
  // From reference point 1, (0, 2, -2) after the turn, to the puff (0, 2, 0).
  EXPECT_NEAR(p.shading.z, 1.0f, 1e-5);
  // The second puff is (0, 0, 2) after scaling and is shaded from reference point 0 at the origin,
  // so the direction is straight up.
  EXPECT_NEAR(cloud.puffs[1].shading.z, 1.0f, 1e-5);
  // r = 10 for the first puff: z from -10 to 10; the second reaches 2 + √8.
  EXPECT_NEAR(cloud.halfHeight, 5.0f, 1e-4);
  EXPECT_NEAR(cloud.extent, 12.0f, 1e-4);
  // values holds the eight v lines at the end in their order, so index 7 is the last one, 8.
  EXPECT_FLOAT_EQ(cloud.values[7], 8.0f);
}

// Damaged files load what they can, say what is wrong and where, and never
// read outside what they hold.
struct DamagedCase {
  // Also the gtest name of the case, given by the lambda at the end of the instantiation, so it
  // keeps to letters, digits and underscores.
  const char *name;
  std::string text;
  // A piece of text the log must contain somewhere.
  const char *logged;
  // How many keyframes the reader must keep despite the damage.
  std::size_t keyframes;
};

class DamagedSkyscape : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSkyscape, KeepsWhatItRead) {
  std::string log;
  GetLog().SetListener([&log](int, const std::string &text) { log += text; });
  CPSkyscapeFile file;
  // The return value is not checked: only the log and the kept keyframes matter, and the listener
  // is removed right after so nothing else lands in log.
  Read(GetParam().text, file);
  GetLog().SetListener(nullptr);
  EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
  EXPECT_NE(log.find("test.txt"), std::string::npos) << log;
  EXPECT_EQ(file.keyframes.size(), GetParam().keyframes);
}

// huge_count declares 2000000000 keyframes over the text of one and must stop at the end of the
// text with that one kept; int_out_of_range shows a number too big for an int is logged like a
// word that is no number.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSkyscape,
    ::testing::Values(
        DamagedCase{"bad_number", OneKeyframe([](SkyText &t) { t.scale = "fast"; }),
                    "\"fast\" is not a number", 1},
        DamagedCase{"truncated_in_a_keyframe",
                    [] {
                      const std::string t = Skyscape(0, Keyframe(1, 0) + Keyframe(2, 0), 2);
                      // Cuts the text in the second keyframe ("d 2.000000") just before its second
                      // gradient point, so only the first keyframe is whole and the half-read one
                      // is not kept.
                      return t.substr(0, t.find("p 4 5 6", t.find("d 2.0")));
                    }(),
                    "the file ends before", 1},
        DamagedCase{"huge_count", Skyscape(0, Keyframe(1, 0), 2000000000), "the file ends before", 1},
        DamagedCase{"negative_count", Skyscape(0, "", -3), "is negative", 0},
        DamagedCase{"missing_value", OneKeyframe([](SkyText &t) { t.scale = ""; }),
                    "has no value", 1},
        DamagedCase{"int_out_of_range", OneKeyframe([](SkyText &t) { t.start = "99999999999"; }),
                    "\"99999999999\" is not a number", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SkyFiles, CloudWithAMissingReferenceIsShadedFromAbove) {
  // With refs 0 there are no reference points, so the puff's "k 5" names one that does not exist.
  const std::string text = "refs 0\npuffs 1\np 1 0 0\nij 0 0\nf 1\nk 5\nsize 1 1\n";
  std::string log;
  GetLog().SetListener([&log](int, const std::string &t) { log += t; });
  CPCloudFile cloud;
  // ReadCloudFile reports false here, yet the puff it read stays in cloud.
  EXPECT_FALSE(ReadCloudFile(text.data(), text.size(), "c.cld", 1.0f, 0.0f, cloud));
  GetLog().SetListener(nullptr);
  ASSERT_EQ(cloud.puffs.size(), 1u);
  EXPECT_EQ(cloud.puffs[0].shading, CPVector3(0, 0, 1));
  EXPECT_NE(log.find("reference point 5"), std::string::npos) << log;
  // The file ended before the eight values: they keep their defaults.
  EXPECT_FLOAT_EQ(cloud.values[0], 20.0f);
  EXPECT_FLOAT_EQ(cloud.values[2], 128.0f);
}

class SkyLoading : public SkyFixture {};

TEST_F(SkyLoading, FirstKeyframeBeyondTheCountStartsAtZero) {
  // start 2 is past the last index (1) of two keyframes, so the sky begins at 0; start 1 is kept
  // as given.
  Write("Data/Clouds/s.txt", Skyscape(2, Keyframe(10, 0) + Keyframe(20, 0), 2));
  EXPECT_EQ(Sky("s.txt")->GetKeyframeIndex(), 0);
  Write("Data/Clouds/s.txt", Skyscape(1, Keyframe(10, 0) + Keyframe(20, 0), 2));
  EXPECT_EQ(Sky("s.txt")->GetKeyframeIndex(), 1);
}

TEST_F(SkyLoading, AMissingSkyscapeLeavesNoSkyAndTheLightAsItWas) {
  auto sky = Sky("skyscape9.txt");
  EXPECT_FALSE(sky->HasKeyframes());
  // An Update on a sky with no keyframes must not call the level-light hook the fixture counts.
  sky->Update(1.0f);
  EXPECT_EQ(lightChanges, 0);
  EXPECT_EQ(levelLight.direction, (PGfxVector3{0, 0, -1}));
  EXPECT_NE(log.find("skyscape9.txt"), std::string::npos) << log;
}

// Names in sky files stay inside the game's data folders.
TEST_F(SkyLoading, NamesLeavingTheDataFoldersAreRefused) {
  // secret.txt lies in the game folder but outside Data, so it would be found if a name were
  // followed out of the data folders.
  Write("secret.txt", "count 1\n");
  Write("Data/Clouds/s.txt", OneKeyframe([](SkyText &t) {
          t.texture = "../secret.txt";
          t.phases = "..\\secret.txt";
          t.groups = {"../../x.grp"};
        }));
  auto sky = Sky("s.txt");
  // The refused names do not stop the load: the keyframes are still read, while the phase list and
  // the group are not.
  EXPECT_TRUE(sky->HasKeyframes());
  EXPECT_TRUE(sky->Phases().empty());
  EXPECT_EQ(sky->FindGroup("../../x.grp"), nullptr);
  EXPECT_NE(log.find("outside the data folder refused: ../secret.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("file name refused: ..\\secret.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("file name refused: ../../x.grp"), std::string::npos) << log;
  // The skyscape name given to Load is checked in the same way.
  EXPECT_FALSE(Sky("../secret.txt")->HasKeyframes());
}

TEST_F(SkyLoading, ACloudFileNameLeavingTheFolderLeavesThatCloudEmpty) {
  // The group's first cloud names a file two folders up and the second the sample cumulus1.cld
  // copied into Data/Clouds; the refused cloud keeps its place in the list with no puffs.
  Write("Data/Clouds/g.grp", "o 0 0 100\nv 1\nv 0\nw 0 0 0\nv 1\nc 2\n"
                             "f ../../cumulus1.cld\no 0 0 0\ns 1\na 0\nv 1\n"
                             "f cumulus1.cld\no 10 0 0\ns 1\na 0\nv 1\n");
  Write("Data/Clouds/s.txt", OneKeyframe([](SkyText &t) { t.groups = {"g.grp"}; }));
  auto sky = Sky("s.txt");
  CPCloudGroup *group = sky->FindGroup("g.grp");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->clouds.size(), 2u);
  EXPECT_TRUE(group->clouds[0].cloud->data.puffs.empty());
  EXPECT_FALSE(group->clouds[1].cloud->data.puffs.empty());
  // The group's origin (0, 0, 100) plus the cloud's "o 10 0 0".
  EXPECT_EQ(group->clouds[1].cloud->position, CPVector3(10, 0, 100));
  EXPECT_NE(log.find("file name refused: ../../cumulus1.cld"), std::string::npos) << log;
}

TEST(SkyPaths, DataPaths) {
  struct Case {
    const char *path;
    bool data;
  } cases[] = {{"data\\textures\\skydome.tga", true},  {"Data/Effects/x.fx", true}, {"DATA\\x", true},
               {"data", false},                     {"data\\", false},           {"textures\\skydome.tga", false},
               {"data\\..\\..\\etc\\passwd", false}, {"/data/x", false},          {"\\data\\x", false},
               {"c:\\data\\x", false},              {"", false},                 {"database\\x", false}};
  // Accepted paths start with "data" in any case, then a separator of either kind and more text;
  // "data" alone, "data\", "database\x", a leading separator, a drive letter or a ".." step are
  // refused.
  for (const Case &c : cases)
    EXPECT_EQ(IsGameDataPath(c.path), c.data) << c.path;
}
