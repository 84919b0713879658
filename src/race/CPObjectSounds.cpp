/*
 * Keeps a list of sounds tied to game objects and moves each sound to its object's world position
 * on every kernel update. The velocity comes from how far the object moved since the last update.
 * Attach adds this object to the kernel as a task on first use, or revives it if it is still held
 * there. Update calls Follow with the frame time and kills the task once the list is empty. A
 * sound that is no longer live is dropped quietly; a sound whose object is gone is stopped first.
 */
#include "race/CPObjectSounds.h"

#include "Sound/CNSound.h"
#include "Sound/CNSoundManager.h"
#include "core/CPKernel.h"
#include "world/CPGameObject.h"

#include <algorithm>

// Set by the constructor; the destructor clears it only while it still points at that object.
CPObjectSounds *CPObjectSounds::instance_ = nullptr;

namespace {

CPVector3 WorldPosition(const CPGameObject *object) { return cpm::GetTranslation(object->GetWorldTransform()); }

PAudioVector ToAudio(const CPVector3 &v) { return {v.x, v.y, v.z}; }

void Place(CNSound *sound, const CPVector3 &position, const CPVector3 &velocity) {
  // Without a sound manager nothing is placed, but the sound stays in the list.
  if (CNSoundManager *manager = CNSoundManager::Instance())
    manager->SetSoundPosition(sound, ToAudio(position), ToAudio(velocity));
}

} // namespace

CPObjectSounds::CPObjectSounds() {
  instance_ = this;
  priority = 200;
}

CPObjectSounds::~CPObjectSounds() {
  if (instance_ == this)
    instance_ = nullptr;
}

void CPObjectSounds::Attach(CNSound *sound, CPGameObject *object) {
  if (!sound || !object)
    return;
  // Detaching first keeps each sound in the list at most once, so attaching again replaces the
  // object and the last position.
  Detach(sound);
  const CPVector3 at = WorldPosition(object);
  sounds_.push_back({sound, object, at});
  // Zero velocity, since there is no earlier position to measure from.
  Place(sound, at, CPVector3(0.0f));
  // Taken on by the kernel with the first sound, so nothing runs for a
  // game without positioned sounds.
  CPKernel *kernel = CPKernel::Instance();
  if (!kernel)
    return;
  if (!kernel->Contains(this)) {
    kernel->AddTask(this);
  } else {
    // Asked to end in this pass, or stopped: it goes on.
    canKill = false;
    running = true;
  }
}

void CPObjectSounds::Detach(const CNSound *sound) {
  std::erase_if(sounds_, [sound](const Attached &a) { return a.sound == sound; });
}

bool CPObjectSounds::IsAttached(const CNSound *sound) const {
  return std::any_of(sounds_.begin(), sounds_.end(), [sound](const Attached &a) { return a.sound == sound; });
}

void CPObjectSounds::Follow(float seconds) {
  // Dead sounds go before the loop, so Stop below is only called on live sounds.
  std::erase_if(sounds_, [](const Attached &a) { return !CPManagedObject::IsLive(a.sound); });
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    if (!CPManagedObject::IsLive(it->object)) {
      it->sound->Stop();
      it = sounds_.erase(it);
      continue;
    }
    const CPVector3 at = WorldPosition(it->object);
    // Moving from (0,0,0) to (1,0,0) in 0.5 s gives (2,0,0); zero seconds gives zero velocity
    // instead of a division by zero.
    const CPVector3 velocity = seconds > 0.0f ? (at - it->last) / seconds : CPVector3(0.0f);
    Place(it->sound, at, velocity);
    it->last = at;
    ++it;
  }
}

void CPObjectSounds::Update() {
  CPKernel *kernel = CPKernel::Instance();
  Follow(kernel ? kernel->GetFrameTime() : 0.0f);
  if (sounds_.empty())
    Kill();
}
