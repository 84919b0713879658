/*
 * Reads and writes the text form of a level file. ParseLevelSource walks the text line by line,
 * switching section on header lines and turning each "key = numbers" line into header, light,
 * object or path data. Paths given as points become Bezier segments through a Catmull-Rom fit, but
 * only after the whole text is read. FormatLevelSource writes the level back with every path as
 * explicit segments and every object with all ten numbers.
 */
#include "CPLevelSource.h"

#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Splits on commas and requires each token to be a whole finite float. An empty field as in
// "1,,2", characters strtof leaves unread, out-of-range values and inf or nan all reject the list.
// The output is cleared first, so on failure it may hold a partial prefix.
bool ParseFloats(const std::string &text, std::vector<float> &values) {
  values.clear();
  CPTokenizer tokens(text, ",", false);
  std::string token;
  while (tokens.NextToken(token)) {
    if (token.empty())
      return false;
    char *end = nullptr;
    // strtof only sets errno on a range error, so it is reset before each call to tell this
    // token's overflow from an earlier one.
    errno = 0;
    const float v = std::strtof(token.c_str(), &end);
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v))
      return false;
    values.push_back(v);
  }
  return true;
}

// Three consecutive values starting at index i; callers check the size first, so i + 2 is in
// range.
CPVector3 At(const std::vector<float> &v, std::size_t i) { return CPVector3(v[i], v[i + 1], v[i + 2]); }

// Catmull-Rom through the points as Bezier segments; an open path's ends
// repeat their end point.
void SmoothSegments(const std::vector<CPVector3> &points, bool closed, std::vector<BezierSegment> &out) {
  const std::size_t n = points.size();
  // Fewer than two points give no segment. The caller rejects a single point, and zero points
  // leave any explicit segments as they are.
  if (n < 2)
    return;
  auto point = [&](std::ptrdiff_t i) {
    if (closed)
      return points[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(n) + n) % n)];
    return points[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1))];
  };
  // A closed path adds one more segment, from the last point back to the first.
  const std::size_t count = closed ? n : n - 1;
  for (std::size_t k = 0; k < count; ++k) {
    const auto i = static_cast<std::ptrdiff_t>(k);
    BezierSegment s;
    s.p0 = point(i);
    s.p3 = point(i + 1);
    // Example, open path (0,0,0), (3,0,0), (6,0,0). Because point(-1) clamps to point 0, segment 0
    // has p1.x = 0 + (3 - 0) / 6 = 0.5 and p2.x = 3 - (6 - 0) / 6 = 2. Each control point lies a
    // sixth of the neighbour-to-neighbour chord from its end.
    s.p1 = s.p0 + (point(i + 1) - point(i - 1)) / 6.0f;
    s.p2 = s.p3 - (point(i + 2) - point(i)) / 6.0f;
    out.push_back(s);
  }
}

// Points gathered for one path while reading; they are smoothed into record.segments only after
// all lines are in.
struct PathSource {
  CPLevelPathRecord record;
  std::vector<CPVector3> points;
};

std::string Number(float v) {
  char text[32];
  // Nine significant digits are enough for a float to read back to the same value.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
  return text;
}

std::string Join(std::initializer_list<float> values) {
  std::string out;
  for (float v : values)
    out += (out.empty() ? "" : ", ") + Number(v);
  return out;
}

} // namespace

