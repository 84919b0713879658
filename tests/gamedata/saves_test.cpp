/*
 * Tests the save files in Data/Saves: their exact binary layout, how a slot is chosen among six,
 * loading into the manager, a damaged file, refusal of names that leave the folder, deletion and
 * the best time of a level. A second suite builds a "Data" folder alongside a twin spelled in
 * other letter case and checks that every save operation uses one folder. SaveBytes builds the
 * header the game writes, and the tests compare whole files against it.
 */
#include "GameDataFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using SavesTest = GameDataFixture;

// A full save as the game writes it with the fixture's clock.
Bytes SaveBytes(const std::string &profile, const std::string &player, std::int32_t races,
                std::int32_t points, const PLocalTime &t) {
  // Two length-prefixed strings, then eight 16-bit time fields in the order year, month, day of
  // week, day, hour, minute, second and milliseconds, then races and points.
  Bytes b;
  b.Str(profile).Str(player);
  for (std::uint16_t v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds})
    b.Word(v);
  b.Int(races).Int(points);
  return b;
}

TEST_F(SavesTest, SaveHoldsTheExactLayout) {
  data->profileName = "Ann";
  data->playerName = "bmw";
  data->racesPassed = 3;
  data->points = 250;
  CPLevelRecord &r = data->levelRecords[1];
  r.bestTime = 61.5f;
  r.value = 2;
  r.carName = "bmw";
  r.samples.resize(2);
  r.samples[1].position[2] = 7.0f;
  r.samples[1].rotation[3] = 1.0f;
  r.samples[1].clock = 0.05f;
  data->levelRecords[10].bestTime = 5.0f; // level 11 is not saved

  // SaveGame returns nothing to the script.
  RunLua("assert(select('#', SaveGame()) == 0)");

  Bytes expected = SaveBytes("Ann", "bmw", 3, 250, clock->time);
  // Ten levels follow the header, each with best time, value and sample count. Only a level with
  // samples also writes the car name and eight floats per sample: position 3, rotation 4 and
  // clock. An empty level writes value 4.
  for (int level = 0; level < 10; ++level) {
    if (level == 1) {
      expected.Float(61.5f).Int(2).Int(2).Str("bmw");
      for (int i = 0; i < 8; ++i)
        expected.Float(0.0f);
      for (float v : {0.0f, 0.0f, 7.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.05f})
        expected.Float(v);
    } else {
      expected.Float(0.0f).Int(4).Int(0);
    }
  }
  EXPECT_EQ(Read("Data/Saves/save0.sav"), expected.b);
  EXPECT_EQ(data->currentSlot, 0);
}

