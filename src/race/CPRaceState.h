#pragma once

#include "world/CPMath.h"

#include <map>
#include <string>
#include <vector>

struct CPRacerProgress {
  int laps = 1;
  int progress = -1;
};

// The race's numbers that scripts set before a level loads and read after it
// is gone: rounds, round times, progress over all laps, the race clocks.
// Round times and points live in the game data when there is one.
class CPRaceState {
public:
  static CPRaceState &Get();
  // Back to a fresh process's values.
  void Reset();

  std::vector<float> &RoundTimes();
  int &Points();
  // The current round's time entry, appended (as 0) when missing.
  float &CurrentRoundTime();

  int currentRound = 1;
  int numRounds = 1;
  int raceProgress = 0;
  // Keyed by the racer's index in decimal; a lookup of a missing key makes
  // an entry on lap 1 with progress -1.
  std::map<std::string, CPRacerProgress> racerProgress;
  std::map<std::string, CPVector2> racerPositions;
  float raceTime = 0.0f;
  float roundTime = 0.0f;
  int kills = 0;
  bool levelStarted = false;
  // The type bits the next load gives the player's racer.
  int playerType = 9;
  // Extra AI driver slots the next load makes.
  int transports = 0;

private:
  std::vector<float> roundTimes_;
  int points_ = 0;
};
