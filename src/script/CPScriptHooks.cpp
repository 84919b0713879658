/*
 * Keeps the two volume appliers in function-local statics, created on first use; each Apply call
 * does nothing until SetScriptVolumeAppliers has installed a non-empty function.
 */
#include "script/CPScriptHooks.h"

namespace {
std::function<void()> &SoundApplier() {
  static std::function<void()> f;
  return f;
}
std::function<void()> &MusicApplier() {
  static std::function<void()> f;
  return f;
}
} // namespace

void SetScriptVolumeAppliers(std::function<void()> sound, std::function<void()> music) {
  SoundApplier() = std::move(sound);
  MusicApplier() = std::move(music);
}

void ApplySoundVolume() {
  if (SoundApplier())
    SoundApplier()();
}

void ApplyMusicVolume() {
  if (MusicApplier())
    MusicApplier()();
}
