// The game's intro: the video full screen in the host's frames until it ends
// or the player skips it.
#include "TempDir.h"

#include "Render/PAVIPlayer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "game/CPIntroVideo.h"
#include "host/CPHost.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "platform/input/PInput.h"
#include "platform/record/PVideoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Pushes one event in the host's nth frame.
class EventAt : public PInputSource {
public:
  EventAt(PInputEvent event, int frame) : event_(event), frame_(frame) {}
  const char *Name() const override { return "test"; }
  void Read(PInput &input) override {
    if (++seen_ == frame_)
      input.Push(event_);
  }

private:
  PInputEvent event_;
  int frame_, seen_ = 0;
};

class IntroTest : public ::testing::Test {
protected:
  IntroTest() {
    ::unsetenv("VELBROOK_INPUT_SCRIPT");
    ::unsetenv("VELBROOK_GFX");
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    // Three frames at 10 a second, grey to white.
    std::filesystem::create_directories(dir.Path() / "Data" / "Video");
    std::string why;
    auto writer = PVideoWriter::Open((dir.Path() / "Data" / "Video" / "intro.avi").string(), 32, 16, 10, why);
    EXPECT_TRUE(writer) << why;
    std::vector<std::uint8_t> rgba(32 * 16 * 4);
    for (int f = 0; writer && f < 3; ++f) {
      std::fill(rgba.begin(), rgba.end(), static_cast<std::uint8_t>(100 + 60 * f));
      EXPECT_TRUE(writer->AddFrame(rgba.data(), why)) << why;
    }
    if (writer) {
      EXPECT_TRUE(writer->Close(why)) << why;
    }
  }
  ~IntroTest() override { GetLog().SetListener(nullptr); }

  bool Open(CPHost &host) {
    CPHostOptions options;
    options.gfxBackend = "null";
    std::string why;
    EXPECT_TRUE(host.Open(options, why)) << why;
    return host.Device();
  }

  // Draws of the host's frames that showed the player's texture.
  int VideoDraws(CPHost &host) const {
    const auto &draws = static_cast<PGfxNullDevice *>(host.Device())->Draws();
    return static_cast<int>(std::count_if(draws.begin(), draws.end(), [this](const PGfxDrawRecord &d) {
      return d.state.texture[0] && d.state.texture[0] == player.GetTexture();
    }));
  }

  TempDir dir;
  std::string log;
  PAVIPlayer player;
  CPKernel kernel;
};

TEST_F(IntroTest, AKeyAClickOrAControllerButtonSkipsIt) {
  struct Case {
    const char *what;
    PInputEvent event;
  };
  for (const Case &c : {Case{"key", {PInputEvent::KeyDown, 57}}, Case{"click", {PInputEvent::MouseDown, 0}},
                        Case{"button", {PInputEvent::PadButtonDown, 0}}}) {
    CPHost host;
    ASSERT_TRUE(Open(host));
    host.Input()->AddSource(std::make_unique<EventAt>(c.event, 3));
    log.clear();
    EXPECT_TRUE(PlayIntroVideo(host)) << c.what;
    EXPECT_EQ(host.FrameCount(), 3u) << c.what;
    EXPECT_FALSE(player.IsRunning()) << c.what;
    EXPECT_FALSE(player.IsShownFullScreen()) << c.what;
    EXPECT_EQ(VideoDraws(host), 3) << c.what;
    EXPECT_NE(log.find("intro was skipped"), std::string::npos) << log;
    // The frame after it no longer shows the video.
    EXPECT_TRUE(host.Frame(0.01));
    EXPECT_EQ(VideoDraws(host), 3) << c.what;
  }
}

TEST_F(IntroTest, UnskippedItPlaysToItsEnd) {
  CPHost host;
  ASSERT_TRUE(Open(host));
  // Moving the mouse or letting a key go skips nothing.
  host.Input()->AddSource(std::make_unique<EventAt>(PInputEvent{PInputEvent::MouseMove, 0, 5, 5}, 2));
  host.Input()->AddSource(std::make_unique<EventAt>(PInputEvent{PInputEvent::KeyUp, 57}, 3));
  EXPECT_FALSE(PlayIntroVideo(host));
  EXPECT_TRUE(player.IsEnded());
  EXPECT_EQ(player.FramesShown(), 3);
  // 0.3 s of video at most 60 frames a second.
  EXPECT_GE(host.FrameCount(), 10u);
  EXPECT_GE(VideoDraws(host), 10);
}

TEST_F(IntroTest, AVideoThatCannotPlayIsPassedOver) {
  CPHost host;
  ASSERT_TRUE(Open(host));
  EXPECT_FALSE(PlayIntroVideo(host, "missing.avi"));
  EXPECT_EQ(host.FrameCount(), 0u);
  EXPECT_NE(log.find("missing.avi"), std::string::npos) << log;
}

} // namespace
