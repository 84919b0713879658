/*
 * Checks the two AVI players. They decode a video into a power-of-two texture published in the
 * texture manager, advance frames as kernel tasks, and can draw full screen through the renderer.
 * The fixture writes small AVI files with PVideoWriter under the temporary Data/Video folder,
 * reads colours back from the texture's level data and drives time with kernel steps. Play has to
 * succeed before a player is added to the kernel. Further tests cover the sizing helpers, damaged
 * files, the 16-bit path and the script functions that start and stop the players.
 */
#include "RenderFixture.h"
#include "ScriptState.h"
#include "gfx/FrameCompare.h"

#include "Render/CPTextureManager.h"
#include "Render/PAVIPlayer.h"
#include "core/CPKernel.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxImage.h"
#include "platform/record/PVideoWriter.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using Rgb = std::array<int, 3>;

// Six solid colours, far apart, one per frame.
const std::vector<Rgb> kColours = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {230, 230, 40}, {40, 220, 220}, {240, 240, 240}};

class VideoTest : public RenderFixture {
protected:
  VideoTest() {
    RegisterVideoFunctions();
    kernel = std::make_unique<CPKernel>();
    player = std::make_unique<PAVIPlayer>();
    player1 = std::make_unique<PAVIPlayer1>();
  }
  // The kernel is released before the players, since it may still hold them as tasks.
  ~VideoTest() override {
    kernel.reset();
    player1.reset();
    player.reset();
  }

  // An AVI whose pixels `colour` gives for each frame, x and y.
  void WriteFrames(const std::string &name, int width, int height, int fps, int frames,
                   const std::function<Rgb(int, int, int)> &colour) {
    std::filesystem::create_directories(dir.Path() / "Data" / "Video");
    std::string why;
    auto writer = PVideoWriter::Open((dir.Path() / "Data" / "Video" / name).string(), width, height, fps, why);
    ASSERT_TRUE(writer) << why;
    // One RGBA buffer is reused for every frame; the callback receives frame, x and y, and alpha
    // is always 255.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int f = 0; f < frames; ++f) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const Rgb c = colour(f, x, y);
          std::uint8_t *p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
          p[0] = static_cast<std::uint8_t>(c[0]);
          p[1] = static_cast<std::uint8_t>(c[1]);
          p[2] = static_cast<std::uint8_t>(c[2]);
          p[3] = 255;
        }
      ASSERT_TRUE(writer->AddFrame(rgba.data(), why)) << why;
    }
    ASSERT_TRUE(writer->Close(why)) << why;
  }

  // An AVI of one solid colour per frame.
  void WriteVideo(const std::string &name, int width, int height, int fps, const std::vector<Rgb> &colours) {
    WriteFrames(name, width, height, fps, static_cast<int>(colours.size()),
                [&colours](int f, int, int) { return colours[static_cast<std::size_t>(f)]; });
  }

  // An AVI of busy frames, so that most of the file is pictures.
  void WriteNoiseVideo(const std::string &name, int frames) {
    std::uint32_t seed = 12345;
    // A fixed-seed linear congruential generator on 32-bit wrap-around; the top eight bits give a
    // channel value from 0 to 255, so every run writes the same noise.
    auto next = [&seed] { return static_cast<int>((seed = seed * 1103515245u + 12345u) >> 24); };
    WriteFrames(name, 128, 96, 10, frames, [&](int, int, int) { return Rgb{next(), next(), next()}; });
  }

  // The texture's pixel as R, G, B, in either of the video formats.
  static Rgb Pixel(const PGfxTexture *texture, int x, int y) {
    const std::vector<std::uint8_t> &data = texture->LevelData(PGfxCubeFace::PositiveX, 0);
    const std::size_t i = static_cast<std::size_t>(y) * texture->Width() + x;
    // A 565 pixel is two little-endian bytes, and each field is widened to 0–255 by scaling: a red
    // field of 31 gives 255 and one of 16 gives 131.
    if (texture->Format() == PGfxFormat::R5G6B5) {
      const int p = data[i * 2] | data[i * 2 + 1] << 8;
      return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
    }
    // Otherwise each pixel is four bytes stored blue, green, red, then the unused byte.
    return {data[i * 4 + 2], data[i * 4 + 1], data[i * 4]};
  }

  static bool Near(const Rgb &a, const Rgb &b, int tolerance = 24) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > tolerance)
        return false;
    return true;
  }

  // Which of kColours the texture shows at the video's centre; -1 for none.
  int Shown(PAVIPlayer &p) const {
    PGfxTexture *texture = p.GetTexture();
    if (!texture)
      return -1;
    // This is the centre of the video's own area, not of the padded texture, so the sample stays
    // inside the picture.
    Rgb c = Pixel(texture, p.GetVideoWidth() / 2, p.GetVideoHeight() / 2);
    for (std::size_t i = 0; i < kColours.size(); ++i)
      if (Near(c, kColours[i]))
        return static_cast<int>(i);
    return -1;
  }

  void Step(float seconds = 0.1f) { kernel->RunTasks(seconds); }

  std::unique_ptr<CPKernel> kernel;
  std::unique_ptr<PAVIPlayer> player;
  std::unique_ptr<PAVIPlayer1> player1;
};

