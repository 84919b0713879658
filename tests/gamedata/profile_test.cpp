/*
 * Tests the game data manager's profile files under Data: the "~" strings table, the player car
 * lines, the difficulty coefficients, the scrambled score tables and their record insertion, the
 * mission file, and plain values set through scripts. Each test starts from the fixture's fresh
 * CPGameData, and some replace it to see what a new one reads at construction.
 */
#include "GameDataFixture.h"

#include "core/CPFileReader.h"
#include "core/CPScrambler.h"

namespace {

using ProfileTest = GameDataFixture;

TEST_F(ProfileTest, StringsKeepInnerSpacesAndUnknownKeysComeBackEmpty) {
  // Covers a section header, trimming around "~", a line with no "~", a quoted value with "~" in
  // it, a "//" comment line, a repeated key where the last one wins, and keys that differ only in
  // case.
  Write("Data/strings.txt", "[menu]\n  title ~  Velbrook   Rally  \nbare\nquoted~\"a ~ b\"\n"
                            "// note ~ skipped\ntitle~Again and again\nCase~upper\n");
  ASSERT_TRUE(data->LoadStrings("Data\\strings.txt"));
  EXPECT_EQ(data->GetString("title"), "Again and again");
  EXPECT_EQ(data->GetString("bare"), "");
  EXPECT_EQ(data->GetString("quoted"), "a ~ b");
  EXPECT_EQ(data->GetString("case"), "");
  EXPECT_EQ(data->GetString("Case"), "upper");
  EXPECT_EQ(data->GetString("note"), "");

  // A reload keeps keys the new file does not mention.
  Write("Data/strings.txt", "title~Velbrook\n");
  // A reload merges into the table rather than replacing it.
  ASSERT_TRUE(data->LoadStrings("Data\\strings.txt"));
  EXPECT_EQ(data->GetString("title"), "Velbrook");
  EXPECT_EQ(data->GetString("Case"), "upper");
  EXPECT_FALSE(data->LoadStrings("Data\\missing.txt"));
}

TEST_F(ProfileTest, PlayerFileFillsTheEditedConfigurationInItsLineOrder) {
  // Line order maps to values 0, 1, 2, then mine, then values 7, 5, 6, 8, then the super weapon
  // count ("2x" reads as 2), then values 3 and 4. "none" becomes an empty string.
  Write("Data/player.dat", "w1\nw2\nnone\nmine1\narmor1\nbumper1\nengine1\nsuper1\n2x\neq1\nnone\n");
  data->committedCar.values[0] = "kept";
  data->LoadPlayer();
  const CPCarConfig &c = data->car;
  EXPECT_EQ(c.values, (std::array<std::string, 9>{"w1", "w2", "", "eq1", "", "bumper1", "engine1",
                                                  "armor1", "super1"}));
  EXPECT_EQ(c.superWeaponCount, 2);
  EXPECT_EQ(c.mine, "mine1");
  // Only the edited car is loaded; committedCar is left alone.
  EXPECT_EQ(data->committedCar.values[0], "kept");

  // With a four-line file, values 0 to 2 and mine are filled and everything after stays empty.
  Write("Data/player.dat", "a\nb\nc\nnone\n");
  data->LoadPlayer();
  EXPECT_EQ(data->car.values[0], "a");
  EXPECT_EQ(data->car.mine, "");
  EXPECT_EQ(data->car.values[8], "");

  std::filesystem::remove(dir.Path() / "Data" / "player.dat");
  data->LoadPlayer();
  EXPECT_EQ(data->car, CPCarConfig{});
}

TEST_F(ProfileTest, CoefficientsFollowTheDifficultyRule) {
  // Parsing stops at the first bad character, so "1.5x" gives 1.5 and "abc" gives 0.
  Write("Data/coeff.dat", "0.5\n1.5x\nabc\n-2\n");
  using C = std::array<float, 4>;
  struct Case {
    int camSpeed;
    bool flag;
    C expected;
  } cases[] = {
      {0, true, {0.5f, 1.5f, 0.0f, -2.0f}},
      {1, true, {1.0f, 1.0f, 1.0f, 1.0f}},
      {1, false, {0.5f, 1.5f, 0.0f, -2.0f}},
  };
  for (const Case &c : cases) {
    // A fresh manager for each case, so no case sees what the last one loaded.
    data = std::make_unique<CPGameData>();
    g_cam_speed = c.camSpeed;
    RunLua(c.flag ? "SetDifficult(1); assert(GetDifficult() == 1)" : "SetDifficult(false); assert(GetDifficult() == 0)");
    EXPECT_EQ(data->Coefficients(), c.expected) << c.camSpeed << c.flag;
  }
  // A missing file keeps what was there.
  std::filesystem::remove(dir.Path() / "Data" / "coeff.dat");
  g_cam_speed = 0;
  data->SetDifficult(true);
  // The values from the last loop case stay once the file is gone.
  EXPECT_EQ(data->Coefficients(), (C{0.5f, 1.5f, 0.0f, -2.0f}));
}

// Six tables of seven entries, each holding the table number, an empty name and the time
// 999:00.00. That is 5 fields of 4 bytes, 20 bytes an entry, 840 bytes in all.
Bytes DefaultScores() {
  Bytes b;
  for (int t = 0; t < 6; ++t)
    for (int e = 0; e < 7; ++e)
      b.Int(t).Str("").Int(999).Int(0).Int(0);
  return b;
}

TEST_F(ProfileTest, ScoresAreWrittenScrambledAndReadBackAtConstruction) {
  RunLua("SaveScore()");
  std::string file = Read("Data/scores.dat");
  const std::string plain = DefaultScores().b;
  ASSERT_EQ(file.size(), plain.size());
  EXPECT_EQ(file.size(), 42u * 20);
  // The bytes on disk differ from the plain layout, and Unscramble turns them back into it
  // exactly.
  EXPECT_NE(file, plain);
  Unscramble(reinterpret_cast<std::uint8_t *>(file.data()), file.size());
  EXPECT_EQ(file, plain);

  // 75.5 s becomes 1:15.50 at the top of table 2. The new manager reads it back from disk, with
  // the rest of the table still at the 999 default.
  data->roundTimes = {75.5f};
  data->profileName = "Ann";
  ASSERT_TRUE(data->CheckPlayerRecords(2));
  data->SaveScores();
  data = std::make_unique<CPGameData>();
  EXPECT_EQ(data->Records(2)[0].name, "Ann");
  EXPECT_EQ(data->Records(2)[0].minutes, 1);
  EXPECT_EQ(data->Records(2)[0].seconds, 15);
  EXPECT_EQ(data->Records(2)[0].hundredths, 50);
  EXPECT_EQ(data->Records(2)[1].minutes, 999);
}

TEST_F(ProfileTest, DamagedScoresKeepTheCompleteEntries) {
  Bytes b;
  b.Int(1).Str("Bo").Int(0).Int(42).Int(7);
  // Cy lacks its hundredths, so that entry is dropped and its slot keeps the default.
  b.Int(1).Str("Cy").Int(0).Int(43);                      // cut off
  std::string cut = b.b;
  Scramble(reinterpret_cast<std::uint8_t *>(cut.data()), cut.size());
  Write("Data/scores.dat", cut);
  data = std::make_unique<CPGameData>();
  EXPECT_EQ(data->Records(1)[0].name, "Bo");
  EXPECT_EQ(data->Records(1)[0].seconds, 42);
  EXPECT_EQ(data->Records(1)[1].name, "");
  EXPECT_EQ(data->Records(1)[1].minutes, 999);

  // A huge name length or a table out of range stops reading there.
  Bytes bad;
  // The second entry names table 9, beyond the six tables, so reading stops before the huge name
  // length that follows it.
  bad.Int(0).Str("Di").Int(1).Int(2).Int(3).Int(9).Str("x").Int(0).Int(0).Int(0).Int(0).Int(0x7fffffff);
  std::string s = bad.b;
  Scramble(reinterpret_cast<std::uint8_t *>(s.data()), s.size());
  Write("Data/scores.dat", s);
  data = std::make_unique<CPGameData>();
  EXPECT_EQ(data->Records(0)[0].name, "Di");
  EXPECT_EQ(data->Records(0)[1].name, "");
}

TEST(TimeSplitTest, SplitsSecondsIntoMinutesSecondsHundredths) {
  struct Case {
    float t;
    int m, s, h;
  } cases[] = {{0.0f, 0, 0, 0},   {59.99f, 0, 59, 99}, {60.0f, 1, 0, 0},
               {61.25f, 1, 1, 25}, {3599.5f, 59, 59, 50}, {125.0f, 2, 5, 0}};
  for (const Case &c : cases) {
    CPSplitTime s = SplitTime(c.t);
    EXPECT_EQ(s.minutes, c.m) << c.t;
    EXPECT_EQ(s.seconds, c.s) << c.t;
    EXPECT_EQ(s.hundredths, c.h) << c.t;
  }
}

TEST_F(ProfileTest, CheckPlayerRecordsInsertsTheBestLapInOrder) {
  data->profileName = "Eve";
  auto &table = data->Records(0);
  const char *names[] = {"g", "a", "f", "b", "e", "c", "d"};
  const int seconds[] = {70, 10, 60, 20, 50, 30, 40};
  // The table is filled out of order, with times as whole minutes and seconds, 70 s being 1:10.00.
  for (int i = 0; i < 7; ++i)
    table[i] = {names[i], seconds[i] / 60, seconds[i] % 60, 0};
  // The best round, 35.25 s, is the candidate, whatever order the times come in.
  data->roundTimes = {45.5f, 35.25f, 80.0f};
  // Script table numbers start at 1, so CheckPlayerRecords(1) works on Records(0). The result
  // shows the table sorted, Eve inserted at 35.25, and the slowest entry (g at 70 s) dropped to
  // keep seven.
  RunLua(R"LUA(
    assert(CheckPlayerRecords(1) == true)
    local t = GetRecords(1)
    local order = ""
    for i = 1, 7 do order = order .. t[i][1] .. "=" .. t[i][2] .. " " end
    result = order
    assert(CheckPlayerRecords(7) == false)   -- no such table
    for _, n in ipairs({0, -1, -2147483648, -1e300, 2147483647, 1e300}) do
      assert(CheckPlayerRecords(n) == false, n)
    end
    local empty = GetRecords(2)
    assert(empty[1][1] == "" and empty[1][2] == "")
  )LUA");
  EXPECT_EQ(Text("t", "result"),
            "a=00:10:00 b=00:20:00 c=00:30:00 Eve=00:35:25 d=00:40:00 e=00:50:00 f=01:00:00 ");

  // Slower than every entry: the table stays.
  data->roundTimes = {90.0f};
  EXPECT_FALSE(data->CheckPlayerRecords(0));
  EXPECT_EQ(table.size(), 7u);
  // Equal is not better.
  data->roundTimes = {60.0f};
  // f already holds exactly 1:00.00.
  EXPECT_FALSE(data->CheckPlayerRecords(0));
  // A table with room takes the candidate at its end.
  table.resize(3);
  data->roundTimes = {99.0f};
  EXPECT_TRUE(data->CheckPlayerRecords(0));
  EXPECT_EQ(table.back().name, "Eve");
  EXPECT_EQ(table.back().minutes, 1);
  EXPECT_EQ(table.back().seconds, 39);
}

TEST_F(ProfileTest, MissionFileGivesEntriesChoiceRangesAndKnownSources) {
  // Mission lines give the chance, three numbers, weighted choices, a number and more weighted
  // choices. The weights become running ranges: rocket 0-20, mine 20-50, laser 50-100. After the
  // "sources" line, entries are keyed by their second word.
  Write("Data/Levels/m1.txt", "0.5 1 2 3 rocket,20;mine,30;laser,50 7 jeep,60;truck,40\n"
                              "1.5 4 5 6 nitro,100 0 bus,10\n"
                              "sources\n"
                              "tower north 0 2.5 jeep,70;truck,30\n"
                              "ghost south 1 1 jeep,100\n"
                              "bridge north 1 3 bus,100\n");
  // Sources whose object the lookup cannot find ("ghost") are dropped, and the others take their
  // position from it.
  data->SetLevelObjectLookup([](const std::string &name, float (&p)[3]) {
    if (name == "ghost")
      return false;
    p[0] = name == "tower" ? 1.0f : 2.0f;
    return true;
  });
  RunLua("LoadMissionInfo('m1.txt')");
  const auto &missions = data->Missions();
  ASSERT_EQ(missions.size(), 2u);
  EXPECT_FLOAT_EQ(missions[0].chance, 0.5f);
  EXPECT_EQ(missions[0].numbers[2], 3);
  EXPECT_EQ(missions[0].number, 7);
  ASSERT_EQ(missions[0].firstChoices.size(), 3u);
  EXPECT_EQ(missions[0].firstChoices[1].name, "mine");
  EXPECT_EQ(missions[0].firstChoices[1].lower, 20);
  EXPECT_EQ(missions[0].firstChoices[1].upper, 50);
  EXPECT_EQ(missions[0].firstChoices[2].upper, 100);
  EXPECT_EQ(missions[0].secondChoices[1].lower, 60);
  EXPECT_EQ(missions[1].secondChoices[0].name, "bus");

  const auto &sources = data->Sources();
  EXPECT_EQ(sources.count("north"), 2u);
  EXPECT_EQ(sources.count("south"), 0u);
  auto tower = sources.find("north");
  EXPECT_FALSE(tower->second.flag);
  EXPECT_FLOAT_EQ(tower->second.position[0], 1.0f);
  // jeep,70 takes 0-70, so truck starts at 70.
  EXPECT_EQ(tower->second.choices[1].lower, 70);

  // A missing file empties the missions and keeps the sources; a name
  // leaving the folder is refused.
  Write("m2.txt", "9 9 9 9 x,1 9 y,1\n");
  // Mission names resolve inside Data/Levels, so the second name leaves the folder.
  RunLua("LoadMissionInfo('missing.txt'); LoadMissionInfo('../../m2.txt')");
  EXPECT_TRUE(data->Missions().empty());
  EXPECT_EQ(data->Sources().size(), 2u);
  EXPECT_NE(log.find("refused"), std::string::npos);
}

TEST_F(ProfileTest, SingleValuesThroughScripts) {
  // Current mission and current race read the same value. Both start at 1, and numbers are cut
  // toward zero: 3.9 gives 3, -2.5 gives -2.
  RunLua(R"LUA(
    assert(GetCurrentMission() == 1 and GetNumRacesPassed() == 1)
    SetCurrentMission(3.9); assert(GetCurrentRace() == 3)
    SetCurrentRace(-2.5); assert(GetCurrentMission() == -2)
    SetNumRacesPassed(5); assert(GetNumRacesPassed() == 5)
    assert(GetProfileName() == "")
  )LUA");
  EXPECT_EQ(data->currentMission, -2);
}

} // namespace
