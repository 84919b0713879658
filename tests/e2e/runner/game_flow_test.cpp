// The sample game's flow between its scripts, headless: the main menu's
// "Start Race" races the circuit (the computer drives the player's car), the
// results' "Continue" brings the menu back with the prize paid and the
// progress saved, and the next game starts from that save.
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Presses the buttons as the interfaces post them, waits for the race to be
// decided and for the menus to hear "race_over", then reports and ends the
// run.
constexpr const char *kDriver = R"(SetRollingMode(true)
SendCommandByName("race", "menus", "")
Update()
SendCommandByName("mainmenu", "button", "start")
local row = nil
while row == nil do
  Update()
  local rows = GetRaceResults() or {}
  for i = 1, table.getn(rows) do
    if rows[i].player and rows[i].place > 0 then row = rows[i] end
  end
end
for i = 1, 30 do Update() end
SendCommandByName("game_interface", "button", "continue")
local over = false
while not over do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "race_over" then over = true end
  end
  Update()
end
print(string.format("driver: place %d kills %d money %d saved %s", row.place, row.kills, GetMoney(),
                    tostring(IsFileExists("Data\\Saves\\save0.sav"))))
KillAllTasks()
)";

class GameFlow : public ::testing::Test {
protected:
  GameFlow() {
    fs::copy(VELBROOK_SAMPLE_GAME, game, fs::copy_options::recursive);
    TempDir::Write(game / "Data" / "Scripts" / "driver.lua", kDriver);
    const std::string list = TempDir::Read(game / "Data" / "Scripts" / "list.dat");
    TempDir::Write(game / "Data" / "Scripts" / "list.dat", list + "driver t_system interface\n");
  }

  std::string Run() {
    const fs::path out = dir.Path() / "out.txt";
    const std::string command = "timeout -s KILL 300 '" VELBROOK_RUN "' --game '" + game.string() +
                                "' driver mainmenu gamemenu game_interface race >'" + out.string() +
                                "' 2>/dev/null";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    return TempDir::Read(out);
  }

  TempDir dir;
  fs::path game = dir.Path() / "game";
};

TEST_F(GameFlow, ARaceFromTheMenuPaysItsPrizeAndIsSaved) {
  const std::regex report(R"(driver: place (\d+) kills (\d+) money (\d+) saved (\w+))");
  std::smatch m;
  const std::string first = Run();
  ASSERT_TRUE(std::regex_search(first, m, report)) << first;
  const int place = std::stoi(m[1]), kills = std::stoi(m[2]);
  // A new player's 1500, then 1000, 600 or 300 for the first three places,
  // 100 for the others, and 50 a kill.
  const int prizes[] = {0, 1000, 600, 300};
  const int prize = (place <= 3 ? prizes[place] : 100) + 50 * kills;
  EXPECT_EQ(std::stoi(m[3]), 1500 + prize) << first;
  EXPECT_EQ(m[4], "true") << first;
  EXPECT_NE(first.find("interface: button continue"), std::string::npos) << first;
  EXPECT_NE(first.find("mainmenu: main start"), std::string::npos) << first;

  // The next game loads the save: the money is where the race left it.
  const std::string second = Run();
  EXPECT_NE(second.find("mainmenu: Player from slot 0, money " + std::to_string(1500 + prize)), std::string::npos)
      << second;
  ASSERT_TRUE(std::regex_search(second, m, report)) << second;
  EXPECT_GT(std::stoi(m[3]), 1500 + prize) << "the second prize comes on top";
}

} // namespace
