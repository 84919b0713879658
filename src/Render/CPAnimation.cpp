/*
 * Stores vertex-animation clips, maps play time to frames, and lets a manager find clips by key.
 * Each clip enters itself into the current manager when constructed and leaves when destroyed, so
 * the manager's map never owns clips. GetClip reuses a clip already registered under the key, and
 * Load fills a clip from file data only once, computing frame duration, length and a bounding box
 * over every frame.
 */
#include "Render/CPAnimation.h"

#include <algorithm>
#include <cmath>

CPAnimationManager *CPAnimationManager::instance_ = nullptr;

CPAnimation::CPAnimation(const std::string &key) : key_(key) {
  if (CPAnimationManager *manager = CPAnimationManager::Instance())
    manager->Enter(this);
}

CPAnimation::~CPAnimation() {
  if (CPAnimationManager *manager = CPAnimationManager::Instance())
    manager->Leave(this);
}

void CPAnimation::Load(CPClipData &&data, std::uint32_t diffuse) {
  if (loaded_)
    return;
  // frameTime is scaled by a fixed factor to the per-frame duration; length is that duration times
  // the frame count, so 0.1 and 20 frames give 2.
  frameDuration_ = data.frameTime * 0.00041666668f;
  length_ = frameDuration_ * static_cast<float>(data.frames.size());
  frames_.resize(data.frames.size());
  for (std::size_t k = 0; k < frames_.size(); ++k) {
    Frame &frame = frames_[k];
    frame.number = static_cast<std::int32_t>(k);
    frame.vertices = std::move(data.frames[k].vertices);
    frame.indices = std::move(data.frames[k].indices);
    for (CPMeshVertex &v : frame.vertices) {
      v.diffuse = diffuse;
      min_ = glm::min(min_, CPVector3(v.x, v.y, v.z));
      max_ = glm::max(max_, CPVector3(v.x, v.y, v.z));
    }
  }
  loaded_ = true;
}

std::int32_t CPAnimation::FrameIndexAt(double e) const {
  if (frames_.empty())
    return 0;
  // A clip of no length would never leave the wrapping loop.
  if (length_ > 0 && e > length_) {
    // Example: with length 2, e = 5 wraps to 1; e = 4 gives 0, which is set back to 2 and so
    // clamps to the last frame rather than frame 0.
    e = std::fmod(e, static_cast<double>(length_));
    if (e == 0)
      e = length_;
  }
  std::int32_t last = GetFrameCount() - 1;
  if (frameDuration_ <= 0)
    return 0;
  double index = std::floor(e / frameDuration_);
  // A negative e, as before a delayed start, clamps to frame 0.
  return static_cast<std::int32_t>(std::clamp(index, 0.0, static_cast<double>(last)));
}

CPAnimationManager::CPAnimationManager() { instance_ = this; }

// The instance is cleared only if it is still this manager, so a newer manager stays registered.
CPAnimationManager::~CPAnimationManager() {
  if (instance_ == this)
    instance_ = nullptr;
}

CPAnimation *CPAnimationManager::GetClip(const std::string &key, CPClipData &&data, std::uint32_t diffuse) {
  CPAnimation *clip = Find(key);
  if (!clip)
    clip = new CPAnimation(key);
  clip->Load(std::move(data), diffuse);
  return clip;
}

CPAnimation *CPAnimationManager::Find(const std::string &key) const {
  auto it = clips_.find(key);
  return it == clips_.end() ? nullptr : it->second;
}

void CPAnimationManager::Enter(CPAnimation *clip) { clips_[clip->GetKey()] = clip; }

void CPAnimationManager::Leave(CPAnimation *clip) {
  auto it = clips_.find(clip->GetKey());
  // Erases only when the key maps to this very clip, so destroying a clip whose key was taken by a
  // newer one leaves the newer entry in place.
  if (it != clips_.end() && it->second == clip)
    clips_.erase(it);
}
