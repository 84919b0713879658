// Save slots: DATA\Saves\save0.sav to save5.sav.
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "gamedata/CPGameData.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// Bare file name for a slot, e.g. slot 2 gives "save2.sav"; callers add the saves directory.
std::string SlotFile(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save%i.sav", slot);
  return name;
}

// Reads the eight 16-bit fields in the order WriteSave writes them, from the current read
// position.
PLocalTime ReadTime(CPFileReader &file) {
  PLocalTime t;
  t.year = file.ReadWord();
  t.month = file.ReadWord();
  t.dayOfWeek = file.ReadWord();
  t.day = file.ReadWord();
  t.hour = file.ReadWord();
  t.minute = file.ReadWord();
  t.second = file.ReadWord();
  t.milliseconds = file.ReadWord();
  return t;
}

// Chronological order, field by field from the year down.
bool IsEarlier(const PLocalTime &a, const PLocalTime &b) {
  // dayOfWeek is left out because the date fields already fix the order.
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second, a.milliseconds) <
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second, b.milliseconds);
}

} // namespace

// Layout: profile name, player name, eight time fields, races passed, points, then per saved level
// the best time, value and sample count, followed, only for a non-zero count, by the car name and
// each sample's floats. A failed write is only logged.
void CPGameData::WriteSave(const std::string &fileName) const {
  CPFileWriter writer("DATA\\Saves\\" + fileName, false);
  writer.WriteString(profileName);
  writer.WriteString(playerName);
  const PLocalTime t = GetLocalTime();
  for (std::uint16_t v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds})
    writer.WriteShort(static_cast<std::int16_t>(v));
  writer.WriteInt(racesPassed);
  writer.WriteInt(points);
  for (int i = 0; i < kSavedLevels; ++i) {
    const CPLevelRecord &r = levelRecords[i];
    writer.WriteFloat(r.bestTime);
    writer.WriteInt(r.value);
    writer.WriteInt(static_cast<std::int32_t>(r.samples.size()));
    if (r.samples.empty())
      continue;
    writer.WriteString(r.carName);
    for (const CPGhostSample &s : r.samples) {
      for (float v : s.position)
        writer.WriteFloat(v);
      for (float v : s.rotation)
        writer.WriteFloat(v);
      writer.WriteFloat(s.clock);
    }
  }
  if (FAILED(writer.Save()))
    GetLog().Print(0, "Cannot write the save %s\n", fileName.c_str());
}

// With no slot chosen yet (currentSlot below 0, as after ResetProgress) takes the first empty
// slot, else the one with the oldest time, and keeps it in currentSlot for later saves.
void CPGameData::SaveGame() {
  if (currentSlot < 0) {
    int chosen = -1;
    int candidate = 0;
    PLocalTime candidateTime;
    {
      // Seeds the oldest time with slot 0's, so slot 0 wins unless a later slot is older.
      CPFileReader first("DATA\\Saves\\" + SlotFile(0), false);
      if (SUCCEEDED(first.Load()) && first.Size() > 0) {
        first.ReadString();
        first.ReadString();
        candidateTime = ReadTime(first);
      }
    }
    for (int slot = 0; slot < kSaveSlots; ++slot) {
      CPFileReader file("DATA\\Saves\\" + SlotFile(slot), false);
      if (FAILED(file.Load()) || file.Size() == 0) {
        chosen = slot;
        break;
      }
      file.ReadString();
      file.ReadString();
      const PLocalTime t = ReadTime(file);
      // The oldest save gives way when every slot is taken.
      if (IsEarlier(t, candidateTime)) {
        candidate = slot;
        candidateTime = t;
      }
    }
    currentSlot = chosen >= 0 ? chosen : candidate;
  }
  WriteSave(SlotFile(currentSlot));
}

void CPGameData::LoadGame(const std::string &fileName) {
  if (!AcceptScriptFileName("LoadGame", fileName))
    return;
  CPFileReader file("DATA\\Saves\\" + fileName, false);
  if (FAILED(file.Load()) || file.Size() == 0)
    return;
  // Runs before currentSlot is set, because a changed profile name calls ResetProgress, which sets
  // currentSlot to -1.
  SetProfileName(file.ReadString());
  // The slot comes from the name after its first four characters: "save3.sav" leaves "3.sav",
  // giving 3.
  currentSlot = fileName.size() > 4 ? LeadingInt(fileName.substr(4)) : 0;
  playerName = file.ReadString();
  // Skips the 16 bytes of the eight 16-bit time fields.
  file.Seek(file.Tell() + 16);
  racesPassed = file.ReadInt();
  points = file.ReadInt();
  // A short file keeps what it held: each record is taken only when it is
  // complete.
  for (int i = 0; i < kSavedLevels && file.Remaining() >= 12; ++i) {
    CPLevelRecord &r = levelRecords[i];
    r.bestTime = file.ReadFloat();
    r.value = file.ReadInt();
    const std::int32_t count = file.ReadInt();
    if (count == 0)
      continue;
    r.carName = file.ReadString();
    r.samples.clear();
    // The count is capped at the remaining bytes divided by the sample size, and a negative count
    // reads none, so the vector never outgrows what the file can supply.
    const std::size_t available = file.Remaining() / sizeof(CPGhostSample);
    const std::size_t n = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), available);
    r.samples.resize(n);
    for (CPGhostSample &s : r.samples) {
      for (float &v : s.position)
        v = file.ReadFloat();
      for (float &v : s.rotation)
        v = file.ReadFloat();
      s.clock = file.ReadFloat();
    }
  }
}

// One entry per slot in slot order: the profile name stored first in the file, or an empty string
// for a missing or empty file.
std::vector<std::string> CPGameData::GetSaves() const {
  std::vector<std::string> names;
  for (int slot = 0; slot < kSaveSlots; ++slot) {
    char path[48];
    std::snprintf(path, sizeof path, "data\\saves\\save%d.sav", slot);
    CPFileReader file(path, false);
    names.push_back(SUCCEEDED(file.Load()) && file.Size() > 0 ? file.ReadString() : std::string());
  }
  return names;
}

// Saves with nothing written, leaving an empty file that GetSaves and SaveGame treat as a free
// slot.
void CPGameData::DeleteSave(const std::string &fileName) {
  if (!AcceptScriptFileName("DeleteSave", fileName))
    return;
  CPFileWriter writer("data\\saves\\" + fileName, false);
  if (FAILED(writer.Save()))
    GetLog().Print(0, "Cannot empty the save %s\n", fileName.c_str());
}

void CPGameData::NewPlayer(const std::string &name) {
  playerName = name;
  WriteSave(SlotFile(0));
}

// currentSlot -1 makes the next SaveGame search for a slot.
void CPGameData::ResetProgress() {
  currentSlot = -1;
  currentMission = 1;
  points = 0;
  for (int i = 0; i < kSavedLevels; ++i) {
    levelRecords[i].bestTime = 0;
    levelRecords[i].value = 4;
    levelRecords[i].carName.clear();
  }
}

void CPGameData::SetProfileName(const std::string &name) {
  if (name != profileName)
    ResetProgress();
  profileName = name;
}
