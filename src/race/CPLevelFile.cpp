/*
 * Reads and writes the binary level file: header floats, a light block, object records and Bezier
 * path records. Read parses into a local copy through CPCheckedReader and assigns it to the object
 * only when every step succeeds, so a failed read leaves the object as it was. Object names are
 * checked to be plain file names before they are kept. Write emits the same layout, with the first
 * light's tag fixed and the extra light records as zeros. The remaining functions find a path by
 * name, list the records the race needs that are absent, and turn record names into model file
 * names.
 */
#include "race/CPLevelFile.h"

#include "Render/CPCheckedReader.h"
#include "core/CPFileWriter.h"
#include "core/CPPath.h"
#include "core/CPTokenizer.h"

namespace {

// Position 3, rotation 4 and scale 3.
constexpr std::size_t kObjectFloats = 10;
// Twelve 4-byte floats: the four points of a segment.
constexpr std::size_t kSegmentBytes = 12 * 4;

// Floats are read in x, y, z order, each tagged with what for the failure message.
CPVector3 ReadVector(CPCheckedReader &in, const char *what) {
  CPVector3 v;
  v.x = in.Float(what);
  v.y = in.Float(what);
  v.z = in.Float(what);
  return v;
}

void WriteVector(CPFileWriter &out, const CPVector3 &v) {
  out.WriteFloat(v.x);
  out.WriteFloat(v.y);
  out.WriteFloat(v.z);
}

bool ReadObject(CPCheckedReader &in, CPLevelObjectRecord &record) {
  // Need checks that the 40 bytes of floats are there before any is read.
  if (!in.String(record.name, "object name") || !in.Need(kObjectFloats * 4, "object record"))
    return false;
  // The name becomes a model file name; it may not reach out of the folder.
  if (!record.name.empty() && !IsPlainFileName(record.name))
    return in.Fail("object record \"" + record.name + "\" names a file outside the data folder");
  record.position = ReadVector(in, "object position");
  record.rotation.x = in.Float("object rotation");
  record.rotation.y = in.Float("object rotation");
  record.rotation.z = in.Float("object rotation");
  record.rotation.w = in.Float("object rotation");
  record.scale = ReadVector(in, "object scale");
  // False if any float read on the way failed.
  return !in.Failed();
}

bool ReadPath(CPCheckedReader &in, CPLevelPathRecord &path) {
  if (!in.String(path.name, "path name"))
    return false;
  // Any nonzero value counts as closed.
  path.closed = in.Int("path closed flag") != 0;
  const std::int64_t count = in.Count(kSegmentBytes, "path segments");
  // A negative count means Count rejected it, checked against 48 bytes per segment.
  if (count < 0)
    return false;
  path.segments.resize(static_cast<std::size_t>(count));
  // Stored order is p0, p3, p1, p2, the end points before the control points; Write keeps that
  // order.
  for (BezierSegment &s : path.segments) {
    s.p0 = ReadVector(in, "path segment");
    s.p3 = ReadVector(in, "path segment");
    s.p1 = ReadVector(in, "path segment");
    s.p2 = ReadVector(in, "path segment");
  }
  return !in.Failed();
}

} // namespace

bool CPLevelFile::Read(CPFileReader &file) {
  CPCheckedReader in(file);
  CPLevelFile level;
  for (float &h : level.header)
    h = in.Float("header");
  level.lightCount = in.Int("light count");
  if (level.lightCount < 0)
    return in.Fail("negative light count");
  // The light block exists only with a count of at least 1: a 4-byte tag that is not checked, a
  // matrix, then the other lights skipped; a count of 3 skips 2 * kExtraLightBytes.
  if (level.lightCount >= 1) {
    std::uint8_t tag[4];
    in.Read(tag, sizeof tag, "light tag");
    for (float &m : level.lightMatrix)
      m = in.Float("light matrix");
    // Computed in 64 bits and checked against the remaining bytes before seeking, so a huge count
    // fails instead of seeking past the end.
    const std::uint64_t extra = static_cast<std::uint64_t>(level.lightCount - 1) * kExtraLightBytes;
    if (in.Failed() || extra > file.Remaining())
      return in.Fail("light records truncated");
    file.Seek(file.Tell() + static_cast<std::size_t>(extra));
  }
  // The smallest object record: an empty name and ten floats.
  const std::int64_t objects = in.Count(4 + kObjectFloats * 4, "objects");
  if (objects < 0)
    return false;
  level.objects.resize(static_cast<std::size_t>(objects));
  for (CPLevelObjectRecord &record : level.objects)
    if (!ReadObject(in, record))
      return false;
  // The smallest path record: an empty name, the closed flag and a segment count, 4 bytes each.
  const std::int64_t paths = in.Count(12, "paths");
  if (paths < 0)
    return false;
  level.paths.resize(static_cast<std::size_t>(paths));
  for (CPLevelPathRecord &path : level.paths)
    if (!ReadPath(in, path))
      return false;
  *this = std::move(level);
  return true;
}