TEST_F(SavesTest, SlotChoice) {
  // Writes a save for profile "p<slot>" dated at the given minute.
  auto fill = [&](int slot, std::uint16_t minute) {
    PLocalTime t{2024, 5, 3, 17, 9, minute, 0, 0};
    Write("Data/Saves/save" + std::to_string(slot) + ".sav",
          SaveBytes("p" + std::to_string(slot), "x", 1, 0, t).b);
  };
  struct Case {
    const char *name;
    std::function<void()> files;
    int slot;
  } cases[] = {
      {"no files: slot 0", [] {}, 0},
      {"the first empty slot", [&] {
         for (int s = 0; s < 6; ++s)
           fill(s, 10);
         // A zero-length file counts as free, so slot 2 wins over later slots.
         Write("Data/Saves/save2.sav", "");
       }, 2},
      {"a missing file counts as free", [&] {
         for (int s = 0; s < 6; ++s)
           if (s != 4)
             fill(s, 10);
       }, 4},
      {"all full: the oldest", [&] {
         // Minute 5, in slot 3, is the oldest.
         const std::uint16_t minutes[] = {30, 20, 40, 5, 50, 10};
         for (int s = 0; s < 6; ++s)
           fill(s, minutes[s]);
       }, 3},
      // Seconds 59 of an earlier hour is older than second 0 of a later one.
      {"all full: chronological, not field by field", [&] {
         for (int s = 0; s < 6; ++s)
           fill(s, 30);
         Write("Data/Saves/save5.sav",
               SaveBytes("old", "x", 1, 0, PLocalTime{2024, 5, 3, 17, 8, 59, 59, 0}).b);
         Write("Data/Saves/save0.sav",
               SaveBytes("new", "x", 1, 0, PLocalTime{2024, 5, 3, 17, 9, 0, 0, 0}).b);
       }, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no saves folder and a new manager.
    std::filesystem::remove_all(dir.Path() / "Data" / "Saves");
    data = std::make_unique<CPGameData>();
    data->profileName = "Me";
    c.files();
    data->SaveGame();
    EXPECT_EQ(data->currentSlot, c.slot);
    EXPECT_EQ(data->GetSaves()[c.slot], "Me");
  }
}

TEST_F(SavesTest, SlotStaysForTheProfileAndIsChosenAnewForAnother) {
  // A second SaveGame by Ann reuses slot 0. Setting the same name again keeps it, and only Bob's
  // new profile takes the next free slot, 1. Script lists start at 1.
  RunLua(R"LUA(
    SetProfileName("Ann")
    SaveGame()
    SaveGame()
    local n, saves = GetSaves()
    assert(n == 6 and saves[1] == "Ann" and saves[2] == "")
    SetProfileName("Ann")
    SaveGame()
    local _, again = GetSaves()
    assert(again[2] == "")
    SetProfileName("Bob")
    SaveGame()
    local _, after = GetSaves()
    assert(after[1] == "Ann" and after[2] == "Bob", after[1] .. "/" .. after[2])
  )LUA");
  EXPECT_EQ(data->currentSlot, 1);
}

TEST_F(SavesTest, LoadGameRestoresProgressAndTheSlot) {
  data->profileName = "Ann";
  data->playerName = "uaz";
  data->racesPassed = 6;
  data->points = 900;
  // Fields in order: best time, value, car name and samples.
  data->levelRecords[0] = {42.5f, 1, "uaz", std::vector<CPGhostSample>(3)};
  data->levelRecords[0].samples[2].clock = 9.0f;
  data->levelRecords[3] = {12.0f, 7, "", {}};
  data->WriteSave("save4.sav");

  data = std::make_unique<CPGameData>();
  // Bob differs from the saved profile, so loading resets mission and level records first. That is
  // why carName "old" becomes the "" read from the file.
  data->profileName = "Bob";
  data->currentMission = 5;
  data->levelRecords[3].carName = "old";
  RunLua("LoadGame('save4.sav')");
  EXPECT_EQ(data->profileName, "Ann");
  EXPECT_EQ(data->currentSlot, 4);
  // The slot comes from the file name, save4.
  EXPECT_EQ(data->currentMission, 1); // a different profile starts over
  EXPECT_EQ(data->playerName, "uaz");
  EXPECT_EQ(data->racesPassed, 6);
  EXPECT_EQ(data->points, 900);
  EXPECT_FLOAT_EQ(data->levelRecords[0].bestTime, 42.5f);
  EXPECT_EQ(data->levelRecords[0].carName, "uaz");
  ASSERT_EQ(data->levelRecords[0].samples.size(), 3u);
  EXPECT_FLOAT_EQ(data->levelRecords[0].samples[2].clock, 9.0f);
  EXPECT_EQ(data->levelRecords[3].value, 7);
  EXPECT_EQ(data->levelRecords[3].carName, ""); // reset by the profile switch
}

TEST_F(SavesTest, ShortOrDamagedSavesKeepWhatWasRead) {
  Bytes b = SaveBytes("Ann", "zil", 2, 77, clock->time);
  // Level 0 claims a million samples but holds one whole sample and a stray int.
  b.Float(30.0f).Int(3).Int(1000000).Str("zil");
  for (int i = 0; i < 8; ++i)
    b.Float(1.0f); // one whole sample, then the file ends
  b.Int(5);
  Write("Data/Saves/save1.sav", b.b);
  data->levelRecords[1].bestTime = 11.0f;
  data->LoadGame("save1.sav");
  EXPECT_EQ(data->points, 77);
  EXPECT_FLOAT_EQ(data->levelRecords[0].bestTime, 30.0f);
  EXPECT_EQ(data->levelRecords[0].samples.size(), 1u);
  // Loading stopped inside level 0, so level 1 keeps the value the profile switch gave it.
  EXPECT_FLOAT_EQ(data->levelRecords[1].bestTime, 0.0f); // reset by the new profile, not read

  // Cut inside the header.
  Write("Data/Saves/save2.sav", b.b.substr(0, 10));
  data->LoadGame("save2.sav");
  // Even a header cut short sets the slot from the file name.
  EXPECT_EQ(data->currentSlot, 2);
}

TEST_F(SavesTest, NamesFromScriptsStayInTheSavesFolder) {
  // secret.sav lies in the game folder, two levels above Data/Saves.
  Write("secret.sav", SaveBytes("Mallory", "x", 99, 99, clock->time).b);
  Write("Data/keep.sav", "keep");
  data->profileName = "Ann";
  RunLua(R"LUA(
    LoadGame("../../secret.sav")
    LoadGame("..")
    DeleteSave("../keep.sav")
    DeleteSave("")
  )LUA");
  EXPECT_EQ(data->profileName, "Ann");
  EXPECT_EQ(Read("Data/keep.sav"), "keep");
  EXPECT_NE(log.find("refused"), std::string::npos);
}

TEST_F(SavesTest, DeleteSaveEmptiesTheSlotAndNewPlayerWritesSlotZero) {
  data->currentSlot = 3;
  data->profileName = "Ann";
  // NewPlayer writes slot 0 without moving currentSlot off 3. DeleteSave leaves save1 reading back
  // empty, and loading that slot then leaves the slot number as it was.
  RunLua(R"LUA(
    NewPlayer("gaz_3110_main")
    DeleteSave("save1.sav")
    local n, saves = GetSaves()
    assert(saves[1] == "Ann" and saves[2] == "")
    LoadGame("save1.sav")           -- an empty slot loads nothing
  )LUA");
  EXPECT_EQ(Read("Data/Saves/save1.sav"), "");
  EXPECT_EQ(data->currentSlot, 3);
  EXPECT_EQ(data->playerName, "gaz_3110_main");
  // 4 + 3 bytes for "Ann", then 4 + 13 bytes for the car name.
  EXPECT_EQ(Read("Data/Saves/save0.sav").substr(0, 7 + 4 + 13), Bytes().Str("Ann").Str("gaz_3110_main").b);
}

TEST_F(SavesTest, BestTimeAttackOfTheCurrentLevel) {
  // currentLevel starts at 1, so level 3 reads levelRecords[2]. 83.47 s gives 1:23.47, and level 0
  // gives all zeros.
  data->levelRecords[2].bestTime = 83.47f;
  data->currentLevel = 3;
  RunLua(R"LUA(
    local m, s, h = GetBestTimeAttack()
    assert(m == 1 and s == 23 and h == 47, m .. ":" .. s .. ":" .. h)
  )LUA");
  data->currentLevel = 0;
  RunLua(R"LUA(
    local m, s, h = GetBestTimeAttack()
    assert(m == 0 and s == 0 and h == 0)
  )LUA");
}

} // namespace

