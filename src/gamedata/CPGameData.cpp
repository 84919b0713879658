/*
 * Holds the player's data between races: keyed strings, the car from player.dat, difficulty
 * coefficients, best-time tables in the scores file, and the current level's missions and source
 * points. The constructor registers the instance, creates the input manager, registers the script
 * functions, then reads scores and shop. The other loaders are called later, and each replaces
 * only its own part.
 */
#include "gamedata/CPGameData.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "core/CPStringUtils.h"
#include "core/CPTextFile.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPInputManager.h"

#include <algorithm>
#include <cstdlib>

CPGameData *CPGameData::instance_ = nullptr;

// Converts strtol's long to int with clamping: "99999999999" gives 2147483647 where long is
// 64-bit. Text without a leading number gives 0.
int LeadingInt(const std::string &text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > 2147483647L)
    return 2147483647;
  if (value < -2147483647L - 1)
    return -2147483647 - 1;
  return static_cast<int>(value);
}

float LeadingFloat(const std::string &text) { return std::strtof(text.c_str(), nullptr); }

// 125.5 gives a = 125, minutes 2 (125 × 0.016666668 = 2.08), seconds 5, hundredths 50.
CPSplitTime SplitTime(float t) {
  CPSplitTime s;
  const int a = static_cast<int>(t);
  if (a < 60) {
    s.seconds = a;
  } else {
    s.minutes = static_cast<int>(static_cast<float>(a) * 0.016666668f);
    s.seconds = a - 60 * s.minutes;
  }
  s.hundredths = static_cast<int>((t - static_cast<float>(a)) * 100.0f);
  return s;
}

bool IsShorter(const CPSplitTime &a, const CPSplitTime &b) {
  if (a.minutes != b.minutes)
    return a.minutes < b.minutes;
  if (a.seconds != b.seconds)
    return a.seconds < b.seconds;
  return a.hundredths < b.hundredths;
}

CPGameData::CPGameData() {
  strings_.reserve(100);
  // Every table starts full with default entries (empty name, 999 minutes), and LoadScores
  // overwrites them from the file.
  for (auto &table : records_)
    table.assign(kRecordEntries, CPRecordEntry{});
  // Set before the calls below, so Instance() already returns this object during them.
  instance_ = this;
  // The bindings live as long as the manager that serves their functions.
  input_ = std::make_unique<CPInputManager>();
  RegisterGameDataFunctions();
  LoadScores();
  LoadShop();
}

CPGameData::~CPGameData() {
  if (instance_ == this)
    instance_ = nullptr;
}

bool CPGameData::LoadStrings(const std::string &path) {
  CPTextFile file(path);
  if (!file.Load())
    return false;
  std::string line;
  // A line reads key~text, and quotes are allowed; a key seen again replaces the earlier text.
  while (file.ReadValueLine(line)) {
    CPTokenizer tokens(line, "~", true);
    std::string key, text;
    tokens.NextToken(key);
    tokens.NextToken(text);
    strings_[key] = text;
  }
  return true;
}

// An unknown key is inserted with empty text, so the returned reference always has a target; it
// stays valid as the map grows.
const std::string &CPGameData::GetString(const std::string &key) { return strings_[key]; }

void CPGameData::LoadPlayer() {
  CPCarConfig fresh;
  CPFileReader file("DATA\\player.dat", false);
  if (SUCCEEDED(file.Load())) {
    CPTextReader reader(file.Data(), file.Size());
    // Value index (1-based) of each line; 10 is the count.
    static const int kOrder[11] = {1, 2, 3, 11, 8, 6, 7, 9, 10, 4, 5};
    std::string line;
    for (int i = 0; i < 11 && reader.ReadLine(line);) {
      if (!reader.IsValueLine())
        continue;
      // The i-th value line goes to field kOrder[i]: the 4th line (11) is the mine, and the 10th
      // (4) fills values[3]. A missing or short file leaves the defaults of `fresh`.
      const int value = kOrder[i++];
      if (value == 10) {
        fresh.superWeaponCount = LeadingInt(line);
        continue;
      }
      std::string text = line == "none" ? std::string() : line;
      if (value == 11)
        fresh.mine = text;
      else
        fresh.values[value - 1] = text;
    }
  }
  car = fresh;
}

bool CPGameData::LoadCoefficients() {
  CPTextFile file("DATA\\coeff.dat");
  if (!file.Load())
    return false;
  std::string line;
  for (int i = 0; i < 4 && file.ReadValueLine(line); ++i)
    coefficients_[i] = LeadingFloat(line);
  return true;
}

void CPGameData::SetDifficult(bool flag) {
  difficult_ = flag;
  // Difficult mode with a nonzero g_cam_speed sets every coefficient to 1. Any other case reloads
  // coeff.dat, and a failed load keeps the current values.
  if (g_cam_speed != 0 && flag)
    coefficients_ = {1.0f, 1.0f, 1.0f, 1.0f};
  else
    LoadCoefficients();
}

void CPGameData::SaveScores() const {
  CPFileWriter writer(kScoresFile, true);
  for (int t = 0; t < kRecordTables; ++t)
    for (const CPRecordEntry &e : records_[t]) {
      writer.WriteInt(t);
      writer.WriteString(e.name);
      writer.WriteInt(e.minutes);
      writer.WriteInt(e.seconds);
      writer.WriteInt(e.hundredths);
    }
  if (FAILED(writer.Save()))
    GetLog().Print(0, "Cannot write %s\n", kScoresFile);
}

