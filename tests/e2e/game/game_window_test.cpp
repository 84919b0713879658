// The launcher's "Start Game" under a virtual X server: the native game opens
// its window, draws, and quits on scripted input.
#include "launcher_process.h"

#include "Capture.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <set>

namespace {

class GameWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    std::ofstream(input).flush();
  }

  std::string FindWindow() {
    for (int i = 0; i < 200; ++i) {
      std::string id = Capture("xdotool search --onlyvisible --name '^Velbrook Rally$' 2>/dev/null | head -1");
      if (!id.empty())
        return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
  }

  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
  };
  static Geometry WindowGeometry(const std::string &window) {
    Geometry g;
    g.text = Capture("xdotool getwindowgeometry --shell " + window);
    std::sscanf(g.text.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
    return g;
  }

  GameFolder folder;
  fs::path input = folder.root / "input.txt";
  fs::path log = folder.root / "log.txt";
};

TEST_F(GameWindowTest, StartGameOpensTheGameWhichDrawsAndQuits) {
  LauncherRun run = StartLauncher(folder, "Start Game\n",
                                  {{"VELBROOK_UI", "text"},
                                   {"VELBROOK_INPUT_SCRIPT", input.string()},
                                   {"VELBROOK_LOG", log.string()}});
  EXPECT_EQ(run.Wait(), 0);

  std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << ReadFile(run.err) << ReadFile(log);
  const auto [x, y, w, h, geo] = WindowGeometry(window);
  // The settings' default screen size.
  EXPECT_EQ(w, 640) << geo;
  EXPECT_EQ(h, 480) << geo;
  int pid = std::atoi(Capture("xdotool getwindowpid " + window).c_str());
  ASSERT_GT(pid, 0);

  // The title's picture, not a plain colour; the first picture takes a
  // moment on a CPU renderer.
  fs::path shotFile = folder.root / "game.ppm";
  std::set<int> colours;
  for (int i = 0; i < 40 && colours.size() <= 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Capture("import -window root -depth 8 ppm:" + shotFile.string());
    CapturedScreen shot;
    ASSERT_TRUE(shot.Load(shotFile.string()));
    ASSERT_GE(shot.width, x + w);
    ASSERT_GE(shot.height, y + h);
    colours.clear();
    for (int py = y; py < y + h; py += 4)
      for (int px = x; px < x + w; px += 4) {
        const unsigned char *p = shot.At(px, py);
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      }
  }
  EXPECT_GT(colours.size(), 50u) << "the game's window shows no picture";

  // Scripted input closes the game; its window goes and it says so.
  std::ofstream(input, std::ios::app) << "quit\n";
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gone = ::kill(pid, 0) != 0 && errno == ESRCH;
  }
  EXPECT_TRUE(gone);
  std::string logText = ReadFile(log);
  EXPECT_NE(logText.find("Host: gl graphics device, 640x480 in a window"), std::string::npos) << logText;
  EXPECT_NE(logText.find("Game: the player quit after"), std::string::npos) << logText;
}

// A race straight from the command line: the window shows the level through
// the game camera while scripted keys drive, and Escape leaves the race and
// with it the game.
TEST_F(GameWindowTest, ARaceShowsTheLevelAndEscapeEndsIt) {
  const fs::path wrapper = folder.bin / "race";
  std::ofstream(wrapper) << "#!/bin/sh\nexec '" << VBRALLY_PATH << "' --race demo\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  std::ofstream(input) << "wait 30\nkeydown Up\n";
  LauncherRun run = StartLauncher(folder, "", {{"VELBROOK_INPUT_SCRIPT", input.string()}, {"VELBROOK_LOG", log.string()}},
                                  wrapper.string());
  std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << ReadFile(run.err) << ReadFile(log);
  const auto [x, y, w, h, geo] = WindowGeometry(window);
  ASSERT_GT(w, 0) << geo;

  // Beyond the plain sky colour of the window's corner: the level's objects.
  fs::path shotFile = folder.root / "race.ppm";
  int world = 0, all = 0;
  for (int i = 0; i < 60 && world <= all / 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Capture("import -window root -depth 8 ppm:" + shotFile.string());
    CapturedScreen shot;
    ASSERT_TRUE(shot.Load(shotFile.string()));
    const unsigned char *sky = shot.At(x + 1, y + 1);
    world = all = 0;
    for (int py = y; py < y + h; py += 4)
      for (int px = x; px < x + w; px += 4, ++all)
        world += std::memcmp(shot.At(px, py), sky, 3) != 0;
  }
  EXPECT_GT(world, all / 100) << "no level in the game's window";

  std::ofstream(input, std::ios::app) << "keyup Up\nkey Esc\n";
  EXPECT_EQ(run.Wait(20000), 0) << ReadFile(run.err);
  std::string logText = ReadFile(log);
  EXPECT_NE(logText.find("Game: the player quit after"), std::string::npos) << logText;
}

} // namespace
