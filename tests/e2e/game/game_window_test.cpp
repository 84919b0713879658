// The launcher's "Start Game" under a virtual X server: the native game opens
// its window, draws, and quits on scripted input.
#include "launcher_process.h"

#include "Capture.h"
#include "e2e/HudPanel.h"
#include "gfx/FrameCompare.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <set>

namespace {

// Pixels of the menu that may differ from its picture: the glyphs' edges as
// another font rasteriser draws them, never a missing word.
constexpr std::size_t kMenuPixelsAllowed = 400;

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

  // The window's part of the screen as an image.
  static bool Shoot(const fs::path &file, const Geometry &g, PGfxImage &image) {
    Capture("import -window root -depth 8 ppm:" + file.string());
    CapturedScreen shot;
    if (!shot.Load(file.string()) || shot.width < g.x + g.w || shot.height < g.y + g.h)
      return false;
    image.width = static_cast<std::uint32_t>(g.w);
    image.height = static_cast<std::uint32_t>(g.h);
    image.rgba.assign(image.width * image.height * 4, 255);
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        std::memcpy(&image.rgba[(static_cast<std::size_t>(y) * g.w + x) * 4], shot.At(g.x + x, g.y + y), 3);
    return true;
  }

  // The launcher told "Start Game", with the game's input and log here; it
  // ends once the game has started.
  LauncherRun StartGame() {
    LauncherRun run = StartLauncher(folder, "Start Game\n",
                                    {{"VELBROOK_UI", "text"},
                                     {"VELBROOK_INPUT_SCRIPT", input.string()},
                                     {"VELBROOK_LOG", log.string()}});
    EXPECT_EQ(run.Wait(), 0);
    return run;
  }

  GameFolder folder;
  fs::path input = folder.root / "input.txt";
  fs::path log = folder.root / "log.txt";
};

TEST_F(GameWindowTest, StartGameOpensTheGameWhichDrawsAndQuits) {
  LauncherRun run = StartGame();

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

// The whole way from the launcher: "Start Game" runs the game program of the
// game folder (here one that runs the native game and keeps its exit status),
// whose main menu comes up; the mouse presses "Start Race", the race shows
// the track, the cars and the HUD, and the game quits cleanly.
TEST_F(GameWindowTest, TheMenuStartsARaceWithItsHudAndTheGameQuitsCleanly) {
  const fs::path status = folder.root / "status.txt";
  const fs::path game = folder.game / "objects" / "vbrally.exe";
  std::ofstream(game) << "#!/bin/sh\n'" << VBRALLY_PATH << "'\necho $? > '" << status.string() << "'\n";
  fs::permissions(game, fs::perms::owner_all);
  // The pointer in a corner, away from the buttons.
  std::ofstream(input) << "mouse 600 20\n";
  LauncherRun run = StartGame();
  std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << ReadFile(run.err) << ReadFile(log);
  const Geometry g = WindowGeometry(window);
  ASSERT_EQ(g.w, 640) << g.text;
  ASSERT_EQ(g.h, 480) << g.text;

  // Once the picture stands still: the main menu as it was drawn when it was
  // checked by eye, text and all.
  PGfxImage menu, last;
  int still = 0;
  for (int i = 0; i < 80 && still < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(Shoot(folder.root / "menu.ppm", g, menu));
    still = menu.rgba == last.rgba ? still + 1 : 0;
    last = menu;
  }
  EXPECT_TRUE(MatchesReference(menu, "main_menu_window", 8, kMenuPixelsAllowed)) << ReadFile(log);

  // "Start Race" sits in the middle of the 640 x 480 menu.
  std::ofstream(input, std::ios::app) << "mouse 320 176\nwait 2\nclick 0\n";
  // The race: the HUD's panel top left, the level below it beyond the sky's
  // colour.
  PGfxImage race;
  HudPanelPixels hud;
  int world = 0, all = 0;
  for (int i = 0; i < 120 && (!hud.Shown() || world <= all / 10); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(Shoot(folder.root / "race.ppm", g, race));
    hud = CountHudPanel(race);
    const std::uint8_t *sky = race.Pixel(static_cast<std::uint32_t>(g.w / 2), 1);
    world = all = 0;
    for (int y = HudPanelPixels::kY1; y < g.h; y += 4)
      for (int x = 0; x < g.w; x += 4, ++all)
        world += std::memcmp(race.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), sky, 3) != 0;
  }
  // Left in the test's folder to be looked at.
  PGfxWritePng("race_window.png", race);
  EXPECT_TRUE(hud.Shown()) << "no HUD: " << hud.dark << " dark and " << hud.white << " white of " << hud.all
                           << "\n" << ReadFile(log);
  EXPECT_GT(world, all / 10) << "no level in the game's window";

  std::ofstream(input, std::ios::app) << "quit\n";
  ASSERT_TRUE(WaitForFile(status, 20000)) << ReadFile(log);
  EXPECT_EQ(ReadFile(status), "0\n");
  std::string logText = ReadFile(log);
  EXPECT_NE(logText.find("Game: the player quit after"), std::string::npos) << logText;
}

} // namespace
