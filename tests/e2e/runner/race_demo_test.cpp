// The sample game's headless race: every racer placed, the same frames give
// the same race.
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

namespace {

// status is the exit code, or -1 when the run did not exit normally, for example when timeout
// killed it; out is its standard output.
struct RaceRun {
  int status = -1;
  std::string out;
};

RaceRun RaceDemo(const TempDir &dir) {
  const auto out = dir.Path() / "race.out";
  // stderr is dropped, and the output file in dir is overwritten by the second run.
  const std::string command = std::string("timeout -s KILL 300 '") + VELBROOK_RUN + "' --game '" +
                              VELBROOK_SAMPLE_GAME + "' race_demo >'" + out.string() + "' 2>/dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::Read(out)};
}

TEST(RaceDemo, EveryRacerIsPlacedAndTheRaceRepeats) {
  TempDir dir;
  const RaceRun first = RaceDemo(dir);
  ASSERT_EQ(first.status, 0) << first.out;

  std::smatch m;
  ASSERT_TRUE(std::regex_search(first.out, m, std::regex(R"(race_demo: (\d+) racers, (\d+) laps)"))) << first.out;
  const int racers = std::stoi(m[1]), laps = std::stoi(m[2]);
  EXPECT_GE(racers, 4) << "the player and three AI cars";
  // One line a racer: its place, its name, at least the race's laps, kills.
  const std::regex line(R"(^(\d+)\. (\S+)( \(player\))? +laps((?: \d+:\d\d\.\d\d)+)  kills (\d+)$)");
  std::istringstream lines(first.out);
  std::string text;
  int placed = 0, players = 0;
  while (std::getline(lines, text)) {
    if (!std::regex_match(text, m, line))
      continue;
    ++placed;
    // Places run 1, 2, 3 … in the order the lines are printed.
    EXPECT_EQ(std::stoi(m[1]), placed) << text;
    players += m[3].matched ? 1 : 0;
    const std::string times = m[4];
    EXPECT_GE(static_cast<int>(std::count(times.begin(), times.end(), ':')), laps) << text;
  }
  EXPECT_EQ(placed, racers) << first.out;
  EXPECT_EQ(players, 1) << first.out;
  EXPECT_NE(first.out.find("jeep: game over"), std::string::npos) << "the outcome reaches the race's scripts";

  const RaceRun second = RaceDemo(dir);
  EXPECT_EQ(second.status, 0);
  // The same frames must give the same output, byte for byte.
  EXPECT_EQ(second.out, first.out);
}

} // namespace
