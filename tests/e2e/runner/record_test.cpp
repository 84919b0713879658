// velbrook-run drawing offscreen: frames as PNGs and a video of the run.
#include "core/TempDir.h"
#include "e2e/HudPanel.h"
#include "gfx/FrameCompare.h"
#include "platform/gfx/PGfxImage.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string err;
};

class RecordTest : public ::testing::Test {
protected:
  RecordTest() { fs::copy(VELBROOK_SAMPLE_GAME, dir.Path() / "game", fs::copy_options::recursive); }

  Result Run(const std::string &args) {
    std::string err = (dir.Path() / "err.txt").string();
    std::string command = "cd '" + (dir.Path() / "game").string() + "' && timeout -s KILL 120 '" VELBROOK_RUN "' " +
                          args + " 2>'" + err + "' >/dev/null";
    int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TempDir::Read(err)};
  }

  std::vector<std::string> Files(const fs::path &folder) {
    std::vector<std::string> names;
    for (auto &e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
};

TEST_F(RecordTest, WritesEveryNthFrameAndAVideo) {
  Result r = Run("--png ../frames --every 2 --video ../run.mp4 startup ticker menu");
  ASSERT_EQ(r.status, 0) << r.err;
  // The ticker's five frames and the menu's last one: six drawn, three kept.
  EXPECT_EQ(Files(dir.Path() / "frames"),
            (std::vector<std::string>{"frame000001.png", "frame000003.png", "frame000005.png"}));
  std::string bytes = TempDir::Read(dir.Path() / "frames" / "frame000003.png");
  PGfxImage image;
  ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &image));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);

  std::string video = TempDir::Read(dir.Path() / "run.mp4");
  ASSERT_GT(video.size(), 200u);
  EXPECT_EQ(video.substr(4, 4), "ftyp");
}

// The sample game's title: the loading picture whose bar fills over two
// seconds, drawn at 1024 x 768 where the bar shows.
TEST_F(RecordTest, TheTitleFramesChangeAsItsBarFills) {
  TempDir::Write(dir.Path() / "game" / "config.cfg", "screenWidth = 1024\r\nscreenHeight = 768\r\n");
  Result r = Run("--png ../frames --every 30 --frames 100 title");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = {"frame000001.png", "frame000031.png", "frame000061.png", "frame000091.png"};
  ASSERT_EQ(Files(dir.Path() / "frames"), names);
  std::vector<PGfxImage> frames(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string bytes = TempDir::Read(dir.Path() / "frames" / names[i]);
    ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &frames[i])) << names[i];
    ASSERT_EQ(frames[i].width, 1024u);
  }
  // The picture above the bar stays; the bar's row changes from the left.
  auto changed = [&](const PGfxImage &a, const PGfxImage &b, std::uint32_t y) {
    int n = 0;
    for (std::uint32_t x = 0; x < 1024; ++x)
      n += std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0;
    return n;
  };
  std::vector<int> bar;
  for (const PGfxImage &f : frames) {
    EXPECT_EQ(changed(frames[0], f, 300), 0);
    bar.push_back(changed(frames[0], f, 763));
  }
  EXPECT_EQ(bar[0], 0);
  // 25, 50 and 75 percent of 1024 pixels.
  for (std::size_t i = 1; i < bar.size(); ++i) {
    EXPECT_GT(bar[i], bar[i - 1]);
    EXPECT_NEAR(bar[i], 256 * static_cast<int>(i), 40) << names[i];
  }
  // Not a plain colour: the title's picture.
  std::set<std::uint32_t> colours;
  for (std::uint32_t y = 0; y < 700; y += 7)
    for (std::uint32_t x = 0; x < 1024; x += 9) {
      const std::uint8_t *p = frames[3].Pixel(x, y);
      colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  EXPECT_GT(colours.size(), 50u);
}

