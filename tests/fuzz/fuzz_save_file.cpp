// Save slots and the scores file read back from arbitrary bytes: reading must
// stop at the end of the data and leave the manager in one piece.
#include "gamedata/CPGameData.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

CPGameData &Data() {
  static CPGameData *data = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "velbrook-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
      std::abort();
    std::filesystem::current_path(dir);
    std::filesystem::create_directories("Data/Saves");
    return new CPGameData;
  }();
  return *data;
}

void WriteFile(const char *path, const std::uint8_t *bytes, std::size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes),
                                              static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  CPGameData &data = Data();
  data.levelRecords = {};
  WriteFile("Data/Saves/save3.sav", bytes, size);
  data.LoadGame("save3.sav");
  if (size > 0 && data.currentSlot != 3)
    __builtin_trap();
  for (int i = 0; i < CPGameData::kSavedLevels; ++i)
    if (data.levelRecords[i].samples.size() * 32 > size)
      __builtin_trap();
  data.currentSlot = -1;
  data.SaveGame(); // reads every slot's time to choose one
  data.GetSaves();

  WriteFile("Data/scores.dat", bytes, size);
  data.LoadScores();
  for (int t = 0; t < CPGameData::kRecordTables; ++t)
    if (data.Records(t).size() != CPGameData::kRecordEntries)
      __builtin_trap();
  return 0;
}