bool ParseLevelSource(const std::string &text, const std::string &sourceName, CPLevelFile &level,
                      std::string &error) {
  // Parses into a local level, so the caller's level is replaced only on success.
  CPTextReader reader(text.data(), text.size());
  CPLevelFile result;
  std::vector<PathSource> paths;
  enum class Section { None, Level, Objects, Path } section = Section::None;
  std::string line;
  // Prefixes the line the reader is on, so each message points at the failing line.
  auto fail = [&](const std::string &why) {
    error = sourceName + ":" + std::to_string(reader.LineCount()) + ": " + why;
    return false;
  };
  while (reader.ReadLine(line)) {
    // Non-value lines are section headers. A "path " header opens a new path record, and later
    // value lines belong to it until the next header.
    if (!reader.IsValueLine()) {
      if (line == "level")
        section = Section::Level;
      else if (line == "objects")
        section = Section::Objects;
      else if (line.rfind("path ", 0) == 0) {
        section = Section::Path;
        paths.emplace_back();
        paths.back().record.name = line.substr(5);
        Trim(paths.back().record.name);
        if (paths.back().record.name.empty())
          return fail("path without a name");
      } else
        return fail("unknown section [" + line + "]");
      continue;
    }
    CPTokenizer fields(line, "=", true);
    std::string key, value;
    fields.NextToken(key);
    if (!fields.NextToken(value))
      return fail("expected name = values");
    std::vector<float> v;
    // Parsed once for every key; each section then checks numeric and the count it needs, so a bad
    // number is reported as a wrong-shape line.
    const bool numeric = ParseFloats(value, v);
    switch (section) {
    case Section::None:
      return fail("\"" + key + "\" outside a section");
    case Section::Level:
      // A repeated header or light line overwrites the earlier values.
      if (key == "header" && numeric && v.size() == 4)
        std::copy(v.begin(), v.end(), result.header.begin());
      else if (key == "light" && numeric && v.size() == 12) {
        std::copy(v.begin(), v.end(), result.lightMatrix.begin());
        result.lightCount = 1;
      } else
        return fail("expected header = 4 numbers or light = 12 numbers");
      break;
    case Section::Objects: {
      if (!numeric || (v.size() != 3 && v.size() != 7 && v.size() != 10))
        return fail("object \"" + key + "\" needs 3, 7 or 10 numbers");
      CPLevelObjectRecord record;
      record.name = key;
      record.position = At(v, 0);
      // With 3 numbers only the position is set, and rotation and scale keep the record's
      // defaults.
      if (v.size() >= 7)
        record.rotation = CPVector4(v[3], v[4], v[5], v[6]);
      if (v.size() == 10)
        record.scale = At(v, 7);
      result.objects.push_back(record);
      break;
    }
    case Section::Path: {
      PathSource &path = paths.back();
      if (key == "closed" && numeric && v.size() == 1)
        path.record.closed = v[0] != 0.0f;
      else if (key == "point" && numeric && v.size() == 3)
        path.points.push_back(At(v, 0));
      else if (key == "segment" && numeric && v.size() == 12) {
        BezierSegment s;
        s.p0 = At(v, 0);
        s.p1 = At(v, 3);
        s.p2 = At(v, 6);
        s.p3 = At(v, 9);
        path.record.segments.push_back(s);
      } else
        return fail("expected closed = 0|1, point = 3 numbers or segment = 12 numbers");
      break;
    }
    }
  }
  // These checks run after reading, so their errors carry the source name but no line number.
  for (PathSource &path : paths) {
    if (!path.points.empty() && !path.record.segments.empty()) {
      error = sourceName + ": path \"" + path.record.name + "\" mixes points and segments";
      return false;
    }
    if (path.points.size() == 1) {
      error = sourceName + ": path \"" + path.record.name + "\" has a single point";
      return false;
    }
    // Points become segments here. A path given as segments has no points, so this appends nothing
    // to it.
    SmoothSegments(path.points, path.record.closed, path.record.segments);
    result.paths.push_back(std::move(path.record));
  }
  level = std::move(result);
  return true;
}

std::string FormatLevelSource(const CPLevelFile &level) {
  std::string out = "[level]\nheader = ";
  out += Join({level.header[0], level.header[1], level.header[2], level.header[3]}) + "\n";
  // The light line is written only when the level has a light, matching the parser, which sets
  // lightCount only when it reads one.
  if (level.lightCount >= 1) {
    const auto &m = level.lightMatrix;
    out += "light = " + Join({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]}) + "\n";
  }
  out += "\n[objects]\n";
  for (const CPLevelObjectRecord &r : level.objects) {
    std::string name;
    for (char c : r.name)
      name += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += "\"" + name + "\" = " +
           Join({r.position.x, r.position.y, r.position.z, r.rotation.x, r.rotation.y, r.rotation.z, r.rotation.w,
                 r.scale.x, r.scale.y, r.scale.z}) +
           "\n";
  }
  for (const CPLevelPathRecord &p : level.paths) {
    // Path names are written unquoted after "path ", since the parser takes the rest of the header
    // line as the name.
    out += "\n[path " + p.name + "]\nclosed = " + std::string(p.closed ? "1" : "0") + "\n";
    for (const BezierSegment &s : p.segments)
      out += "segment = " +
             Join({s.p0.x, s.p0.y, s.p0.z, s.p1.x, s.p1.y, s.p1.z, s.p2.x, s.p2.y, s.p2.z, s.p3.x, s.p3.y, s.p3.z}) +
             "\n";
  }
  return out;
}
