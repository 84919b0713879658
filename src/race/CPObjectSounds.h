#pragma once

#include "core/CPTaskBase.h"
#include "world/CPMath.h"

#include <vector>

class CNSound;
class CPGameObject;

// 3-D sounds that follow the game objects they belong to: on every update
// each sound takes its object's world position and the velocity the object
// moved at. A task only while it has sounds to move.
class CPObjectSounds : public CPTaskBase {
public:
  CPObjectSounds();
  ~CPObjectSounds() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPObjectSounds); }
  std::string GetTypeName() const override { return "CPObjectSounds"; }
  int GetType() const override { return type; }

  static CPObjectSounds *Instance() { return instance_; }

  // The sound follows the object from now on and is placed there at once;
  // attaching it again moves it to the new object.
  void Attach(CNSound *sound, CPGameObject *object);
  // The sound stays where it is and plays on.
  void Detach(const CNSound *sound);
  bool IsAttached(const CNSound *sound) const;
  std::size_t Count() const { return sounds_.size(); }

  // Moves every sound to its object after `seconds` of game time. A sound
  // whose object is gone is stopped and dropped.
  void Follow(float seconds);
  void Update() override;

private:
  struct Attached {
    CNSound *sound;
    CPGameObject *object;
    CPVector3 last;
  };

  static CPObjectSounds *instance_;
  std::vector<Attached> sounds_;
};