TEST_F(VideoTest, FramesReachTheTextureInOrderThenTheVideoEnds) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  ASSERT_TRUE(player->Play("seq.avi", true)) << log;
  ASSERT_TRUE(kernel->AddTask(player.get()));
  // 64 × 48 pads up to the next powers of two, 128 × 64.
  EXPECT_EQ(player->GetTextureWidth(), 128);
  EXPECT_EQ(player->GetTextureHeight(), 64);
  // The texture manager's "video" entry holds the frames.
  CPTexture *entry = CPTextureManager::Instance()->FindTexture("video");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Get2D(), player->GetTexture());
  EXPECT_EQ(entry->GetName(), "VIDEO");

  EXPECT_EQ(Shown(*player), 0);
  // At 10 frames per second a frame lasts 0.1 s: after the first half step the old frame still
  // shows, and after the second the next one does.
  for (int i = 1; i < static_cast<int>(kColours.size()); ++i) {
    Step(0.05f);
    EXPECT_EQ(Shown(*player), i - 1) << "half a frame later, frame " << i - 1 << " still shows";
    Step(0.05f);
    EXPECT_EQ(Shown(*player), i) << "frame " << i;
  }
  // Outside the video's own region the texture is untouched.
  EXPECT_EQ(Pixel(player->GetTexture(), 100, 10), (Rgb{0, 0, 0}));
  EXPECT_FALSE(player->IsEnded());
  // One more tenth of a second passes the last frame, so the player ends and the kernel drops it,
  // with six frames copied in all.
  Step();
  EXPECT_TRUE(player->IsEnded());
  EXPECT_FALSE(player->IsRunning());
  EXPECT_FALSE(kernel->Contains(player.get()));
  EXPECT_EQ(player->FramesShown(), static_cast<std::int64_t>(kColours.size()));
}

TEST_F(VideoTest, ALoopingVideoStartsAgainFromItsFirstFrame) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  ASSERT_TRUE(player->Play("seq.avi", true));
  player->SetLoop(true);
  ASSERT_TRUE(kernel->AddTask(player.get()));
  const int n = static_cast<int>(kColours.size());
  for (int i = 1; i <= 3 * n; ++i) {
    Step();
    // With looping, step i shows frame i mod 6, so steps 6, 12 and 18 return to the first colour.
    ASSERT_EQ(Shown(*player), i % n) << "step " << i;
  }
  EXPECT_TRUE(player->IsRunning());
  EXPECT_FALSE(player->IsEnded());
}

TEST_F(VideoTest, ALongFrameSkipsToTheFrameThatIsDue) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  ASSERT_TRUE(player->Play("seq.avi", true));
  ASSERT_TRUE(kernel->AddTask(player.get()));
  // 0.35 s at 10 frames per second makes frame 3 due; only frame 0 and frame 3 reach the texture,
  // hence a count of 2.
  Step(0.35f);
  EXPECT_EQ(Shown(*player), 3);
  // Frames 1 and 2 were decoded but never copied.
  EXPECT_EQ(player->FramesShown(), 2);
}

