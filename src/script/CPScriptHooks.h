#pragma once

#include <functional>

class CPLuaScript;

// What the script API reaches through other subsystems. Each subsystem
// installs its side when it is built; until then the call is reported as
// unavailable where that matters.

// Applies the soundVolume / musicVolume settings to what is playing.
void SetScriptVolumeAppliers(std::function<void()> sound, std::function<void()> music);
void ApplySoundVolume();
void ApplyMusicVolume();

// An engine object that may carry an attached script (a game object); the
// commands a script sends "by object" go to that script.
class CPScriptHolder {
public:
  virtual ~CPScriptHolder() = default;
  virtual CPLuaScript *GetAttachedScript() const = 0;
};
