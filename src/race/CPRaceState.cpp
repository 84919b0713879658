/*
 * Holds one process-wide race state created on first use. Round times and points are read through
 * the game data when it exists, and the state's own copies are a fallback. CurrentRoundTime grows
 * the times list so the current round always has an entry.
 */
#include "race/CPRaceState.h"

#include "gamedata/CPGameData.h"

CPRaceState &CPRaceState::Get() {
  static CPRaceState state;
  return state;
}

void CPRaceState::Reset() { *this = CPRaceState(); }

std::vector<float> &CPRaceState::RoundTimes() {
  if (CPGameData *data = CPGameData::Instance())
    return data->roundTimes;
  return roundTimes_;
}

int &CPRaceState::Points() {
  if (CPGameData *data = CPGameData::Instance())
    return data->points;
  return points_;
}

float &CPRaceState::CurrentRoundTime() {
  std::vector<float> &times = RoundTimes();
  // A current round of 0 or less uses the first entry. With currentRound 3 and two recorded times,
  // the list grows to three and the new entry is 0.
  const auto index = static_cast<std::size_t>(currentRound < 1 ? 0 : currentRound - 1);
  if (times.size() <= index)
    times.resize(index + 1, 0.0f);
  return times[index];
}