TEST_F(VideoTest, TextureSidesAndTheLetterbox) {
  struct Side {
    int n, side;
  };
  // The side is the smallest power of two strictly above n and never below 2, so 255 becomes 256
  // while 256 becomes 512.
  for (Side s : {Side{0, 2}, Side{1, 2}, Side{2, 4}, Side{255, 256}, Side{256, 512}, Side{320, 512}, Side{240, 256}})
    EXPECT_EQ(VideoTextureSide(s.n), s.side) << s.n;
  struct Box {
    int w, h, vw, vh;
    PVideoRect r;
  };
  // The video is scaled to fit and centred. 320 × 200 scales by 3.2 to 1024 × 640, leaving (768 −
  // 640) / 2 = 64 rows above and below. 100 × 400 scales by 1.92 to 192 wide, centred from 416 to
  // 608.
  for (Box b : {Box{1024, 768, 320, 240, {0, 0, 1024, 768}}, Box{1024, 768, 320, 200, {0, 64, 1024, 704}},
                Box{1024, 768, 100, 400, {416, 0, 608, 768}}}) {
    PVideoRect r = VideoDestRect(b.w, b.h, b.vw, b.vh);
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}),
              (std::array<int, 4>{b.r.left, b.r.top, b.r.right, b.r.bottom}))
        << b.vw << " x " << b.vh;
  }
}

TEST_F(VideoTest, AVideoOfTheSameSizeKeepsTheTextureAndANewDepthReplacesIt) {
  WriteVideo("a.avi", 320, 240, 10, {kColours[0]});
  WriteVideo("b.avi", 320, 240, 10, {kColours[1]});
  WriteVideo("c.avi", 256, 256, 10, {kColours[2]});
  // 320 × 240 needs a 512 × 256 texture, in 565 before this test sets any screen depth.
  ASSERT_TRUE(player->Play("a.avi", true));
  EXPECT_EQ(player->GetTextureWidth(), 512);
  EXPECT_EQ(player->GetTextureHeight(), 256);
  EXPECT_EQ(player->GetTexture()->Format(), PGfxFormat::R5G6B5);
  // 640 x 480 window: the 4:3 video fills it.
  EXPECT_EQ(player->GetDestRect().right, 640);
  PGfxTexture *first = player->GetTexture();
  // The same size and depth reuse the texture. Changing g_screenBPP makes the next Play allocate a
  // new texture in the matching format, and so does switching back.
  ASSERT_TRUE(player->Play("b.avi", true));
  EXPECT_EQ(player->GetTexture(), first);
  g_screenBPP = 32;
  ASSERT_TRUE(player->Play("b.avi", true));
  EXPECT_NE(player->GetTexture(), first);
  EXPECT_EQ(player->GetTextureDepth(), 32);
  EXPECT_EQ(player->GetTexture()->Format(), PGfxFormat::X8R8G8B8);
  PGfxTexture *deep = player->GetTexture();
  ASSERT_TRUE(player->Play("a.avi", true));
  EXPECT_EQ(player->GetTexture(), deep);
  g_screenBPP = 16;
  ASSERT_TRUE(player->Play("a.avi", true));
  EXPECT_NE(player->GetTexture(), deep);
  EXPECT_EQ(player->GetTexture()->Format(), PGfxFormat::R5G6B5);
  // 256 is not strictly below 256, so c.avi gets a 512 × 512 texture.
  ASSERT_TRUE(player->Play("c.avi", true));
  EXPECT_EQ(player->GetTextureWidth(), 512);
  EXPECT_EQ(player->GetTextureHeight(), 512);
}

TEST_F(VideoTest, SixteenBitScreensGetTheFramesInFiveSixFive) {
  // Busy frames, so every bit of each channel matters. The first player
  // plays into 16 bits, the second the same file into 32.
  WriteNoiseVideo("busy.avi", 6);
  // The depth is read at Play, so setting it between the two calls gives one player each format.
  g_screenBPP = 16;
  ASSERT_TRUE(player->Play("busy.avi", true)) << log;
  g_screenBPP = 32;
  ASSERT_TRUE(player1->Play("busy.avi")) << log;
  ASSERT_EQ(player->GetTexture()->Format(), PGfxFormat::R5G6B5);
  ASSERT_EQ(player1->GetTexture()->Format(), PGfxFormat::X8R8G8B8);
  ASSERT_TRUE(kernel->AddTask(player.get()));
  ASSERT_TRUE(kernel->AddTask(player1.get()));
  for (int frame = 0; frame < 6; ++frame) {
    // One step of 565 each way, and one more for dithering.
    const Rgb tolerance = {2 * 255 / 31 + 1, 2 * 255 / 63 + 1, 2 * 255 / 31 + 1};
    int outside = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        const Rgb a = Pixel(player->GetTexture(), x, y), b = Pixel(player1->GetTexture(), x, y);
        for (int c = 0; c < 3; ++c)
          outside += std::abs(a[c] - b[c]) > tolerance[c];
      }
    EXPECT_EQ(outside, 0) << "frame " << frame;
    // The first frame counts as shown straight after Play, before any step.
    EXPECT_EQ(player->FramesShown(), frame + 1);
    Step();
  }
  // Beyond the picture the 16-bit texture is left black.
  EXPECT_EQ(Pixel(player->GetTexture(), 200, 100), (Rgb{0, 0, 0}));
}

