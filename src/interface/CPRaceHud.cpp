/*
 * Race HUD rules written against CPHudTarget, so they drive any interface by element name.
 * InitGameInterface hides every armour, engine and equipment element, then shows the car's
 * choices. On each call, UpdateGameInterface hides every weapon and indicator element, re-shows
 * those the racer's state selects, and sets the life, mines, ammunition bar and cursor.
 * UpdateScore and UpdateTime write text fields, and Standings orders the participants by key.
 */
#include "interface/CPRaceHud.h"

#include "script/CPScriptArgs.h"

#include <algorithm>
#include <cstdio>

namespace {

// Element names that UpdateGameInterface hides on each call before it decides what to show.
const char *const kWeapons[] = {"lgun",      "lgun2x",      "gauss",  "shotgun",     "mgun",   "mgun2x",
                                "hmgun",     "rlauncher",   "ssrlauncher", "plasma", "firethrower", "autoshotgun"};
const char *const kIndicators[] = {"contact", "emcontact", "timer", "nocontact", "emnocontact", "cassette",
                                   "no_mina", "mines",     "slot1", "slot2",     "slot3",       "nosuper1",
                                   "nosuper2", "nosuper3", "super1", "super2",   "super3"};
const char *const kArmour[] = {"krest", "steel", "steelfibre", "titan", "energy"};
const char *const kEngines[] = {"engine1", "engine2", "engine3"};
const char *const kEquipment[] = {"analyzer", "repair", "laser", "bullets", "firerate", "damage", "regeneration"};
// Lamp counts of the ammunition bar (bullet1 to bullet17) and the overheat bar (overheat1 to
// overheat12).
constexpr int kBullets = 17;
constexpr int kOverheat = 12;

// snprintf cuts the text at 31 characters; every format here takes a single int.
std::string Format(const char *format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Lamps are numbered from 1, so 5 lit out of 17 shows bullet1 to bullet5 and hides bullet6 to
// bullet17.
void ShowBar(CPHudTarget &hud, const char *format, int lamps, int lit) {
  for (int i = 1; i <= lamps; ++i)
    hud.SetVisible(Format(format, i), i <= lit);
}

// Moves an element onto another's place and shows it.
void ShowAt(CPHudTarget &hud, const std::string &name, const std::string &place) {
  float x = 0.0f, y = 0.0f;
  if (hud.GetPosition(place, x, y))
    hud.SetPosition(name, x, y);
  hud.SetVisible(name, true);
}

// Kinds 0 to 8 map to a cursor name, and any other kind maps to null, which leaves the cursor
// unchanged; kind 6, for example, falls to the default and gives "bullet".
const char *AmmunitionCursor(int kind) {
  switch (kind) {
  case 3:
  case 4:
    return "rocket";
  case 5:
  case 7:
    return "plazma";
  case 8:
    return "shotgun";
  default:
    return kind >= 0 && kind <= 8 ? "bullet" : nullptr;
  }
}

} // namespace

// Truncates first, then rounds up when the remainder is at least one half: 0.5 of 17 is 8.5 and
// gives 9, while 0.47 of 17 is 7.99 and gives 8. The INT_MAX check stops the increment from
// overflowing.
int LitCount(double fraction, int n) {
  const double scaled = fraction * n;
  const int whole = TruncateToInt(scaled);
  return scaled - whole >= 0.5 && whole < 2147483647 ? whole + 1 : whole;
}

void InitGameInterface(CPHudTarget &hud, const CPCarConfig &car) {
  for (const char *name : kArmour)
    hud.SetVisible(name, false);
  for (const char *name : kEngines)
    hud.SetVisible(name, false);
  for (const char *name : kEquipment)
    hud.SetVisible(name, false);
  for (const char *name : kEquipment)
    hud.SetVisible(std::string(name) + "2", false);
  hud.SetVisible("noequipment1", false);
  hud.SetVisible("noequipment2", false);

  // Missing armour falls back to "krest"; the second equipment uses its name with "2" appended,
  // matching the variants hidden above.
  hud.SetVisible(car.Armor().empty() ? std::string("krest") : car.Armor(), true);
  if (!car.Engine().empty())
    hud.SetVisible(car.Engine(), true);
  hud.SetVisible(car.Equipment(0).empty() ? std::string("noequipment1") : car.Equipment(0), true);
  hud.SetVisible(car.Equipment(1).empty() ? std::string("noequipment2") : car.Equipment(1) + "2", true);
}

void UpdateGameInterface(CPHudTarget &hud, const CPCarConfig &car, const CPHudRacer &racer) {
  for (const char *name : kWeapons)
    hud.SetVisible(name, false);
  for (const char *name : kWeapons)
    hud.SetVisible(std::string(name) + "_off", false);
  for (const char *name : kIndicators)
    hud.SetVisible(name, false);

  // Super-weapon lamps up to superWeaponCount show "superN" and the rest show "nosuperN", so a
  // count of 1 shows super1, nosuper2 and nosuper3.
  for (int i = 1; i <= 3; ++i)
    hud.SetVisible(Format(i <= car.superWeaponCount ? "super%d" : "nosuper%d", i), true);

  hud.SetText("life", Format("%03d", TruncateToInt(racer.life)));

  // Each slot shows either its empty "slotN" marker, or the weapon moved onto the slot's place:
  // the plain name for the selected slot, and the "_off" name for the others.
  for (int k = 1; k <= 3; ++k) {
    const std::string &weapon = car.Weapon(k - 1);
    const std::string slot = Format("slot%d", k);
    if (weapon.empty())
      hud.SetVisible(slot, true);
    else
      ShowAt(hud, racer.currentWeapon == k - 1 ? weapon : weapon + "_off", slot);
  }

  if (racer.carriesMines) {
    hud.SetVisible("mines", true);
    // The mine count is scaled by mineFactor and truncated, so 3 × 2.5 shows "07".
    hud.SetText("mines", Format("%02d", TruncateToInt(static_cast<double>(racer.mineCount) * racer.mineFactor)));
    ShowAt(hud, racer.mineName, "no_mina");
  } else {
    hud.SetVisible("no_mina", true);
    hud.SetText("mines", "00");
  }

  const int slot = racer.currentWeapon;
  // No selected weapon (currentWeapon is -1 by default) or an out-of-range slot gives an empty
  // bar.
  const float ammunition = slot >= 0 && slot < 3 ? racer.ammunition[slot] : 0.0f;
  ShowBar(hud, "bullet%d", kBullets, LitCount(ammunition, kBullets));

  if (const char *cursor = AmmunitionCursor(racer.weaponKind))
    hud.SetCursor(cursor);
  hud.RebuildBuffers();
}

void UpdateScore(CPHudTarget &hud, double score) { hud.SetText("score", Format("%05d", TruncateToInt(score))); }

void UpdateTime(CPHudTarget &hud, float timeLeft, float overheat, int kills) {
  // 0.016666668 is 1/60 in float, so 125.7 s gives 2 minutes and 5 seconds, shown as "02:05".
  const int minutes = TruncateToInt(timeLeft * 0.016666668f);
  const int seconds = TruncateToInt(timeLeft - 60.0f * static_cast<float>(minutes));
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
  hud.SetText("time", text);
  ShowBar(hud, "overheat%d", kOverheat, LitCount(overheat, kOverheat));
  hud.SetText("kills", Format("%05d", kills));
  hud.RebuildBuffers();
}

void EngineState(CPHudTarget &hud, const CPCarConfig &car, bool visible) {
  if (!car.Engine().empty())
    hud.SetVisible(car.Engine(), visible);
}

// The stable sort keeps the listed order for equal keys, so a racer tied with the player stays
// ahead of "10".
std::vector<std::string> Standings(const std::int64_t (&racerKeys)[5], std::int64_t playerKey) {
  struct Entry {
    const char *text;
    std::int64_t key;
  };
  std::vector<Entry> entries = {{"0", racerKeys[0]}, {"1", racerKeys[1]}, {"2", racerKeys[2]},
                                {"3", racerKeys[3]}, {"4", racerKeys[4]}, {"10", playerKey}};
  std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
  std::vector<std::string> order;
  for (const Entry &e : entries)
    order.push_back(e.text);
  return order;
}