namespace {

// A game folder holding "Data" and a folder whose name differs only in letter
// case, made in either order on a tmpfs (which lists entries in an order that
// follows their making); one old save lies in one of the two.
struct TwinCase {
  // The spelling of the folder next to "Data".
  const char *twin;
  // Whether the twin is made before "Data".
  bool twinFirst;
  // Whether the old save goes into the twin rather than into "Data".
  bool oldSaveInTwin;
};

// Gives gtest a readable name for each case in failure output.
void PrintTo(const TwinCase &c, std::ostream *os) {
  *os << c.twin << (c.twinFirst ? " made first" : " made last") << (c.oldSaveInTwin ? ", holds the save" : "");
}

class CaseTwinTest : public ::testing::TestWithParam<TwinCase> {
protected:
  static std::string TmpfsBase() {
    const char *shm = "/dev/shm";
    // Falls back to the usual temp folder when /dev/shm cannot be written.
    return ::access(shm, W_OK) == 0 ? shm : std::filesystem::temp_directory_path().string();
  }
  void SetUp() override {
    const TwinCase &c = GetParam();
    for (const char *name : c.twinFirst ? std::vector<const char *>{c.twin, "Data"}
                                        : std::vector<const char *>{"Data", c.twin})
      std::filesystem::create_directories(dir.Path() / name / "Textures");
    Bytes old;
    // The 16 zero bytes stand for the eight time words, so this save dates before any real one.
    old.Str("old").Str("p").Raw(std::string(16, '\0').data(), 16).Int(0).Int(0);
    TempDir::Write(dir.Path() / (c.oldSaveInTwin ? c.twin : "Data") / "Saves" / "save1.sav", old.b);
  }