TEST_F(VideoTest, TheSecondPlayerFillsVideo1) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  ASSERT_TRUE(player1->Play("seq.avi"));
  ASSERT_TRUE(kernel->AddTask(player1.get()));
  CPTexture *entry = CPTextureManager::Instance()->FindTexture("video1");
  EXPECT_EQ(entry->Get2D(), player1->GetTexture());
  EXPECT_EQ(entry->GetName(), "VIDEO1");
  // Only the second player has played in this fixture, so the video entry holds no texture.
  EXPECT_EQ(CPTextureManager::Instance()->FindTexture("video")->Get2D(), nullptr);
  Step();
  EXPECT_EQ(Shown(*player1), 1);
}

TEST_F(VideoTest, DamagedFilesFailThatVideoWithALogLine) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  const std::string whole = TempDir::Read(dir.Path() / "Data/Video/seq.avi");
  ASSERT_TRUE(player->Play("seq.avi", true));
  PGfxTexture *before = player->GetTexture();

  struct Case {
    const char *name;
    std::string bytes;
  };
  // A missing file (nothing is written when bytes are empty), a header cut at 200 bytes, 4000
  // copies of one byte, and a bare RIFF tag; each must fail with the name in the log.
  for (const Case &c : {Case{"missing.avi", ""}, Case{"header.avi", whole.substr(0, 200)},
                        Case{"noise.avi", std::string(4000, '\x5a')}, Case{"empty.avi", "RIFF"}}) {
    if (c.bytes.size())
      Write(std::string("Data/Video/") + c.name, c.bytes);
    log.clear();
    EXPECT_FALSE(player->Play(c.name, true)) << c.name;
    EXPECT_NE(log.find(c.name), std::string::npos) << log;
    // The published texture is left as it was.
    EXPECT_EQ(CPTextureManager::Instance()->FindTexture("video")->Get2D(), before);
  }

  // Cut in the middle: the frames that are there play, then it stops, even
  // when looping.
  WriteNoiseVideo("busy.avi", 20);
  const std::string busy = TempDir::Read(dir.Path() / "Data/Video/busy.avi");
  // Keeping 60% of twenty busy frames leaves some of them playable. The player stops at the break
  // instead of looping, so more than five and fewer than twenty frames are shown, and 30 steps
  // bound the loop.
  Write("Data/Video/cut.avi", busy.substr(0, busy.size() * 6 / 10));
  log.clear();
  ASSERT_TRUE(player->Play("cut.avi", true)) << log;
  player->SetLoop(true);
  ASSERT_TRUE(kernel->AddTask(player.get()));
  for (int i = 0; i < 30 && player->IsRunning(); ++i)
    Step();
  EXPECT_TRUE(player->IsEnded());
  EXPECT_FALSE(player->IsRunning());
  EXPECT_GT(player->FramesShown(), 5);
  EXPECT_LT(player->FramesShown(), 20);
  EXPECT_NE(log.find("cut.avi is damaged"), std::string::npos) << log;
}

// Share of the pixels in rows [top, bottom) whose red, green and blue are all
// below 8.
double BlackRows(const PGfxImage &image, std::uint32_t top, std::uint32_t bottom) {
  std::size_t black = 0;
  for (std::uint32_t y = top; y < bottom; ++y)
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t *p = image.Pixel(x, y);
      black += p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
  // This divides by the pixel count of the row range, so top must be below bottom.
  return static_cast<double>(black) / (static_cast<double>(bottom - top) * image.width);
}

