#pragma once

#include "gamedata/CPShopCatalogue.h"

#include <cstdint>
#include <string>
#include <vector>

class CPCamera;
class CPRacer;

// The element operations the race HUD needs of its interface. Every one
// skips, silently, a name the interface does not hold.
class CPHudTarget {
public:
  virtual ~CPHudTarget() = default;
  virtual void SetVisible(const std::string &name, bool visible) = 0;
  // False for an unknown name.
  virtual bool GetPosition(const std::string &name, float &x, float &y) const = 0;
  virtual void SetPosition(const std::string &name, float x, float y) = 0;
  // Stores the text and redraws the label.
  virtual void SetText(const std::string &name, const std::string &text) = 0;
  virtual void SetCursor(const std::string &name) = 0;
  virtual void RebuildBuffers() = 0;
};

// What the HUD reads of the player's racer.
struct CPHudRacer {
  float life = 0.0f;
  int currentWeapon = -1;
  float ammunition[3] = {0.0f, 0.0f, 0.0f};
  int weaponKind = 0;
  bool carriesMines = false;
  float mineCount = 0.0f;
  float mineFactor = 0.0f;
  std::string mineName;
  float overheat = 0.0f;
};

// A fraction of n lamps, to the nearest lamp with halves upwards.
int LitCount(double fraction, int n);

// The HUD's rules over the committed car and the racer's numbers.
void InitGameInterface(CPHudTarget &hud, const CPCarConfig &car);
void UpdateGameInterface(CPHudTarget &hud, const CPCarConfig &car, const CPHudRacer &racer);
void UpdateScore(CPHudTarget &hud, double score);
// Time left in seconds, the racer's overheat and the kills.
void UpdateTime(CPHudTarget &hud, float timeLeft, float overheat, int kills);
void EngineState(CPHudTarget &hud, const CPCarConfig &car, bool visible);

// The six participants, "0" ... "4" for the first five racers and "10" for
// the player, from the last place to the first by their keys (laps ×
// progress for the racers, race progress × round for the player); equal
// keys keep that order.
std::vector<std::string> Standings(const std::int64_t (&racerKeys)[5], std::int64_t playerKey);

// Where a racer's health bar goes on the screen, and its length; -100, -100
// and 0 when the racer is out of the camera's view.
struct CPHealthBar {
  float x = -100.0f, y = -100.0f, length = 0.0f;
};
CPHealthBar HealthBarOver(const CPRacer &racer, const CPCamera *camera, int screenWidth, int screenHeight);

// Adds the "Race HUD, scores and global timers" family to the script tables.
void RegisterRaceHudFunctions();
