/*
 * Checks how CPAnimationManager times and caches clips by key, and how a CPPartAnimation run by
 * CPKernel moves its target through key matrices. It also checks when a track stops or loops, and
 * how KeyMatrix lays a stored key into a matrix.
 */
#include "MeshFixtures.h"

#include "Render/CPAnimation.h"
#include "Render/CPPartAnimation.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <gtest/gtest.h>

using namespace meshfix;

TEST(Animation, FrameTimesFollowTheStoredTicks) {
  CPAnimationManager manager;
  // A stored 240 per frame gives 0.1 s a frame, so 10 frames make a 1 s clip. 2.35 s wraps to 0.35
  // s, frame 3; negative time gives frame 0, and exactly the length gives the last frame, 9. The
  // colour argument replaces each vertex's diffuse.
  CPAnimation *clip = manager.GetClip("pole&wave.msh", Clip(10, 240, 1), 0xFF123456);
  EXPECT_FLOAT_EQ(0.1f, clip->GetFrameDuration());
  EXPECT_FLOAT_EQ(1.0f, clip->GetLength());
  EXPECT_EQ(3, clip->FrameIndexAt(2.35));
  EXPECT_EQ(0, clip->FrameIndexAt(-1.0));
  EXPECT_EQ(9, clip->FrameIndexAt(1.0));
  EXPECT_EQ(0xFF123456u, clip->GetFrame(4).vertices[0].diffuse);
  // A second load of the same key keeps the first data.
  EXPECT_EQ(clip, manager.GetClip("pole&wave.msh", Clip(2, 100, 5), 0));
  EXPECT_EQ(10, clip->GetFrameCount());
  delete clip;
  EXPECT_EQ(nullptr, manager.Find("pole&wave.msh"));
}

TEST(Animation, AClipOfNoLengthShowsItsFirstFrame) {
  CPAnimationManager manager;
  CPAnimation *clip = manager.GetClip("k", Clip(3, 0, 1), 0);
  EXPECT_EQ(0, clip->FrameIndexAt(1e9));
  delete clip;
}

namespace {

// Each key lasts 1 s and translates x by 10 * k, so key positions are 0, 10, 20 and 30.
std::vector<CPKeyframe> Keys(int count) {
  std::vector<CPKeyframe> keys(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    CPKeyframe &key = keys[static_cast<std::size_t>(k)];
    key.duration = 1.0f;
    key.m = {1, 0, 0, static_cast<float>(10 * k), 0, 1, 0, 0, 0, 0, 1, 0};
  }
  return keys;
}

} // namespace

// Four keys: segments 0 and 1 play, the track ends where segment 2 begins.
TEST(Animation, AKeyframeTrackPlaysAllButItsLastSegment) {
  CPKernel kernel;
  auto *target = new CPGameObject("door");
  auto *track = new CPPartAnimation(Keys(4));
  track->SetTarget(target);
  target->AddAnimation("open", track);
  ASSERT_TRUE(kernel.AddTask(track));
  // 0.5 s into segment 0 puts x half way from 0 to 10; at 1.5 s segment 1 gives 15; at 2.5 s the
  // track has stopped at key 2, x = 20.
  kernel.RunTasks(0.5f);
  target->UpdateTransform();
  EXPECT_FLOAT_EQ(5.0f, target->GetPosition().x);
  kernel.RunTasks(1.0f);
  EXPECT_EQ(1, track->GetSegment());
  EXPECT_FLOAT_EQ(15.0f, target->GetPosition().x);
  kernel.RunTasks(1.0f);
  EXPECT_FALSE(track->IsRunning());
  EXPECT_FLOAT_EQ(20.0f, target->GetPosition().x);
  kernel.KillAllTasks();
  delete target;
}

TEST(Animation, ALoopingTrackStartsOverAndShortTracksEnd) {
  CPKernel kernel;
  auto *target = new CPGameObject("lid");
  auto *loop = new CPPartAnimation(Keys(4));
  loop->SetTarget(target);
  loop->SetLoop(true);
  target->AddAnimation("spin", loop);
  kernel.AddTask(loop);
  // Looping wraps 2.5 s over the two playable seconds back to 0.5 s in segment 0.
  kernel.RunTasks(2.5f);
  EXPECT_TRUE(loop->IsRunning());
  EXPECT_EQ(0, loop->GetSegment());
  EXPECT_FLOAT_EQ(5.0f, target->GetPosition().x);

  // Two keys leave no segment to play, so the track ends on its first run.
  auto *shortTrack = new CPPartAnimation(Keys(2));
  shortTrack->SetTarget(target);
  target->AddAnimation("nothing", shortTrack);
  kernel.AddTask(shortTrack);
  kernel.RunTasks(0.1f);
  EXPECT_FALSE(shortTrack->IsRunning());
  kernel.KillAllTasks();
  delete target;
}

TEST(Animation, KeyMatricesTakeTheStoredColumns) {
  CPKeyframe key;
  key.m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  CPMatrix m = CPPartAnimation::KeyMatrix(key);
  // The twelve values fill three rows of four, with m[4r + c] landing at At(m, c, r), and (0, 0,
  // 0, 1) completing the matrix.
  EXPECT_FLOAT_EQ(4.0f, cpm::At(m, 3, 0));
  EXPECT_FLOAT_EQ(5.0f, cpm::At(m, 0, 1));
  EXPECT_FLOAT_EQ(12.0f, cpm::At(m, 3, 2));
  EXPECT_FLOAT_EQ(0.0f, cpm::At(m, 0, 3));
  EXPECT_FLOAT_EQ(1.0f, cpm::At(m, 3, 3));
}
