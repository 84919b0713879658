/*
 * Runs the built launcher end to end in its text mode. Each test starts it as a child process in a
 * temporary copy of the sample game folder, feeds it standard input, and checks the exit status,
 * stdout, stderr and the marker files written by the scripts that InstallGame and InstallOpener
 * place. The bool parameter runs every test twice: on the sample folder, and with list.dat and
 * strings.txt removed, so the same menu must appear either way.
 */
#include "launcher_process.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>

namespace {

// Exit is expected to hand the opener this address even though TextEnv removes
// VELBROOK_PORTAL_HOST from the environment.
const std::string kStats = "http://" VELBROOK_TEST_PORTAL_HOST "/stats/velbrookrally.html";

std::map<std::string, std::string> TextEnv() {
  // StartLauncher drops variables given an empty value, so DISPLAY and VELBROOK_PORTAL_HOST are
  // absent in the child, not merely empty.
  return {{"VELBROOK_UI", "text"}, {"DISPLAY", ""}, {"VELBROOK_PORTAL_HOST", ""}};
}

// input is the launcher's whole standard input; startsGame chooses which marker must appear and
// which must not.
struct Choice {
  const char *input;
  bool startsGame;
};

class LauncherTextTest : public ::testing::TestWithParam<bool> {
protected:
  // The sample folder, or with its script list and strings removed.
  void SetUp() override {
    if (GetParam()) {
      fs::remove(folder.game / "Data" / "Scripts" / "list.dat");
      fs::remove(folder.game / "Data" / "strings.txt");
    }
    folder.InstallGame();
    folder.InstallOpener();
  }
  GameFolder folder;
};

TEST_P(LauncherTextTest, ChoiceDecidesWhatStarts) {
  // Entries may be given by name, by number, in any case or padded with spaces. The last input
  // sends lines that are not menu entries, including Options, which the menu never lists, and only
  // its final EXIT acts.
  const Choice choices[] = {
      {"Start Game\n", true}, {"1\n", true}, {"  start game  \n", true},
      {"exit\n", false},      {"2\n", false}, {"", false},  // end of input closes the window
      {"Options\n9\nStart in windowed mode\nEXIT\n", false},
  };
  for (auto &c : choices) {
    SCOPED_TRACE(c.input);
    // Markers from the previous round are cleared so WaitForFile only sees what this run writes.
    fs::remove(folder.Marker("game"));
    fs::remove(folder.Marker("opener"));
    LauncherRun run = StartLauncher(folder, c.input, TextEnv());
    EXPECT_EQ(run.Wait(), 0);
    std::string out = ReadFile(run.out);
    EXPECT_NE(out.find("Velbrook Rally"), std::string::npos) << out;
    EXPECT_NE(out.find("1) Start Game"), std::string::npos) << out;
    EXPECT_NE(out.find("2) Exit"), std::string::npos) << out;
    EXPECT_EQ(out.find(") Options"), std::string::npos) << out;
    if (c.startsGame) {
      ASSERT_TRUE(WaitForFile(folder.Marker("game")));
      // The script echoes its name and arguments, so exactly "game\n" means the game was started
      // with no arguments.
      EXPECT_EQ(ReadFile(folder.Marker("game")), "game\n");
      EXPECT_FALSE(fs::exists(folder.Marker("opener")));
    } else {
      ASSERT_TRUE(WaitForFile(folder.Marker("opener")));
      EXPECT_EQ(ReadFile(folder.Marker("opener")), "opener " + kStats + "\n");
      EXPECT_FALSE(fs::exists(folder.Marker("game")));
    }
    EXPECT_EQ(ReadFile(run.err), "");
  }
  // Neither choice writes the settings.
  EXPECT_FALSE(fs::exists(folder.game / "config.cfg"));
}

TEST_P(LauncherTextTest, WhatCannotBeStartedIsSaidOnce) {
  // With both programs gone, neither choice can succeed, and each failure must be reported on
  // stderr.
  fs::remove(folder.game / "objects" / "vbrally.exe");
  fs::remove(folder.bin / "xdg-open");
  const std::pair<const char *, const char *> cases[] = {
      {"Start Game\n", "could not start objects\\vbrally.exe"},
      {"Exit\n", "xdg-open is not on the PATH"},
  };
  // The lone copy has no native game beside it, so Start Game has nothing to fall back to.
  const fs::path launcher = LoneLauncher(folder);
  for (auto &[input, message] : cases) {
    SCOPED_TRACE(input);
    LauncherRun run = StartLauncher(folder, input, TextEnv(), launcher.string());
    EXPECT_EQ(run.Wait(), 0);
    std::string err = ReadFile(run.err);
    EXPECT_NE(err.find(message), std::string::npos) << err;
    // One newline means the failure is reported in exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// Without objects\vbrally.exe the native game built beside the launcher
// starts; with no display it says so in one line.
TEST_P(LauncherTextTest, StartGameFallsBackToTheNativeGame) {
  fs::remove(folder.game / "objects" / "vbrally.exe");
  LauncherRun run = StartLauncher(folder, "Start Game\n", TextEnv());
  EXPECT_EQ(run.Wait(), 0);
  const std::string line = "vbrally: cannot start the game: no display to open the game window on (DISPLAY is not set)\n";
  std::string err;
  // Polls for up to 200 × 50 ms = 10 s, because the line comes from the native game, which can
  // write after the launcher has exited.
  for (int i = 0; i < 200 && err.find(line) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    err = ReadFile(run.err);
  }
  EXPECT_EQ(err, line);
  EXPECT_FALSE(fs::exists(folder.Marker("opener")));
}

// A game executable that cannot run is named with the reason; nothing reaches
// the opener, and a FIFO does not hold the launcher up.
TEST_P(LauncherTextTest, AGameThatCannotRunIsNotOpenedAsADocument) {
  const fs::path exe = folder.game / "objects" / "vbrally.exe";
  // Each case builds a different unusable executable and names the word the error must contain.
  const std::pair<std::function<void()>, const char *> cases[] = {
      {[&] { fs::create_directories(exe); }, "a folder"},
      {[&] { std::ofstream(exe).flush(); }, "empty"},
      {[&] {
         std::ofstream(exe) << "#!/bin/sh\n";
         fs::permissions(exe, fs::perms::owner_read | fs::perms::owner_write);
       },
       "not a program"},
      {[&] { ASSERT_EQ(::mkfifo(exe.c_str(), 0600), 0); }, "not a regular file"},
  };
  for (auto &[make, reason] : cases) {
    SCOPED_TRACE(reason);
    fs::remove_all(exe);
    fs::remove(folder.Marker("opener"));
    make();
    LauncherRun run = StartLauncher(folder, "Start Game\n", TextEnv());
    EXPECT_EQ(run.Wait(10000), 0);
    std::string err = ReadFile(run.err);
    EXPECT_NE(err.find("could not start objects\\vbrally.exe: "), std::string::npos) << err;
    EXPECT_NE(err.find(reason), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The pause gives a late call to the opener time to leave its marker before its absence is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(folder.Marker("opener")));
  }
}

TEST_P(LauncherTextTest, WithoutAUsableDisplayTheWindowIsText) {
  // An empty expected message matches any stderr, so the first case checks only that the menu
  // works without a display.
  const std::pair<std::map<std::string, std::string>, const char *> cases[] = {
      {{{"VELBROOK_UI", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, ""},
      // A display that cannot be reached: the window backend gives way to text.
      {{{"VELBROOK_UI", ""}, {"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", ""}}, "using text mode"},
      {{{"VELBROOK_UI", "gtk"}, {"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", ""}}, "using text mode"},
      {{{"VELBROOK_UI", "curses"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, "unknown backend"},
  };
  // env is copied so that the VELBROOK_PORTAL_HOST entry added below does not touch the const
  // cases.
  for (auto [env, message] : cases) {
    SCOPED_TRACE(env["DISPLAY"] + " " + env["VELBROOK_UI"]);
    fs::remove(folder.Marker("game"));
    env["VELBROOK_PORTAL_HOST"] = "";
    LauncherRun run = StartLauncher(folder, "1\n", env);
    EXPECT_EQ(run.Wait(), 0);
    EXPECT_NE(ReadFile(run.out).find("1) Start Game"), std::string::npos);
    EXPECT_NE(ReadFile(run.err).find(message), std::string::npos) << ReadFile(run.err);
    EXPECT_TRUE(WaitForFile(folder.Marker("game")));
  }
}

// Names the two instances after the folder each one uses.
INSTANTIATE_TEST_SUITE_P(SampleAndStripped, LauncherTextTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithoutListAndStrings" : "Sample"; });

}  // namespace
