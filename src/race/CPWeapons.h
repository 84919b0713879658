#pragma once

#include "world/CPMath.h"

#include <array>
#include <string>
#include <vector>

class CPGameObject;
class CPRacer;
struct CPCarConfig;

// A racer's weapons: three slots, the selected one with its visual and
// muzzle flashes, the numbers of its catalogue record, ammunition, the
// triggers, and the mine launcher.
struct CPRacerWeapons {
  // Weapon kinds from weapon names; 9 fires nothing.
  static constexpr int kNoKind = 9;

  std::array<std::string, 3> slots;
  int current = -1;
  std::string currentName;
  CPGameObject *visual = nullptr;
  CPGameObject *flashes[4] = {nullptr, nullptr, nullptr, nullptr};
  int flashCursor = 3;
  bool flashShown = false;
  float flashTimer = 0.0f;
  int kind = kNoKind;
  // The catalogue record's numbers (price first), its description key and level.
  std::vector<double> numbers;
  std::string descriptionKey;
  int level = 0;
  // Full is 1.
  std::array<float, 3> ammunition{0.0f, 0.0f, 0.0f};
  bool firePressed = false;
  bool outOfAmmunition = false;
  float refireTimer = 0.0f;
  float rateCoefficient = 1.0f, ammunitionCoefficient = 1.0f;
  float flameTimer = 0.0f;
  // Mines: the mine's name is the shot type laid.
  bool mineFirePressed = false;
  std::string mineName;
  float mineCount = 0.0f;
  float mineFactor = 1.0f;
  float mineDelay = 0.5f;
  float mineTimer = 0.0f;
  bool HasMines() const { return !mineName.empty() && mineCount >= 1.0f; }

  int Pellets() const;
  float ProjectileDamage() const;
  float AmmunitionDivisor() const;
  float ShotsPerSecond() const;
  // Ammunition one shot takes.
  float ShotCost() const;
};

int WeaponKind(const std::string &name);
// The shot type a kind fires; "" for the flame thrower and kind 9.
const char *WeaponShotType(int kind);

// Slots, full ammunition and mines from a car configuration; the first
// filled slot is selected.
void EquipRacer(CPRacer &racer, const CPCarConfig &config);
// -1 deselects.
void SelectWeapon(CPRacer &racer, int index);
void NextWeapon(CPRacer &racer);
void PrevWeapon(CPRacer &racer);
// Aims the selected weapon at the point and fires while the trigger is
// pressed; runs the flame damage, the flash and the refire timer.
void UpdateWeapon(CPRacer &racer, const CPVector3 &aim, CPGameObject *target, float dt);
// Lays a mine behind the racer while its mine trigger is pressed.
void UpdateMines(CPRacer &racer, float dt);
// Where the racer aims: the nearest live racer ahead within reach, else a
// point straight ahead. The racer aimed at, or null.
CPRacer *FindAim(const CPRacer &racer, CPVector3 &aim);
// The racer update's weapon part: aim, fire (computer drivers while a
// racer is in their sights), mines.
void UpdateRacerWeapons(CPRacer &racer, float dt);

// Sets the trigger as the script function does: only with a weapon
// selected and ammunition left.
void SetShot(CPRacer &racer, bool pressed);
void SetMineShot(CPRacer &racer, bool pressed);

// Tells the HUD's script that weapons, mines or life changed.
void PostToGameMenu();

// Plays a special sound of the sound manager from its start, at the point
// when one is given.
void PlayRaceSound(const std::string &name, const CPVector3 *at = nullptr);

class CPLevel;
// Arms the level's racers: the player with the committed car, the others
// with the game data's automatic sets of the current mission.
void EquipLevelRacers(CPLevel &level);
