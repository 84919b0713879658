// velbrook-run drawing offscreen: frames as PNGs and a video of the run.
#include "core/TempDir.h"
#include "platform/gfx/PGfxImage.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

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
  const std::uint8_t *p = image.Pixel(320, 240);
  EXPECT_GT(p[0] + p[1] + p[2], 30) << "a black frame";

  std::string video = TempDir::Read(dir.Path() / "run.mp4");
  ASSERT_GT(video.size(), 200u);
  EXPECT_EQ(video.substr(4, 4), "ftyp");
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