  // Every save file in the game folder, wherever it lies.
  std::vector<std::filesystem::path> SaveFiles() const {
    std::vector<std::filesystem::path> found;
    for (auto &e : std::filesystem::recursive_directory_iterator(dir.Path()))
      if (e.path().extension() == ".sav")
        found.push_back(std::filesystem::relative(e.path(), dir.Path()));
    std::sort(found.begin(), found.end());
    return found;
  }

  // Declared before dir, so TMPDIR already points to the tmpfs base when the TempDir member is
  // made. The destructor puts the old value back.
  std::string oldTmp_ = [] {
    const char *t = std::getenv("TMPDIR");
    std::string old = t ? t : "";
    ::setenv("TMPDIR", TmpfsBase().c_str(), 1);
    return old;
  }();
  TempDir dir;
  CPGameData data;
  ~CaseTwinTest() override {
    if (oldTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", oldTmp_.c_str(), 1);
  }
};

TEST_P(CaseTwinTest, SavesListLoadAndDeleteInOneFolder) {
  const std::string savesFolder = GetParam().oldSaveInTwin ? GetParam().twin : "Data";
  // data was made before SetUp wrote the files, so GetSaves must look at the folder when it is
  // called.
  EXPECT_EQ(data.GetSaves()[1], "old");

  data.SetProfileName("new");
  // Slot 0 is free, so the new save goes there, beside the old one.
  data.SaveGame();
  EXPECT_EQ(data.currentSlot, 0);
  std::vector<std::string> names = data.GetSaves();
  EXPECT_EQ(names[0], "new");
  EXPECT_EQ(names[1], "old");

  data.DeleteSave("save1.sav");
  data.DeleteSave("save4.sav");
  names = data.GetSaves();
  EXPECT_EQ(names[1], "");
  EXPECT_EQ(names[4], "");

  // Delete leaves an empty file even for slot 4, which had none, and all three files lie in the
  // one folder that held the old save.
  const std::vector<std::filesystem::path> expected = {savesFolder + "/Saves/save0.sav",
                                                       savesFolder + "/Saves/save1.sav",
                                                       savesFolder + "/Saves/save4.sav"};
  EXPECT_EQ(SaveFiles(), expected);

  data.SetProfileName("other");
  data.LoadGame("save0.sav");
  EXPECT_EQ(data.profileName, "new");
}

TEST_P(CaseTwinTest, ANewSavesFolderIsFoundAgainWhicheverListsFirst) {
  // With both Saves folders gone, SaveGame has to make one and DeleteSave has to find that same
  // one.
  std::filesystem::remove_all(dir.Path() / GetParam().twin / "Saves");
  std::filesystem::remove_all(dir.Path() / "Data" / "Saves");
  data.SetProfileName("new");
  data.SaveGame();
  data.DeleteSave("save2.sav");
  std::vector<std::filesystem::path> files = SaveFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].parent_path(), files[1].parent_path()) << files[0] << " " << files[1];
  // The writer's own spelling wins a tie; without it, byte order decides.
  const std::string twin = GetParam().twin;
  // In byte order "DATA" comes before "Data" ('A' 0x41 before 'a' 0x61), and "Data" comes before
  // "data" ('D' before 'd').
  EXPECT_EQ(files[0].parent_path().parent_path(), twin == "DATA" ? "DATA" : "Data");
  EXPECT_EQ(data.GetSaves()[0], "new");
}

// Both spellings, each made first or last, with the old save in either folder: eight cases.
INSTANTIATE_TEST_SUITE_P(
    BothOrders, CaseTwinTest,
    ::testing::Values(TwinCase{"DATA", false, false}, TwinCase{"DATA", true, false}, TwinCase{"DATA", false, true},
                      TwinCase{"DATA", true, true}, TwinCase{"data", false, false}, TwinCase{"data", true, false},
                      TwinCase{"data", false, true}, TwinCase{"data", true, true}),
    [](const auto &info) {
      return std::string(info.param.twin) + (info.param.twinFirst ? "MadeFirst" : "MadeLast") +
             (info.param.oldSaveInTwin ? "HoldsTheSave" : "Empty");
    });

} // namespace
