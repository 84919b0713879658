/*
 * Checks that the music pauses when the window loses focus, ignores other input events, and
 * resumes from the same spot when focus comes back.
 */
#include "SoundFixture.h"

#include "game/CPGame.h"
#include "platform/input/PInput.h"

namespace {

class FocusTest : public SoundFixture {};

TEST_F(FocusTest, MusicHoldsWhileTheWindowIsOutOfFocus) {
  TempDir::Write(dir.Path() / "Data" / "Music" / "tone.wav",
                 WaveBytes(2, 16, kRate, kRate / 2, Sine(0.5, 441)));
  music->SetVolume(1.0f);
  ASSERT_EQ(music->Play("tone.wav", false), S_OK) << log;
  Render(0.3);

  MusicFollowsFocus({PInputEvent::FocusLost});
  EXPECT_TRUE(music->IsPaused());
  EXPECT_EQ(Measure(Render(1.0)).left, 0.0);
  // Other events change nothing.
  MusicFollowsFocus({PInputEvent::KeyDown, 1});
  EXPECT_TRUE(music->IsPaused());

  MusicFollowsFocus({PInputEvent::FocusGained});
  EXPECT_FALSE(music->IsPaused());
  // The 0.2 s left of the piece, then its end.
  auto s = Render(0.5);
  // The tone is kRate / 2 samples, 0.5 s long, and 0.3 s played before the pause. Sound must
  // therefore fill the first 0.18 s and be silent from 0.22 s, which leaves a margin around the
  // 0.2 s end.
  EXPECT_GT(Measure(s, 0, kRate * 18 / 100).left, 0.3);
  EXPECT_LT(Measure(s, kRate * 22 / 100).left, 1e-4);
}

} // namespace