TEST_F(VideoTest, AFullScreenVideoCoversTheFrameLetterboxedOnBlack) {
  std::unique_ptr<PGfxDevice> gl = OffscreenGlDevice(160, 120);
  ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
  MoveRendererTo(*gl);
  // A wide picture in four quadrants, so that a flip or a mirror shows.
  const Rgb quadrants[4] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {230, 230, 40}};
  WriteFrames("wide.avi", 64, 24, 10, 3,
              [&](int, int x, int y) { return quadrants[(y >= 12 ? 2 : 0) + (x >= 32 ? 1 : 0)]; });
  ASSERT_TRUE(player->PlayFullScreen("wide.avi", true)) << log;
  // Full-screen display starts only once the kernel runs the player.
  EXPECT_FALSE(player->IsShownFullScreen()) << "not before it runs";
  ASSERT_TRUE(kernel->AddTask(player.get()));
  EXPECT_TRUE(player->IsShownFullScreen());

  // No camera and no screens: the video alone. 64 x 24 scaled by 2.5 is
  // 160 x 60, from row 30 to row 90.
  ASSERT_TRUE(render->RenderFrame(1, 0.0f));
  PGfxImage frame;
  ASSERT_EQ(S_OK, gl->ReadBackBuffer(&frame));
  if (const char *png = std::getenv("VELBROOK_VIDEO_FRAME_PNG")) {
    EXPECT_TRUE(PGfxWritePng(png, frame));
  }
  // r is a reference, so it shows the rectangle of the latest render, including after the reset
  // below.
  const PVideoRect &r = player->GetDestRect();
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 30, 160, 90}));
  EXPECT_EQ(BlackRows(frame, 0, 30), 1.0);
  EXPECT_EQ(BlackRows(frame, 90, 120), 1.0);
  EXPECT_EQ(BlackRows(frame, 30, 90), 0.0);
  auto at = [&frame](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t *p = frame.Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
  };
  // Each quadrant is sampled near its centre; a mirrored or upside-down picture would put another
  // colour there.
  EXPECT_TRUE(Near(at(40, 45), quadrants[0])) << at(40, 45)[0];
  EXPECT_TRUE(Near(at(120, 45), quadrants[1])) << at(120, 45)[1];
  EXPECT_TRUE(Near(at(40, 75), quadrants[2])) << at(40, 75)[2];
  EXPECT_TRUE(Near(at(120, 75), quadrants[3])) << at(120, 75)[0];
  // The picture's edge rows keep its colours: nothing of the texture beyond
  // the video is sampled.
  EXPECT_TRUE(Near(at(20, 30), quadrants[0], 40));
  EXPECT_TRUE(Near(at(159, 89), quadrants[3], 40));

  // A window of another shape: the bars follow it, at the sides now.
  ASSERT_EQ(S_OK, gl->Reset(120, 160));
  ASSERT_TRUE(render->RenderFrame(1, 0.0f));
  ASSERT_EQ(S_OK, gl->ReadBackBuffer(&frame));
  // The width of 64 scales by 120 / 64 = 1.875, giving 45 rows; (160 − 45) / 2 = 57.5 gives a top
  // of 57 and a bottom of 102.
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int, 4>{0, 57, 120, 102}));
  EXPECT_EQ(BlackRows(frame, 0, 57), 1.0);
  EXPECT_EQ(BlackRows(frame, 102, 160), 1.0);
  EXPECT_TRUE(Near(at(30, 65), quadrants[0]));

  // A plain play shows in its texture only; a stopped video not at all.
  ASSERT_TRUE(player->Play("wide.avi", true));
  EXPECT_FALSE(player->IsShownFullScreen());
  // RenderFrame returns false when there is nothing to draw, as after a plain Play and after Stop.
  EXPECT_FALSE(render->RenderFrame(1, 0.0f));
  ASSERT_TRUE(player->PlayFullScreen("wide.avi", true));
  EXPECT_TRUE(render->RenderFrame(1, 0.0f));
  player->Stop();
  EXPECT_FALSE(render->RenderFrame(1, 0.0f));

  // Textures and materials are released and the renderer is detached before gl is destroyed at the
  // end of the scope.
  player->ReleaseAll();
  materials.reset();
  render->SetDevice(nullptr);
}

// Runs script text through ScriptState against the same kernel and players, with Run taken from
// ScriptState; the tests expect empty text back when a script succeeds.
class VideoFunctionsTest : public VideoTest, public ScriptState {
protected:
  using ScriptState::Run;
};

