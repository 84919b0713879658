#pragma once

#include "race/CPSpline.h"
#include "world/CPMath.h"

#include <array>
#include <string>
#include <vector>

class CPFileReader;
class CPFileWriter;

// One object record of a level file: what it means follows from its name.
struct CPLevelObjectRecord {
  std::string name;
  CPVector3 position{0.0f};
  // As stored: x, y, z, w. Objects are placed with (-x, -y, -z, w).
  CPVector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  CPVector3 scale{1.0f};
};

struct CPLevelPathRecord {
  std::string name;
  bool closed = false;
  std::vector<BezierSegment> segments;
};

// The binary level file (".lvl") as plain data. Every count and length is
// checked against the bytes left, so a damaged file fails the read with one
// log line naming the file, and nothing of it is kept.
struct CPLevelFile {
  static constexpr std::size_t kExtraLightBytes = 28;

  std::array<float, 4> header{};
  std::int32_t lightCount = 0;
  // The first light's twelve values in file order (m11, m21, m31, m41, m12, ...).
  std::array<float, 12> lightMatrix{};
  std::vector<CPLevelObjectRecord> objects;
  std::vector<CPLevelPathRecord> paths;

  bool Read(CPFileReader &file);
  void Write(CPFileWriter &file) const;

  const CPLevelPathRecord *FindPath(const std::string &name) const;
  // The records a race cannot do without ("player", the paths "c_path",
  // "left" and "right", the start poles), by name; empty when all are there.
  std::vector<std::string> MissingRecords() const;
};

// One path record at the reader's position, checked like the whole file's.
bool ReadLevelPath(CPFileReader &file, CPLevelPathRecord &path);

// The name with its trailing decimal digits removed (checkpoint12 -> checkpoint).
std::string LevelBaseName(const std::string &name);
// The model a scene record names: its base name, after the first comma for
// records beginning with "che", with ".rdf" appended.
std::string LevelModelName(const std::string &recordName);