// A race on the sample circuit seen through the game camera with the HUD's
// scripts: the world and the HUD in every frame, and the picture moving as
// the race goes on.
TEST_F(RecordTest, AHeadlessRaceIsRecordedAndMoves) {
  Result r = Run("--png ../frames --every 30 --frames 91 gamemenu game_interface race");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> names = {"frame000031.png", "frame000061.png", "frame000091.png"};
  std::vector<PGfxImage> frames(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string bytes = TempDir::Read(dir.Path() / "frames" / names[i]);
    ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &frames[i])) << names[i];
    // The sky's plain colour in the corner; the world covers part of the rest.
    const std::uint8_t *sky = frames[i].Pixel(0, 0);
    int world = 0, all = 0;
    for (std::uint32_t y = 0; y < frames[i].height; y += 4)
      for (std::uint32_t x = 0; x < frames[i].width; x += 4, ++all)
        world += std::memcmp(frames[i].Pixel(x, y), sky, 3) != 0;
    EXPECT_GT(world, all / 100) << names[i] << ": nothing of the level is drawn";
    const HudPanelPixels hud = CountHudPanel(frames[i]);
    EXPECT_TRUE(hud.Shown()) << names[i] << ": no HUD, " << hud.dark << " dark and " << hud.white << " white of "
                             << hud.all;
    // Opaque, the translucent HUD panel too.
    std::size_t holes = 0;
    for (std::size_t a = 3; a < frames[i].rgba.size(); a += 4)
      holes += frames[i].rgba[a] != 255;
    EXPECT_EQ(holes, 0u) << names[i];
  }
  int moved = 0;
  for (std::uint32_t y = 0; y < frames[0].height; ++y)
    for (std::uint32_t x = 0; x < frames[0].width; ++x)
      moved += std::memcmp(frames[0].Pixel(x, y), frames[2].Pixel(x, y), 3) != 0;
  EXPECT_GT(moved, 500) << "the picture stands still";
}

// Two seconds into a race on the sample circuit, from the chase camera behind
// the player at the start line: the road with its kerbs and the grass take
// the lower half of the picture.
TEST_F(RecordTest, TheSampleCircuitShowsRoadAndGrassAtTheStart) {
  TempDir::Write(dir.Path() / "game" / "config.cfg", "screenWidth = 320\r\nscreenHeight = 240\r\n");
  Result r = Run("--png ../frames --every 120 --frames 121 race");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string bytes = TempDir::Read(dir.Path() / "frames" / "frame000121.png");
  PGfxImage frame;
  ASSERT_TRUE(PGfxDecodeRgba(bytes.data(), bytes.size(), &frame));
  ASSERT_EQ(frame.width, 320u);
  int grass = 0, road = 0, all = 0;
  for (std::uint32_t y = frame.height / 2; y < frame.height; ++y)
    for (std::uint32_t x = 0; x < frame.width; ++x, ++all) {
      const std::uint8_t *p = frame.Pixel(x, y);
      const int r8 = p[0], g8 = p[1], b8 = p[2];
      grass += g8 > r8 + 30 && g8 > b8 + 30;
      road += std::abs(r8 - g8) < 12 && std::abs(g8 - b8) < 12 && r8 > 50 && r8 < 140;
    }
  EXPECT_GT(grass, all / 20) << "no grass below the horizon";
  EXPECT_GT(road, all / 10) << "no road below the horizon";
  EXPECT_TRUE(MatchesReference(frame, "sample_circuit_start", 12, 320 * 240 / 50));
}

TEST_F(RecordTest, PlainRunsDrawNothingAndBadOptionsAreRefused) {
  Result r = Run("startup ticker menu");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("graphics device"), std::string::npos) << r.err;

  const std::pair<const char *, const char *> bad[] = {
      {"--every 0 --png ../f startup", "--every needs a whole number of frames from 1, not \"0\""},
      {"--png= startup", "--png needs a name"},
      {"--video ../run.txt startup", "cannot record ../run.txt: no video container for the file name"},
      {"--png ../game/Data/strings.txt startup", "cannot make the folder ../game/Data/strings.txt"},
  };
  for (auto [args, message] : bad) {
    r = Run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
  }
}

} // namespace
