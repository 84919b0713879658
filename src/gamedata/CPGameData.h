#pragma once

#include "core/CPManagedObject.h"
#include "gamedata/CPShopCatalogue.h"
#include "platform/PClock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPInputManager;

// A time as scripts see it.
struct CPSplitTime {
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};
CPSplitTime SplitTime(float seconds);
// Minutes, then seconds, then hundredths.
bool IsShorter(const CPSplitTime &a, const CPSplitTime &b);

struct CPRecordEntry {
  std::string name;
  std::int32_t minutes = 999;
  std::int32_t seconds = 0;
  std::int32_t hundredths = 0;
};

// One sample of the player's run, kept as the 32 bytes the saves hold:
// position, rotation quaternion, race clock.
struct CPGhostSample {
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 0};
  float clock = 0;
};
static_assert(sizeof(CPGhostSample) == 32);

struct CPLevelRecord {
  float bestTime = 0;
  std::int32_t value = 4;
  std::string carName;
  std::vector<CPGhostSample> samples;
};

// One choice of a percentage draw: [lower, upper).
struct CPChoice {
  std::string name;
  int lower = 0;
  int upper = 0;
};

struct CPMission {
  float chance = 0;
  int numbers[3] = {0, 0, 0};
  std::vector<CPChoice> firstChoices;
  int number = 0;
  std::vector<CPChoice> secondChoices;
};

struct CPSourcePoint {
  float position[3] = {0, 0, 0};
  bool flag = false;
  float value = 0;
  std::vector<CPChoice> choices;
};

// The player's progress and the tables that live between races.
class CPGameData : public CPManagedObject {
public:
  static constexpr int kRecordTables = 6;
  static constexpr int kRecordEntries = 7;
  static constexpr int kLevelRecords = 15;
  static constexpr int kSavedLevels = 10;
  static constexpr int kSaveSlots = 6;
  static constexpr const char *kScoresFile = "Data\\scores.dat";
  static constexpr const char *kShopFile = "Data\\shop.txt";

  // Reads the scores and the shop catalogue back and registers the script
  // functions of the game data.
  CPGameData();
  ~CPGameData() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPGameData); }
  std::string GetTypeName() const override { return "CPGameData"; }

  static CPGameData *Instance() { return instance_; }

  // Strings.
  bool LoadStrings(const std::string &path = "Data\\strings.txt");
  const std::string &GetString(const std::string &key);

  // Player, difficulty, records.
  void LoadPlayer();
  void SetDifficult(bool flag);
  bool GetDifficult() const { return difficult_; }
  const std::array<float, 4> &Coefficients() const { return coefficients_; }
  float DamageCoefficient() const { return coefficients_[1]; }
  float BonusChanceCoefficient() const { return coefficients_[2]; }
  float TimeCoefficient() const { return coefficients_[3]; }
  void SaveScores() const;
  // Replaces the tables with what the file holds; complete entries only.
  bool LoadScores();
  std::vector<CPRecordEntry> &Records(int table) { return records_[table]; }
  // Offers the best of the player's round times to table `table` (0-5).
  bool CheckPlayerRecords(int table);

  // Missions of the current level. False when the file did not load.
  bool LoadMissionInfo(const std::string &fileName);
  const std::vector<CPMission> &Missions() const { return missions_; }
  const std::multimap<std::string, CPSourcePoint> &Sources() const { return sources_; }
  void ClearSources() { sources_.clear(); }
  // Finds a level object's position by name; none until a level exists.
  using ObjectLookup = std::function<bool(const std::string &, float (&)[3])>;
  void SetLevelObjectLookup(ObjectLookup lookup) { objectLookup_ = std::move(lookup); }

  // Saves.
  void SaveGame();
  void LoadGame(const std::string &fileName);
  // Profile name of each slot, "" for an empty one.
  std::vector<std::string> GetSaves() const;
  void DeleteSave(const std::string &fileName);
  void NewPlayer(const std::string &name);
  void SetProfileName(const std::string &name);
  // Writes a save of the current progress to DATA\Saves\<fileName>.
  void WriteSave(const std::string &fileName) const;

  // Shop.
  CPShopCatalogue &Catalogue(CPShopKind kind) { return catalogues_[static_cast<int>(kind)]; }
  const CPShopCatalogue &Catalogue(CPShopKind kind) const {
    return catalogues_[static_cast<int>(kind)];
  }
  bool LoadShop(const std::string &path = kShopFile);
  std::vector<CPCarConfig> &AutoEquip() { return autoEquip_; }
  // The level up to which items are offered.
  int LevelLimit() const { return difficult_ ? 15 : currentMission; }
  float ConfigurationValue(const CPCarConfig &config) const;
  void AutoSetting();
  void SetMoney(float amount);
  float GetMoney() const { return money_; }
  void CommitCarSettings() { committedCar = car; }
  std::string GetActiveCar() const;

  // State read and set directly by the script functions and the race.
  int currentMission = 1;
  int racesPassed = 1;
  int currentSlot = -1;
  std::int32_t points = 0;
  std::string playerName;
  std::string profileName;
  CPCarConfig car;          // edited by the shop
  CPCarConfig committedCar; // what the race uses
  std::array<CPLevelRecord, kLevelRecords> levelRecords;
  // The player's round times of the last race, in seconds.
  std::vector<float> roundTimes;
  // The level being raced, 1-based; 0 when none.
  int currentLevel = 0;
  // The most abilities a racer holds, and the player's mana.
  int maxAbilityCount = 3;
  int mana = 0;

private:
  void ResetProgress();
  bool LoadCoefficients();

  static CPGameData *instance_;
  std::unordered_map<std::string, std::string> strings_;
  bool difficult_ = false;
  std::array<float, 4> coefficients_ = {1.0f, 1.0f, 1.0f, 1.0f};
  std::array<std::vector<CPRecordEntry>, kRecordTables> records_;
  std::vector<CPMission> missions_;
  std::multimap<std::string, CPSourcePoint> sources_;
  ObjectLookup objectLookup_;
  std::array<CPShopCatalogue, kShopKinds> catalogues_;
  std::vector<CPCarConfig> autoEquip_;
  float money_ = 0.0f;
  std::unique_ptr<CPInputManager> input_;
};

// Registers the script families of the game data (profile and saves, action
// bindings, shop); called by every construction of the manager.
void RegisterGameDataFunctions();

// A decimal integer from the start of the text (optional sign); 0 when none.
int LeadingInt(const std::string &text);
// A decimal float from the start of the text; 0 when none.
float LeadingFloat(const std::string &text);
