#pragma once

#include "core/CPSmartPointer.h"
#include "world/CPGameObject.h"

#include <vector>

class CPRacer;

// The pick-ups lying on the track, registered by the scripts.
struct CPBonusEntry {
  CPSmartPointer<CPGameObject> object;
  int number = 0;
};

enum class CPBonusKind { None, Repair, SpeedUp, SlowDown, AbilityMinus, AbilityPlus, Gloom };

// The bonus list, in the order the scripts added to it.
std::vector<CPBonusEntry> &BonusList();
void AddBonus(CPGameObject *object, int number);
void EraseBonus(const CPGameObject *object);

CPBonusKind BonusKind(const CPGameObject &bonus);
// The key "main" hears in update_bonus_list.
const char *BonusKey(CPBonusKind kind);
// Whether the racer's box touches the bonus's, with the tolerance its model
// asks for.
bool TouchesBonus(const CPRacer &racer, const CPGameObject &bonus);
// Listed level objects that are no pick-up but push cars away: models with
// a child "sphera" or "v_bii", and the objects "light" and "wall".
bool IsPusher(const CPGameObject &object);
// The horizontal way out for a racer touching a pusher: from a "sphera"'s
// centre, else through the nearest side of its box.
CPVector3 PushDirection(const CPRacer &racer, const CPGameObject &pusher);
// Gives the racer's body at least the push speed along that way.
void PushRacer(CPRacer &racer, const CPGameObject &pusher);
// Applies the effect of a bonus to the racer and tells the scripts.
void ApplyBonus(CPRacer &racer, CPBonusKind kind);
// The racer update's bonus part: takes every listed bonus the racer
// touches, in list order, and runs the pick-ups' timers.
void UpdateBonuses(CPRacer &racer, float dt);
// The random spawn from mission bonus source i; true when something fired.
bool SpawnRandomBonus(float x, float y, int source);