void CPLevelFile::Write(CPFileWriter &out) const {
  for (float h : header)
    out.WriteFloat(h);
  out.WriteInt(lightCount);
  if (lightCount >= 1) {
    // The tag is always written as "LGHT" and the extra lights as zero bytes, whatever was read.
    out.Write("LGHT", 4);
    for (float m : lightMatrix)
      out.WriteFloat(m);
    const std::vector<std::uint8_t> extra(static_cast<std::size_t>(lightCount - 1) * kExtraLightBytes, 0);
    out.Write(extra.data(), extra.size());
  }
  // Counts are written as 32-bit integers.
  out.WriteInt(static_cast<std::int32_t>(objects.size()));
  for (const CPLevelObjectRecord &record : objects) {
    out.WriteString(record.name);
    WriteVector(out, record.position);
    out.WriteFloat(record.rotation.x);
    out.WriteFloat(record.rotation.y);
    out.WriteFloat(record.rotation.z);
    out.WriteFloat(record.rotation.w);
    WriteVector(out, record.scale);
  }
  out.WriteInt(static_cast<std::int32_t>(paths.size()));
  for (const CPLevelPathRecord &path : paths) {
    out.WriteString(path.name);
    out.WriteInt(path.closed ? 1 : 0);
    out.WriteInt(static_cast<std::int32_t>(path.segments.size()));
    for (const BezierSegment &s : path.segments) {
      WriteVector(out, s.p0);
      WriteVector(out, s.p3);
      WriteVector(out, s.p1);
      WriteVector(out, s.p2);
    }
  }
}

// Reads one path record alone; path is left untouched on failure.
bool ReadLevelPath(CPFileReader &file, CPLevelPathRecord &path) {
  CPCheckedReader in(file);
  CPLevelPathRecord record;
  if (!ReadPath(in, record))
    return false;
  path = std::move(record);
  return true;
}

// The first path with that name; null when there is none.
const CPLevelPathRecord *CPLevelFile::FindPath(const std::string &name) const {
  for (const CPLevelPathRecord &path : paths)
    if (path.name == name)
      return &path;
  return nullptr;
}

std::vector<std::string> CPLevelFile::MissingRecords() const {
  bool player = false, left = false, right = false;
  for (const CPLevelObjectRecord &record : objects) {
    const std::string base = LevelBaseName(record.name);
    // Any record whose base name is "player", such as "player1", counts.
    if (base == "player")
      player = true;
    const std::string model = LevelModelName(record.name);
    if (model == "stolb_start_left.rdf")
      left = true;
    else if (model == "stolb_start_right.rdf")
      right = true;
  }
  // Missing names come in the order player, c_path, left, right, stolb_start_left,
  // stolb_start_right; empty when all are present.
  std::vector<std::string> missing;
  if (!player)
    missing.push_back("player");
  for (const char *name : {"c_path", "left", "right"})
    if (!FindPath(name))
      missing.push_back(name);
  if (!left)
    missing.push_back("stolb_start_left");
  if (!right)
    missing.push_back("stolb_start_right");
  return missing;
}

std::string LevelBaseName(const std::string &name) {
  std::size_t end = name.size();
  // Only trailing digits go: "tree12" gives "tree" and "42" gives an empty name.
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
    --end;
  return name.substr(0, end);
}

std::string LevelModelName(const std::string &recordName) {
  std::string base = LevelBaseName(recordName);
  // For names whose base starts with "che", only the first comma-separated token is used: "che3,5"
  // gives "che3", then "che.rdf"; "tree12" simply gives "tree.rdf".
  if (base.rfind("che", 0) == 0) {
    CPTokenizer tokens(recordName, ",", true);
    std::string first;
    tokens.NextToken(first);
    base = LevelBaseName(first);
  }
  return base + ".rdf";
}
