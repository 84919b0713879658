/*
 * Plays one keyframe track on a game object. The constructor turns each key's twelve floats into a
 * matrix and keeps its duration. Update runs as a task each frame: it adds the kernel's frame
 * time, steps across finished segments, blends key i toward key i+1, and sets the target's
 * position and rotation. CopyFor gives each target its own stopped copy, and ReadKeyframeFile
 * builds one animation per track of a file.
 */
#include "Render/CPPartAnimation.h"

#include "core/CPFileReader.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "world/CPGameObject.h"

CPMatrix CPPartAnimation::KeyMatrix(const CPKeyframe &key) {
  CPMatrix m(0.0f);
  // The floats fill columns 0-2 four rows at a time: floats 0-3 go to column 0, 4-7 to column 1,
  // 8-11 to column 2. Column 3 stays zero apart from m[3][3].
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r)
      m[r][c] = key.m[static_cast<std::size_t>(c * 4 + r)];
  m[3][3] = 1.0f;
  return m;
}

CPPartAnimation::CPPartAnimation(const std::vector<CPKeyframe> &keys) {
  priority = 5000;
  for (const CPKeyframe &key : keys) {
    keys_.push_back(KeyMatrix(key));
    durations_.push_back(key.duration);
  }
}

CPObjectAnimation *CPPartAnimation::CopyFor(CPGameObject *target) const {
  // The copy shares the keys and durations but is not running and not killable until its owner
  // starts it.
  auto *copy = new CPPartAnimation(*this);
  copy->target_ = target;
  copy->running = false;
  copy->canKill = false;
  return copy;
}

void CPPartAnimation::Ended() {
  // The target is notified only while it is still live.
  if (target_ && CPManagedObject::IsLive(target_))
    target_->OnAnimationEnd();
}

void CPPartAnimation::Update() {
  const std::int32_t count = static_cast<std::int32_t>(keys_.size());
  // Fewer than three keys hold no segment to play.
  if (count < 3) {
    Ended();
    Stop();
    return;
  }
  CPKernel *kernel = CPKernel::Instance();
  elapsed_ += kernel ? kernel->GetFrameTime() : 0.0f;
  // Segments of no length are stepped over; a track of nothing but such
  // segments stops advancing after one round.
  for (std::int32_t steps = 0; elapsed_ > durations_[static_cast<std::size_t>(index_)]; ++steps) {
    // More steps than keys means every duration is zero or less, so the time is dropped rather
    // than looping for ever.
    if (steps > count) {
      elapsed_ = 0;
      break;
    }
    elapsed_ -= durations_[static_cast<std::size_t>(index_)];
    ++index_;
    if (index_ == count - 2) {
      if (!loop_) {
        index_ = count - 3;
        elapsed_ = durations_[static_cast<std::size_t>(index_)];
        Ended();
        Stop();
        break;
      }
      index_ = 0;
      Ended();
    }
  }
  const std::size_t i = static_cast<std::size_t>(index_);
  const float d = durations_[i];
  // A zero-length segment shows its first key.
  const float t = d > 0 ? elapsed_ / d : 0.0f;
  const CPMatrix m = keys_[i] + t * (keys_[i + 1] - keys_[i]);
  if (!target_ || !CPManagedObject::IsLive(target_))
    return;
  target_->SetPosition(cpm::GetTranslation(m));
  target_->SetRotation(cpm::QuaternionFromMatrix(m));
  target_->UpdateTransform();
}

std::map<std::string, std::unique_ptr<CPPartAnimation>> ReadKeyframeFile(const std::string &fileName) {
  std::map<std::string, std::unique_ptr<CPPartAnimation>> tracks;
  CPFileReader reader("Data\\Animations\\" + fileName, false);
  if (reader.Load() != S_OK) {
    GetLog().Print(0, "Cannot read the keyframe animation %s\n", reader.Path().c_str());
    return tracks;
  }
  CPKeyframeFile file;
  if (!file.Read(reader))
    return tracks;
  for (const CPKeyframeTrack &track : file.tracks)
    tracks[track.name] = std::make_unique<CPPartAnimation>(track.keys);
  return tracks;
}