bool CPGameData::LoadScores() {
  CPFileReader file(kScoresFile, true);
  if (FAILED(file.Load()))
    return false;
  std::array<std::vector<CPRecordEntry>, kRecordTables> read;
  // An entry is 20 bytes at least; a cut-off last one is dropped.
  while (file.Remaining() >= 20) {
    const std::int32_t table = file.ReadInt();
    CPRecordEntry e;
    e.name = file.ReadString();
    if (file.Remaining() < 12)
      break;
    e.minutes = file.ReadInt();
    e.seconds = file.ReadInt();
    e.hundredths = file.ReadInt();
    // An out-of-range table index ends the read; entries past kRecordEntries per table are
    // dropped.
    if (table < 0 || table >= kRecordTables)
      break;
    if (read[table].size() < kRecordEntries)
      read[table].push_back(std::move(e));
  }
  // Only the entries read are copied, so a table with fewer entries in the file keeps its later
  // entries as they were.
  for (int t = 0; t < kRecordTables; ++t)
    for (std::size_t i = 0; i < read[t].size(); ++i)
      records_[t][i] = read[t][i];
  return true;
}

bool CPGameData::CheckPlayerRecords(int table) {
  if (table < 0 || table >= kRecordTables || roundTimes.empty())
    return false;
  // Rounds are compared as split times, so rounds less than a hundredth apart tie, and the earlier
  // one stays best.
  CPSplitTime best = SplitTime(roundTimes[0]);
  for (float t : roundTimes) {
    CPSplitTime s = SplitTime(t);
    if (IsShorter(s, best))
      best = s;
  }
  CPRecordEntry candidate{profileName, best.minutes, best.seconds, best.hundredths};
  auto timeOf = [](const CPRecordEntry &e) { return CPSplitTime{e.minutes, e.seconds, e.hundredths}; };

  auto &entries = records_[table];
  if (entries.size() < kRecordEntries) {
    entries.push_back(candidate);
    return true;
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const CPRecordEntry &a, const CPRecordEntry &b) {
    return IsShorter(timeOf(a), timeOf(b));
  });
  // Finds the first entry the time strictly beats, so a tie does not count. Inserting there and
  // cutting back to kRecordEntries drops the last entry: 0:59.50 in a table ending at 1:10.00
  // pushes 1:10.00 out.
  auto beaten = std::find_if(entries.begin(), entries.end(), [&](const CPRecordEntry &e) {
    return IsShorter(timeOf(candidate), timeOf(e));
  });
  if (beaten == entries.end())
    return false;
  entries.insert(beaten, candidate);
  entries.resize(kRecordEntries);
  return true;
}

namespace {

// "name,count;name,count": consecutive ranges of a percentage draw.
std::vector<CPChoice> ParseChoices(const std::string &text) {
  // "a,30;b,20" gives a [0,30) and b [30,50); a missing or non-numeric count makes an empty range.
  std::vector<CPChoice> choices;
  CPTokenizer pairs(text, ";", true);
  std::string pair;
  int sum = 0;
  while (pairs.NextToken(pair)) {
    CPTokenizer fields(pair, ",", true);
    std::string name, count;
    fields.NextToken(name);
    fields.NextToken(count);
    const int n = LeadingInt(count);
    choices.push_back({name, sum, sum + n});
    sum += n;
  }
  return choices;
}

std::vector<std::string> Fields(const std::string &line) {
  std::vector<std::string> fields;
  CPTokenizer tokens(line, " ", true);
  std::string field;
  while (tokens.NextToken(field))
    fields.push_back(field);
  return fields;
}

} // namespace

bool CPGameData::LoadMissionInfo(const std::string &fileName) {
  // Missions are cleared before the checks but sources only once the file loads, so a failed load
  // leaves no missions but keeps the previous sources.
  missions_.clear();
  if (!AcceptScriptFileName("LoadMissionInfo", fileName))
    return false;
  CPFileReader file("Data\\Levels\\" + fileName, false);
  if (FAILED(file.Load()))
    return false;
  sources_.clear();
  CPTextReader reader(file.Data(), file.Size());
  std::string line;
  bool inSources = false;
  while (reader.ReadLine(line)) {
    if (!reader.IsValueLine())
      continue;
    if (!inSources) {
      if (line == "sources") {
        inSources = true;
        continue;
      }
      std::vector<std::string> f = Fields(line);
      // Missing fields are padded with empty text, so a short line reads its missing numbers as 0.
      f.resize(7);
      CPMission m;
      m.chance = LeadingFloat(f[0]);
      for (int i = 0; i < 3; ++i)
        m.numbers[i] = LeadingInt(f[1 + i]);
      m.firstChoices = ParseChoices(f[4]);
      m.number = LeadingInt(f[5]);
      m.secondChoices = ParseChoices(f[6]);
      missions_.push_back(std::move(m));
      continue;
    }
    std::vector<std::string> f = Fields(line);
    f.resize(5);
    CPSourcePoint point;
    // Sources stand on level objects; one naming no object of the level is
    // skipped.
    if (!objectLookup_ || !objectLookup_(f[0], point.position))
      continue;
    // Any flag text but "0", including a missing field, sets the flag; several points may share
    // the key f[1].
    point.flag = f[2] != "0";
    point.value = LeadingFloat(f[3]);
    point.choices = ParseChoices(f[4]);
    sources_.emplace(f[1], std::move(point));
  }
  return true;
}
