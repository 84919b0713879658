#pragma once

#include "race/CPWeapons.h"
#include "world/CPGameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A racer of the race: the game object of a car with the racer state the
// race rules, bonuses, weapons and the car read and write.
class CPRacer : public CPGameObject {
public:
  // Racer type bits.
  enum Type : int { kSunward = 1, kMoonward = 2, kTraffic = 4, kPlayer = 8 };
  static constexpr int kShadowResourceKind = 120;
  static constexpr const char *kShadowDescription = "shadow.rdf";
  static constexpr const char *kShadowEffect = "shadow.fx";

  CPRacer();
  ~CPRacer() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPRacer); }

  bool HasType(int bits) const { return (type & bits) != 0; }
  bool IsDestroyed() const { return damage >= 100.0f; }
  // What the scripts call health: what damage leaves of 100.
  float GetHealth() const { return 100.0f - damage; }

  // Loads the racer's shadow object and gives it the shadow material of the
  // car's shadow texture. False (the old shadow kept) when no loader is set
  // or the object does not load.
  bool CreateShadow();
  CPGameObject *GetShadow() const { return shadow_.get(); }

  // Builds an object tree from a description with a resource kind; set by
  // the resource manager.
  using ObjectLoader = std::function<CPGameObject *(const std::string &name, int kind)>;
  // A material of a type with an effect and a texture; set by the material
  // manager.
  using MaterialSource =
      std::function<CPManagedObject *(int type, const std::string &effect, const std::string &texture)>;
  static void SetObjectLoader(ObjectLoader loader);
  // The loader's tree for a description, or null without a loader.
  static CPGameObject *LoadObject(const std::string &name, int kind);
  static void SetMaterialSource(MaterialSource source);

  std::string carModelName;
  int type = 0;
  // 0 ... 100; 100 is destroyed.
  float damage = 0.0f;
  int abilityCount = 0;
  float mana = 0.0f;
  // Kept with the racer as its data has them; nothing reads them yet.
  std::unordered_map<std::string, float> valueMap;
  float farLimits[2] = {100000.0f, 100000.0f};
  // Controls locked (LockPlayer); under the gloom and the slow pickup.
  bool locked = false;
  bool inGloom = false;
  bool slowed = false;
  // Seconds towards the next puff of smoke of a wreck.
  float smokeTimer = 0.0f;
  // Pickups: the boost runs down, slow, gloom and double damage count up.
  bool boost = false;
  float boostTimer = 0.0f, slowTimer = 0.0f, gloomTimer = 0.0f;
  bool doubleDamage = false;
  float doubleDamageTimer = 0.0f;
  // player_dead went out for this racer.
  bool deathReported = false;
  CPRacerWeapons weapons;

  // Weapon heat, 0 ... 1.
  float overheat = 0.0f;
  // Set while a damage message is to be shown.
  bool damageMessage = false;
  // The race's record of the racer: kills made by its shots (weapons count
  // them), the race clock at the end of each lap it completed, and the place
  // it finished in (1-based, 0 while it races).
  int kills = 0;
  std::vector<float> lapEnds;
  int finishPlace = 0;
  // Counts down in the racer update.
  float timeBonus = 0.0f;
  // Set when the damage reaches 100; the time since then.
  bool dead = false;
  float deadTime = 0.0f;
  float driftTime = 0.0f;

private:
  std::unique_ptr<CPGameObject> shadow_;
};
