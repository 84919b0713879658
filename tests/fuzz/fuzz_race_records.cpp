// The race's binary records from arbitrary bytes: path records of a level file
// read one after another into paths with nodes, and physics records (a header
// and shape records) built into bodies. Nothing may read past the data, loop
// without end or hand the physics kit a value it refuses.
#include "core/CPFileReader.h"
#include "platform/physics/PPhysics.h"
#include "race/CPPhysicData.h"
#include "race/CPSpline.h"
#include "world/CPGameObject.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string &TempFile() {
  static const std::string path = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "velbrook-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
      std::abort();
    return dir + "/paths.lvl";
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
  std::ofstream(TempFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char *>(bytes), static_cast<std::streamsize>(size));
  CPFileReader reader(TempFile(), false);
  if (reader.Load() != 0)
    return 0;
  for (int i = 0; i < 4 && !reader.AtEnd(); ++i) {
    CPSpline path;
    if (!path.Read(reader))
      break;
    path.BuildNodes();
    for (const auto &n : path.GetNodes())
      if (path.IsClosed() && path.GetNodes().size() > 1 && !n->next)
        __builtin_trap();
    path.Nearest(CPVector3(1, 2, 3), 20.0f);
  }

  if (size < CPPhysicData::kRecordSize)
    return 0;
  std::uint8_t header[CPPhysicData::kRecordSize];
  std::memcpy(header, bytes, sizeof header);
  CPGameObject owner("fuzz");
  CPPhysicData *data = CPPhysicData::FromHeader(header, &owner);
  owner.SetPhysicData(std::unique_ptr<CPPhysicDataBase>(data));
  for (std::size_t at = sizeof header; at + CPPhysicData::kRecordSize <= size && at < 64 * 52; at += 52) {
    std::uint8_t record[CPPhysicData::kRecordSize];
    std::memcpy(record, bytes + at, sizeof record);
    data->AddShapeRecord(record);
  }
  PSimulator simulator(PSimulatorSizes{});
  data->CreateBody(simulator);
  simulator.Advance(0.01f);
  data->SyncOwner();
  data->DestroyBody();
  return 0;
}
