#pragma once

#include <string>

// Adds the "AI drivers and paths" family to the main script table. The host
// calls it at start-up, before the scripts load.
void RegisterAIFunctions();

// The five values of an enemy type that GetEnemyData answers; nothing in the
// game fills the table yet, so unknown types answer zeros and empty texts.
struct CPEnemyData {
  float value1 = 0.0f;
  std::string text1;
  float value2 = 0.0f;
  std::string text2;
  std::string text3;
};
void SetEnemyData(const std::string &type, const CPEnemyData &data);
