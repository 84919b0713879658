/*
 * Runs the process-wide sound manager. It keeps the output device in its bank, owns every sound
 * made through LoadSound, and maps file names to sounds in the bank and special names to sounds in
 * special_. SetDevice must come first, since LoadSound returns null without a device; it applies
 * the stored volumes and then reads the special table, whose lines fill both maps.
 */
#include "Sound/CNSoundManager.h"

#include "Sound/PMusic.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/CPStringUtils.h"
#include "core/CPTextFile.h"
#include "core/CPTokenizer.h"
#include "platform/audio/PAudioDevice.h"
#include "script/CPScriptHooks.h"

#include <algorithm>

CNSoundManager *CNSoundManager::instance_ = nullptr;

// Linear search; the first entry with that exact name wins.
CNSound *CNSoundBank::Find(const std::string &name) const {
  for (const auto &e : entries_)
    if (e.first == name)
      return e.second;
  return nullptr;
}

void CNSoundBank::Add(const std::string &name, CNSound *sound) {
  if (!Find(name))
    entries_.emplace_back(name, sound);
}

// The newest manager becomes the instance, and the volume appliers look it up at call time, so
// they do nothing once it is gone.
CNSoundManager::CNSoundManager() {
  instance_ = this;
  RegisterSoundFunctions();
  SetScriptVolumeAppliers([] { if (instance_) instance_->SetSoundVolume(g_soundVolume); },
                          [] { if (instance_) instance_->SetMusicVolume(g_musicVolume); });
}

CNSoundManager::~CNSoundManager() {
  // The special table is emptied before the owned sounds are destroyed, so none of its pointers
  // outlives them.
  special_.clear();
  owned_.clear();
  if (instance_ == this) {
    instance_ = nullptr;
    SetScriptVolumeAppliers(nullptr, nullptr);
  }
}

void CNSoundManager::SetDevice(PAudioDevice *device, const std::string &specialTable) {
  bank_.SetDevice(device);
  if (!device)
    return;
  // Volumes are applied before the table is read, so the sounds it creates start at the current
  // effects volume.
  SetSoundVolume(g_soundVolume);
  SetMusicVolume(g_musicVolume);
  // A game without special sounds is not at fault.
  ReadSpecialTable(specialTable, false);
}

bool CNSoundManager::LoadSpecialSounds(const std::string &path) {
  return ReadSpecialTable(path, true);
}

bool CNSoundManager::ReadSpecialTable(const std::string &path, bool required) {
  CPTextFile file(path);
  if (!file.Load()) {
    if (required)
      GetLog().Print(0, "Sound: the special sound table %s cannot be read\n", path.c_str());
    return false;
  }
  std::string line;
  while (file.ReadValueLine(line)) {
    std::size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    Trim(name);
    std::string file, mode;
    if (eq != std::string::npos) {
      CPTokenizer fields(line.substr(eq + 1), ",", true);
      fields.NextToken(file);
      fields.NextToken(mode);
    }
    // A line without '=' leaves file empty and is reported here; for shot=gun.wav,2d the name is
    // shot, the file gun.wav and the mode plain.
    if (name.empty() || file.empty()) {
      GetLog().Print(0, "Sound: %s: \"%s\" is not \"name = file,mode\"\n", path.c_str(),
                     line.c_str());
      continue;
    }
    if (Lowered(file) == "none") {
      special_[name] = nullptr;
      continue;
    }
    // Any mode but "2d", empty included, gives a 3-D sound; each line loads a fresh sound, and the
    // bank keeps the first one for a repeated file.
    int m = Lowered(mode) == "2d" ? CNSound::kPlain : CNSound::k3D;
    CNSound *sound = LoadSound(file, m, true);
    special_[name] = sound;
    if (sound)
      bank_.Add(file, sound);
  }
  return true;
}

CNSound *CNSoundManager::GetSpecialSound(const std::string &name) {
  // try_emplace inserts a null entry for an unknown name and leaves an existing entry as it is.
  return special_.try_emplace(name, nullptr).first->second;
}

CNSound *CNSoundManager::LoadSound(const std::string &fileName, int mode, bool forceNew) {
  if (CNSound *found = bank_.Find(fileName); found && !forceNew)
    return found;
  if (!bank_.GetDevice())
    return nullptr;
  auto sound = std::make_unique<CNSound>("Data\\Sounds\\" + fileName, mode);
  if (!sound->IsCreated())
    return nullptr;
  if (mode == CNSound::k3D)
    SetSoundDistances(sound.get(), 1.0f, 1000.0f);
  owned_.push_back(std::move(sound));
  return owned_.back().get();
}

void CNSoundManager::FreeSound(CNSound *sound) {
  // Only sounds this manager owns are freed and any other pointer is ignored; special entries
  // pointing to the sound are cleared first.
  auto it = std::find_if(owned_.begin(), owned_.end(),
                         [sound](const auto &p) { return p.get() == sound; });
  if (it == owned_.end())
    return;
  for (auto &e : special_)
    if (e.second == sound)
      e.second = nullptr;
  owned_.erase(it);
}

void CNSoundManager::SetSoundPosition(CNSound *sound, const PAudioVector &position,
                                      const PAudioVector &velocity) {
  CNSound3DParams p;
  // The whole block is read first so only position and velocity change; a plain sound fails
  // Get3DParams and is left alone.
  if (!sound || !sound->Get3DParams(p))
    return;
  p.position = position;
  p.velocity = velocity;
  sound->Set3DParams(p);
}

void CNSoundManager::SetSoundDistances(CNSound *sound, float minimum, float maximum) {
  CNSound3DParams p;
  if (!sound || !sound->Get3DParams(p))
    return;
  p.minDistance = minimum;
  p.maxDistance = maximum;
  sound->Set3DParams(p);
}

void CNSoundManager::SetListener(const PAudioVector &position, const PAudioVector &velocity,
                                 const PAudioVector &front, const PAudioVector &top) {
  if (PAudioDevice *device = bank_.GetDevice())
    device->SetListener(position, velocity, front, top);
}

void CNSoundManager::SetSoundVolume(float volume) {
  // The effects volume is set before the list is walked, so sounds created later also get it.
  g_soundVolume = volume;
  CNSound::SetEffectsVolume(volume);
  for (CNSound *s : CNSound::List())
    s->SetVolume(volume);
}

void CNSoundManager::SetMusicVolume(float volume) {
  g_musicVolume = volume;
  if (PMusic *music = PMusic::Instance())
    music->SetVolume(volume);
}

void CNSoundManager::StopSounds() {
  for (const auto &e : bank_.Entries()) {
    if (e.second) {
      e.second->Stop();
      e.second->Rewind();
    }
  }
  for (CNSound *s : CNSound::List())
    s->Stop();
}