TEST_F(VideoFunctionsTest, ScriptsStartLoopAndStopThePlayers) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  // Stopping a player that does not run does nothing.
  EXPECT_EQ(Run("StopVideo() StopVideo1()"), "");
  EXPECT_EQ(Run("PlayVideoNoSound('seq.avi', true)"), "");
  EXPECT_TRUE(kernel->Contains(player.get()));
  // PlayVideoNoSound puts the player on the kernel at priority 400 with the loop flag it was
  // given.
  EXPECT_EQ(player->GetPriority(), 400);
  EXPECT_TRUE(player->GetLoop());
  // A missing loop argument leaves the flag as it was.
  EXPECT_EQ(Run("PlayVideoNoSound('seq.avi')"), "");
  EXPECT_TRUE(player->GetLoop());
  EXPECT_EQ(Run("PlayVideo1('seq.avi')"), "");
  EXPECT_TRUE(player1->GetLoop());
  EXPECT_TRUE(kernel->Contains(player1.get()));
  Step();
  EXPECT_EQ(Shown(*player), 1);
  EXPECT_EQ(Run("StopVideo()"), "");
  EXPECT_FALSE(player->IsRunning());
  // Played again before the kernel took it off its list: one entry, running.
  EXPECT_EQ(Run("PlayVideoNoSound('seq.avi')"), "");
  EXPECT_TRUE(player->IsRunning());
  Step();
  EXPECT_EQ(Shown(*player), 1);
  EXPECT_EQ(Run("StopVideo1()"), "");
  Step();
  EXPECT_FALSE(kernel->Contains(player1.get()));
  // After StopVideo1 and one step the kernel has dropped player1, leaving the first player as the
  // only running task.
  EXPECT_EQ(kernel->RunningTasks().size(), 1u);
}

TEST_F(VideoFunctionsTest, NamesOutsideTheVideoFolderAreRefused) {
  WriteVideo("seq.avi", 64, 48, 10, kColours);
  Write("Data/outside.avi", TempDir::Read(dir.Path() / "Data/Video/seq.avi"));
  // A parent-relative name and an absolute path are both refused without starting either player,
  // and the log names the first.
  EXPECT_EQ(Run("PlayVideo('../outside.avi') PlayVideo1('/etc/passwd')"), "");
  EXPECT_FALSE(kernel->Contains(player.get()));
  EXPECT_FALSE(kernel->Contains(player1.get()));
  EXPECT_NE(log.find("../outside.avi"), std::string::npos) << log;
}

TEST_F(VideoFunctionsTest, TheSampleVideoPlaysWithItsSoundAndWithout) {
  std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Video", dir.Path() / "Data/Video");
  auto audio = PAudioDevice::OpenLoopback(44100);
  ASSERT_TRUE(audio);
  g_soundVolume = 1.0f;
  auto rms = [&audio] {
    // Half a second of stereo at 44100 Hz is 22050 frames of two samples, the count Render is
    // given.
    std::vector<float> out(44100 / 2 * 2);
    audio->Render(out.data(), out.size() / 2);
    double sum = 0;
    for (float s : out)
      sum += s * s;
    return std::sqrt(sum / out.size());
  };
  EXPECT_EQ(Run("PlayVideo('intro.avi')"), "");
  ASSERT_TRUE(player->IsRunning()) << log;
  EXPECT_TRUE(player->HasSound());
  EXPECT_EQ(player->GetTextureWidth(), 512);
  EXPECT_EQ(player->GetTextureHeight(), 256);
  EXPECT_GT(rms(), 0.05);
  // A moving picture: a second later the frame differs, and holds more than
  // one colour; outside the video the texture stays black.
  const std::vector<std::uint8_t> first = player->GetTexture()->LevelData(PGfxCubeFace::PositiveX, 0);
  Step(0.5f);
  Step(0.5f);
  const std::vector<std::uint8_t> &later = player->GetTexture()->LevelData(PGfxCubeFace::PositiveX, 0);
  EXPECT_NE(first, later);
  EXPECT_NE(Pixel(player->GetTexture(), 20, 20), Pixel(player->GetTexture(), 300, 200));
  EXPECT_EQ(Pixel(player->GetTexture(), 400, 100), (Rgb{0, 0, 0}));
  if (const char *png = std::getenv("VELBROOK_VIDEO_PNG")) {
    PGfxImage image;
    image.width = player->GetTexture()->Width();
    image.height = player->GetTexture()->Height();
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const Rgb c = Pixel(player->GetTexture(), static_cast<int>(x), static_cast<int>(y));
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                             static_cast<std::uint8_t>(c[2]), 255});
      }
    EXPECT_TRUE(PGfxWritePng(png, image));
  }
  // Stopping and replaying without sound leaves the loopback nearly silent.
  EXPECT_EQ(Run("StopVideo() PlayVideoNoSound('intro.avi')"), "");
  EXPECT_FALSE(player->HasSound());
  EXPECT_LT(rms(), 1e-4);
  player->ReleaseAll();
}

} // namespace
