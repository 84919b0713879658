// The player car's engine, tyre squeal and nitro sounds.
#include "race/CPCar.h"

#include "Sound/CNSound.h"
#include "Sound/CNSoundManager.h"
#include "race/CPObjectSounds.h"

#include <algorithm>

namespace {

bool Live(const CNSound *sound) { return sound && CPManagedObject::IsLive(sound); }

} // namespace

void CPCar::LoadSounds() {
  ReleaseSounds();
  CNSoundManager *manager = CNSoundManager::Instance();
  if (!manager)
    return;
  // Each car its own buffers: a shared engine could not take two pitches.
  engineSound_ = manager->LoadSound("main.wav", CNSound::k3D, true);
  squealSound_ = manager->LoadSound("vizg.wav", CNSound::k3D, true);
  nitroSound_ = manager->LoadSound("nitro.wav", CNSound::k3D, true);
  enginePitch_ = 1.0f;
  if (CPObjectSounds *follow = CPObjectSounds::Instance(); follow && model_)
    for (CNSound *sound : {engineSound_, squealSound_, nitroSound_})
      follow->Attach(sound, model_);
}

void CPCar::ReleaseSounds() {
  CNSoundManager *manager = CNSoundManager::Instance();
  for (CNSound **sound : {&engineSound_, &squealSound_, &nitroSound_}) {
    if (Live(*sound)) {
      (*sound)->Stop();
      if (CPObjectSounds *follow = CPObjectSounds::Instance())
        follow->Detach(*sound);
      if (manager)
        manager->FreeSound(*sound);
    }
    *sound = nullptr;
  }
}

void CPCar::SetSoundVolume(float volume) {
  if (Live(engineSound_))
    engineSound_->SetVolume(volume);
}

void CPCar::PlayNitroSound() {
  if (Live(nitroSound_) && !nitroSound_->IsPlaying()) {
    nitroSound_->Rewind();
    nitroSound_->Play(0, 0);
  }
}

void CPCar::StopNitroSound() {
  if (Live(nitroSound_))
    nitroSound_->Stop();
}

void CPCar::UpdateSounds(float frameTime) {
  if (Live(engineSound_)) {
    if (!engineSound_->IsPlaying())
      engineSound_->Play(0, CNSound::kLooping);
    const float target = std::min(3.0f, 0.5f + 0.05f * speed_);
    enginePitch_ += (target - enginePitch_) * frameTime * 5.0f;
    engineSound_->SetFrequencyScale(enginePitch_);
  }
  if (Live(squealSound_)) {
    // Tyres squeal while the car slides on the ground at some speed.
    const bool grounded = std::any_of(wheels_.begin(), wheels_.end(), [](const Wheel &w) { return w.contact; });
    const bool squeal = grounded && slideState_ > 0.1f && speed_ > 3.0f;
    if (squeal && !squealSound_->IsPlaying())
      squealSound_->Play(0, CNSound::kLooping);
    else if (!squeal && squealSound_->IsPlaying())
      squealSound_->Stop();
  }
}
