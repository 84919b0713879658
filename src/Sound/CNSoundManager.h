#pragma once

#include "Sound/CNSound.h"
#include "core/CPManagedObject.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class PAudioDevice;

// Sounds loaded by file name, in the order they were entered.
class CNSoundBank {
public:
  CNSound *Find(const std::string &name) const;
  // A name already present keeps its first sound.
  void Add(const std::string &name, CNSound *sound);
  const std::vector<std::pair<std::string, CNSound *>> &Entries() const { return entries_; }

  PAudioDevice *GetDevice() const { return device_; }
  void SetDevice(PAudioDevice *device) { device_ = device; }

private:
  std::vector<std::pair<std::string, CNSound *>> entries_;
  PAudioDevice *device_ = nullptr;
};

// The sound manager: the device, the sound bank, and the special sounds that
// game code and scripts play by name.
class CNSoundManager : public CPManagedObject {
public:
  CNSoundManager();
  ~CNSoundManager() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CNSoundManager); }
  std::string GetTypeName() const override { return "CNSoundManager"; }

  static CNSoundManager *Instance() { return instance_; }

  // The host hands over the output device it opened: the settings' volumes
  // are applied and the special sounds of `specialTable`, when there is one,
  // are loaded.
  void SetDevice(PAudioDevice *device,
                 const std::string &specialTable = "Data\\Sounds\\special.txt");
  PAudioDevice *GetDevice() const { return bank_.GetDevice(); }
  CNSoundBank &GetBank() { return bank_; }

  // Reads lines "name = file,mode" (mode "2d" plain, anything else 3-D; the
  // file "none" for no sound). Each sound is entered into the bank by file
  // name and into the special table by name. False when the file cannot be
  // read; a line that names a bad sound is logged and skipped.
  bool LoadSpecialSounds(const std::string &path);

  // The special sound of that name, or null; an unknown name is entered
  // with no sound.
  CNSound *GetSpecialSound(const std::string &name);
  bool HasSpecialEntry(const std::string &name) const { return special_.count(name) != 0; }

  // A sound of "Data\Sounds\" + file: the bank's when it holds that name and
  // forceNew is false, else a new one (owned by the manager, not entered into
  // the bank). Null when it cannot be created.
  CNSound *LoadSound(const std::string &fileName, int mode, bool forceNew);
  // Destroys a sound LoadSound created.
  void FreeSound(CNSound *sound);

  void SetSoundPosition(CNSound *sound, const PAudioVector &position, const PAudioVector &velocity);
  void SetSoundDistances(CNSound *sound, float minimum, float maximum);

  // Where 3-D sounds are heard from: the camera's eye, its motion, the
  // direction it looks and its up, in world coordinates.
  void SetListener(const PAudioVector &position, const PAudioVector &velocity, const PAudioVector &front,
                   const PAudioVector &top);

  void SetSoundVolume(float volume);
  void SetMusicVolume(float volume);

  // Stops and rewinds the bank's sounds, then stops every created sound.
  void StopSounds();

private:
  bool ReadSpecialTable(const std::string &path, bool required);

  static CNSoundManager *instance_;
  CNSoundBank bank_;
  std::unordered_map<std::string, CNSound *> special_;
  std::vector<std::unique_ptr<CNSound>> owned_;
};

// Registers the "Sound and music" script family.
void RegisterSoundFunctions();
