/*
 * Tests PMusic by rendering the fixture's loopback device. WriteMusic places a file under
 * Data/Music, Play starts it by name with a loop flag, and the rendered output is measured. The
 * tests cover gapless looping across uneven render steps and a single pass ending without looping.
 * They also cover the music volume curve, Stop/Start, Pause/Resume and a new Play clearing a
 * pause. A file that cannot play leaves silence while keeping its name, and every piece in the
 * sample game's music folder plays.
 */
#include "SoundFixture.h"

#include <filesystem>

namespace {

class MusicTest : public SoundFixture {
public:
  void WriteMusic(const std::string &name, const std::string &bytes) {
    TempDir::Write(dir.Path() / "Data" / "Music" / name, bytes);
  }
  // The 5 ms windows of a rendering whose level is below `floor`.
  static int QuietWindows(const std::vector<float> &s, double floor) {
    int quiet = 0;
    // A window is 44100/200 = 220 frames. A trailing part shorter than a window is not counted,
    // and each comparison adds 0 or 1.
    const std::size_t w = kRate / 200;
    for (std::size_t i = 0; i + w <= s.size() / 2; i += w)
      quiet += Measure(s, i, i + w).left < floor;
    return quiet;
  }
};

// A steady tone, so any gap shows as a quiet window.
std::string Tone(double seconds) {
  // A stereo tone of amplitude 0.5 has an RMS of about 0.354, above the 0.3 floor the tests use.
  return WaveBytes(2, 16, 44100, static_cast<int>(seconds * 44100), Sine(0.5, 441));
}

TEST_F(MusicTest, MusicStreamsWithoutGapsAndLoops) {
  WriteMusic("tone.wav", Tone(0.3));
  music->SetVolume(1.0f);
  ASSERT_EQ(music->Play("tone.wav", true), S_OK) << log;
  EXPECT_EQ(music->GetFileName(), "tone.wav");
  // Five times the piece's length, rendered in uneven steps.
  std::vector<float> all;
  // The steps add up to 1.5 s, five passes of the 0.3 s piece. Render truncates each step to whole
  // frames.
  for (double step : {0.013, 0.2, 0.37, 0.05, 0.4, 0.467}) {
    auto part = Render(step);
    all.insert(all.end(), part.begin(), part.end());
  }
  // Any gap or dropout in a 5 ms window pulls it under 0.3, while the steady tone sits at about
  // 0.354.
  EXPECT_EQ(QuietWindows(all, 0.3), 0);
  EXPECT_NEAR(Measure(all).left, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_TRUE(music->IsPlaying());
}

TEST_F(MusicTest, WithoutLoopThePieceEndsOnce) {
  WriteMusic("tone.wav", Tone(0.3));
  music->SetVolume(1.0f);
  ASSERT_EQ(music->Play("tone.wav", false), S_OK);
  auto s = Render(0.6);
  // There is a 0.01 s margin on each side of the 0.3 s end. Frames up to 12789 must be loud and
  // frames from 13671 silent.
  EXPECT_GT(Measure(s, 0, kRate * 29 / 100).left, 0.3);
  EXPECT_LT(Measure(s, kRate * 31 / 100).left, 1e-4);
  EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MusicTest, VolumeFollowsTheCurveAndStopStartOver) {
  WriteMusic("tone.wav", Tone(1.0));
  ASSERT_EQ(music->Play("tone.wav", true), S_OK);
  manager->SetMusicVolume(0.5f);
  EXPECT_EQ(g_musicVolume, 0.5f);
  Levels l = Measure(Render(0.2));
  // Volume 0.5 maps to -437 hundredths of a dB, a gain of 10^(-0.2185) ≈ 0.6045, so the expected
  // RMS is about 0.354 × 0.6045 ≈ 0.214.
  const double expected = 0.5 / std::sqrt(2.0) * std::pow(10.0, -437 / 2000.0);
  EXPECT_NEAR(l.left, expected, expected * 0.02);
  EXPECT_NEAR(l.right, expected, expected * 0.02);

  music->Stop();
  EXPECT_FALSE(music->IsPlaying());
  // A stopped player must contribute exactly zero, not just a low level.
  EXPECT_EQ(Measure(Render(0.1)).left, 0.0);
  music->Start();
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_GT(Measure(Render(0.1)).left, 0.1);
}

// A paused piece is silent and goes on from where it stood: of a 0.3 s tone
// played for 0.2 s, only 0.1 s is left after the pause.
TEST_F(MusicTest, PauseHoldsThePieceWhereItStands) {
  WriteMusic("tone.wav", Tone(0.3));
  music->SetVolume(1.0f);
  ASSERT_EQ(music->Play("tone.wav", false), S_OK);
  EXPECT_GT(Measure(Render(0.2)).left, 0.3);
  music->Pause();
  EXPECT_TRUE(music->IsPaused());
  EXPECT_EQ(Measure(Render(0.5)).left, 0.0);
  music->Resume();
  EXPECT_FALSE(music->IsPaused());
  auto s = Render(0.5);
  // Only 0.1 s remained at the pause. Up to 0.09 s the output is loud, and from 0.12 s it is
  // silent; the gap between allows for the edge.
  EXPECT_GT(Measure(s, 0, kRate * 9 / 100).left, 0.3);
  EXPECT_LT(Measure(s, kRate * 12 / 100).left, 1e-4);

  // A new piece is not held by an old pause.
  ASSERT_EQ(music->Play("tone.wav", true), S_OK);
  music->Pause();
  // A second Play made while paused must start audible with the pause cleared.
  ASSERT_EQ(music->Play("tone.wav", true), S_OK);
  EXPECT_FALSE(music->IsPaused());
  EXPECT_GT(Measure(Render(0.1)).left, 0.3);
}

TEST_F(MusicTest, AFileThatCannotPlayLeavesThePlayerSilent) {
  WriteMusic("tone.wav", Tone(1.0));
  // The bytes are not audio in any format the player reads.
  WriteMusic("junk.mp3", std::string(4000, '\x55'));
  ASSERT_EQ(music->Play("tone.wav", true), S_OK);
  for (const char *name : {"junk.mp3", "absent.ogg"}) {
    log.clear();
    // Each failure returns E_FAIL and logs the file name. The name is still reported by
    // GetFileName, and the output is silent.
    EXPECT_EQ(music->Play(name, true), E_FAIL) << name;
    EXPECT_NE(log.find(name), std::string::npos) << log;
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->GetFileName(), name);
    EXPECT_EQ(Measure(Render(0.05)).left, 0.0);
  }
}

TEST_F(MusicTest, TheSampleGamesMusicPlays) {
  std::filesystem::path folder = std::filesystem::path(VELBROOK_GAME_DIR) / "Data" / "Music";
  int pieces = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    // Each sample piece is copied into the temporary Data/Music folder and played from there under
    // its own file name.
    WriteMusic(entry.path().filename().string(), TempDir::Read(entry.path()));
    music->SetVolume(1.0f);
    ASSERT_EQ(music->Play(entry.path().filename().string(), true), S_OK) << log;
    // The first half second is rendered and discarded, so the measured second starts 0.5 s into
    // the piece.
    Render(0.5);
    EXPECT_GT(Measure(Render(1.0)).left, 0.02) << entry.path();
    ++pieces;
  }
  // This keeps an empty or unreadable folder from passing with no checks run.
  EXPECT_GT(pieces, 0);
}

} // namespace
