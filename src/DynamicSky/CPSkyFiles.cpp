/*
 * Parses the sky's text files: the skyscape, the weather phases, cloud groups and single clouds.
 * SkyLines reads one line at a time, drops its label and keeps its values. Each reader asks for a
 * fixed sequence of lines and returns false at the first line the file lacks, keeping whatever it
 * had already stored. A missing value or a non-number is logged and read leniently rather than
 * stopping the parse. Counts read earlier decide how many keyframes, layers, groups, entries and
 * puffs follow. Angles are stored in radians, and cloud points are scaled and turned about z as
 * they are read.
 */
#include "DynamicSky/CPSkyFiles.h"

#include "core/CPLog.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kDegrees = 0.017453292f;

// One value line at a time: the label dropped, the values split at spaces.
class SkyLines {
public:
  // name_ is held by reference, so the string passed in must outlive this SkyLines. Each reader
  // passes its own `name` parameter.
  SkyLines(const void *data, std::size_t size, const std::string &name) : reader_(data, size), name_(name) {}

  bool Ended() const { return ended_; }

  // The values of the next line; false (logged once) when none is left.
  bool Next(const char *what) {
    values_.clear();
    // Once the file has ended, later calls return false without logging again. A chain of Read
    // calls therefore logs only the first missing line.
    if (ended_)
      return false;
    std::string line;
    const std::size_t before = reader_.LineCount();
    if (!reader_.ReadLine(line)) {
      ended_ = true;
      GetLog().Print(0, "%s: the file ends before %s (line %zu)\n", name_.c_str(), what, before + 1);
      return false;
    }
    // line_ numbers the log lines for this line's values. It is the reader's count after reading
    // if that count grew, and one past it otherwise.
    line_ = reader_.LineCount() > before ? reader_.LineCount() : reader_.LineCount() + 1;
    text_ = line;
    CPTokenizer tokens(line, " ", false);
    std::string token;
    // The first non-empty token is the label and is dropped; "radius 12.5" leaves values_ as
    // {"12.5"}.
    bool label = true;
    while (tokens.NextToken(token)) {
      if (token.empty() || token == " ")
        continue;
      if (!label)
        values_.push_back(token);
      label = false;
    }
    return true;
  }

  // The n-th value of the current line.
  float Float(std::size_t n, const char *what) {
    const std::string *v = Value(n, what);
    if (!v)
      return 0.0f;
    char *end = nullptr;
    // strtod only checks that the whole text is a number. A bad value is logged but still
    // converted by atof, which reads any leading number: "3.5x" is logged and read as 3.5, and
    // "abc" as 0.
    std::strtod(v->c_str(), &end);
    if (end == v->c_str() || *end)
      Bad(*v, what);
    return static_cast<float>(std::atof(v->c_str()));
  }

  int Int(std::size_t n, const char *what) {
    const std::string *v = Value(n, what);
    if (!v)
      return 0;
    char *end = nullptr;
    // errno is cleared so that ERANGE can only come from this strtol call.
    errno = 0;
    const long value = std::strtol(v->c_str(), &end, 10);
    // atoi reads the leading digits; beyond the range of an int it would
    // be undefined, so those are clamped.
    if (end == v->c_str() || *end || errno == ERANGE || value > INT_MAX || value < INT_MIN)
      Bad(*v, what);
    // For example, "4000000000" is logged and read as 2147483647.
    if (value > INT_MAX)
      return INT_MAX;
    if (value < INT_MIN)
      return INT_MIN;
    return static_cast<int>(value);
  }

  // Only the first value is kept, so a name containing spaces keeps just its first word.
  std::string Text(const char *what) {
    const std::string *v = Value(0, what);
    return v ? *v : std::string();
  }

  // Each missing component is logged separately and read as 0.
  CPVector3 Vector(const char *what) { return CPVector3(Float(0, what), Float(1, what), Float(2, what)); }

  // Single-value lines.
  bool ReadFloat(float &value, const char *what) {
    if (!Next(what))
      return false;
    value = Float(0, what);
    return true;
  }
  bool ReadInt(int &value, const char *what) {
    if (!Next(what))
      return false;
    value = Int(0, what);
    return true;
  }
  bool ReadVector(CPVector3 &value, const char *what) {
    if (!Next(what))
      return false;
    value = Vector(what);
    return true;
  }
  bool ReadText(std::string &value, const char *what) {
    if (!Next(what))
      return false;
    value = Text(what);
    return true;
  }
  // A count of entries; a negative one counts as none.
  bool ReadCount(int &value, const char *what) {
    if (!ReadInt(value, what))
      return false;
    if (value < 0) {
      GetLog().Print(0, "%s line %zu: %s %d is negative, read as 0\n", name_.c_str(), line_, what, value);
      value = 0;
    }
    return true;
  }

  // The current line, label and all.
  const std::string &Line() const { return text_; }

private:
  // n counts from zero but is logged from one.
  const std::string *Value(std::size_t n, const char *what) {
    if (n < values_.size())
      return &values_[n];
    GetLog().Print(0, "%s line %zu: %s has no value %zu, read as 0\n", name_.c_str(), line_, what, n + 1);
    return nullptr;
  }
  void Bad(const std::string &v, const char *what) {
    GetLog().Print(0, "%s line %zu: %s \"%s\" is not a number\n", name_.c_str(), line_, what, v.c_str());
  }

  CPTextReader reader_;
  const std::string &name_;
  std::vector<std::string> values_;
  std::string text_;
  std::size_t line_ = 0;
  bool ended_ = false;
};

// Turns counter-clockwise about z by `angle` radians and keeps z: (1, 0, 0) turned by π/2 gives
// (0, 1, 0).
CPVector3 TurnAboutZ(const CPVector3 &p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return CPVector3(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
}

// Reads a keyframe's lines in a fixed order: four single values, `points` gradient points, five
// colour triples, three light channels, the doubling flag, then four lines for each layer.
bool ReadKeyframe(SkyLines &in, int points, int layers, CPSkyKeyframe &k) {
  float degrees = 0.0f;
  if (!in.ReadFloat(k.duration, "the keyframe duration") || !in.ReadFloat(k.cloudLight, "the keyframe cloud light") ||
      !in.ReadFloat(degrees, "the keyframe angle") || !in.ReadInt(k.channel, "the keyframe channel"))
    return false;
  k.angle = degrees * kDegrees;
  // Stored one less than written, so a channel of 1 reads as 0.
  k.channel -= 1;
  for (int i = 0; i < points; ++i) {
    CPVector3 p;
    if (!in.ReadVector(p, "a keyframe point"))
      return false;
    k.gradient.push_back(p);
  }
  CPVector3 *triples[] = {&k.sunColour, &k.cloudColour, &k.ambient, &k.fog, &k.lightDirection};
  for (CPVector3 *t : triples)
    if (!in.ReadVector(*t, "a keyframe colour"))
      return false;
  if (!in.ReadFloat(k.lightColour.x, "the keyframe light red") ||
      !in.ReadFloat(k.lightColour.y, "the keyframe light green") ||
      !in.ReadFloat(k.lightColour.z, "the keyframe light blue") || !in.ReadInt(k.doubled, "the doubling flag"))
    return false;
  // Any non-zero flag doubles the sun and cloud colours after they are read; (0.4, 0.3, 0.2)
  // becomes (0.8, 0.6, 0.4). The light colour is left as read.
  if (k.doubled) {
    k.sunColour *= 2.0f;
    k.cloudColour *= 2.0f;
  }
  for (int i = 0; i < layers; ++i) {
    CPSkyKeyframe::Layer layer;
    if (!in.ReadFloat(degrees, "a layer angle") || !in.ReadInt(layer.shown, "a layer flag") ||
        !in.ReadFloat(layer.opacity, "a layer opacity") || !in.ReadInt(layer.value, "a layer value"))
      return false;
    layer.angle = degrees * kDegrees;
    k.layers.push_back(layer);
  }
  return true;
}

} // namespace

// The order is fifteen header lines, then the keyframes, then the layers, then the group names,
// with the counts read in the header deciding how many of each follow.
bool ReadSkyscapeFile(const void *data, std::size_t size, const std::string &name, CPSkyscapeFile &file) {
  SkyLines in(data, size, name);
  int keyframes = 0, layers = 0, groups = 0;
  if (!in.ReadFloat(file.timeScale, "the time scale") || !in.ReadInt(file.startKeyframe, "the first keyframe") ||
      !in.ReadFloat(file.domeRadius, "the dome radius") || !in.ReadFloat(file.domeHeight, "the dome height") ||
      !in.ReadInt(file.domeSegments, "the dome segments") || !in.ReadVector(file.domeCentre, "the dome centre") ||
      !in.ReadText(file.texture, "the sky texture") || !in.ReadText(file.effect, "the sky effect") ||
      !in.ReadCount(file.pointCount, "the point count") || !in.ReadCount(keyframes, "the keyframe count") ||
      !in.ReadCount(layers, "the layer count") || !in.ReadText(file.layerTexture, "the layer texture") ||
      !in.ReadText(file.layerEffect, "the layer effect") || !in.ReadCount(groups, "the cloud group count") ||
      !in.ReadText(file.phaseList, "the weather phase list"))
    return false;
  for (int i = 0; i < keyframes; ++i) {
    CPSkyKeyframe k;
    // A keyframe cut short is not stored, but the keyframes before it stay in `file`.
    if (!ReadKeyframe(in, file.pointCount, layers, k))
      return false;
    file.keyframes.push_back(std::move(k));
  }
  for (int i = 0; i < layers; ++i) {
    CPSkyLayerFile layer;
    float degrees = 0.0f;
    int lines = 0;
    if (!in.ReadVector(layer.direction, "a layer direction") || !in.ReadFloat(layer.radius, "a layer radius") ||
        !in.ReadFloat(layer.size, "a layer size") || !in.ReadFloat(degrees, "a layer angle") ||
        !in.ReadCount(lines, "a layer's line count"))
      return false;
    layer.angle = degrees * kDegrees;
    for (int l = 0; l < lines; ++l) {
      if (!in.Next("a layer line"))
        return false;
      // Layer lines are stored whole, label included; CPCloudLayer parses them later.
      layer.lines.push_back(in.Line());
    }
    file.layers.push_back(std::move(layer));
  }
  for (int i = 0; i < groups; ++i) {
    std::string group;
    if (!in.ReadText(group, "a cloud group name"))
      return false;
    file.groups.push_back(group);
  }
  return true;
}

// Fifteen lines per phase, appended to `phases` without clearing it. A phase cut short is dropped;
// earlier phases stay.
bool ReadWeatherPhaseFile(const void *data, std::size_t size, const std::string &name,
                          std::vector<CPWeatherPhase> &phases) {
  SkyLines in(data, size, name);
  int count = 0;
  if (!in.ReadCount(count, "the phase count"))
    return false;
  for (int i = 0; i < count; ++i) {
    CPWeatherPhase p;
    if (!in.ReadFloat(p.transition, "the transition time") || !in.ReadFloat(p.mean, "the mean duration") ||
        !in.ReadFloat(p.variation, "the variation") || !in.ReadText(p.group, "the cloud group") ||
        !in.ReadInt(p.value5, "phase value 5") || !in.ReadInt(p.value6, "phase value 6") ||
        !in.ReadFloat(p.value7, "phase value 7") || !in.ReadFloat(p.value8, "phase value 8") ||
        !in.ReadInt(p.value9, "phase value 9") || !in.ReadFloat(p.value10, "phase value 10") ||
        !in.ReadInt(p.value11, "phase value 11") || !in.ReadInt(p.value12, "phase value 12") ||
        !in.ReadInt(p.tint, "the tint flag") || !in.ReadFloat(p.probability, "the selection probability") ||
        !in.ReadInt(p.value15, "phase value 15"))
      return false;
    phases.push_back(std::move(p));
  }
  return true;
}

// Six header lines come first, then five lines for each cloud entry.
bool ReadCloudGroupFile(const void *data, std::size_t size, const std::string &name, CPCloudGroupFile &group) {
  SkyLines in(data, size, name);
  int count = 0;
  if (!in.ReadVector(group.origin, "the origin") || !in.ReadFloat(group.value1, "group value 1") ||
      !in.ReadInt(group.value2, "group value 2") || !in.ReadVector(group.wind, "the group triple") ||
      !in.ReadFloat(group.value3, "group value 3") || !in.ReadCount(count, "the cloud count"))
    return false;
  for (int i = 0; i < count; ++i) {
    CPCloudGroupFile::Entry e;
    if (!in.ReadText(e.file, "a cloud file") || !in.ReadVector(e.offset, "a cloud offset") ||
        !in.ReadFloat(e.scale, "a cloud scale") || !in.ReadFloat(e.angle, "a cloud angle") ||
        !in.ReadFloat(e.value, "a cloud value"))
      return false;
    group.clouds.push_back(std::move(e));
  }
  return true;
}

// Reference points come first, then the puffs. Each puff takes five lines: its position, its i and
// j values, f, the index of its reference point, and two sizes.
bool ReadCloudFile(const void *data, std::size_t size, const std::string &name, float scale, float angle,
                   CPCloudFile &cloud) {
  SkyLines in(data, size, name);
  int count = 0;
  std::vector<CPVector3> references;
  // Both start at zero, so the bounds always include the cloud's centre.
  CPVector3 largest(0.0f), smallest(0.0f);
  // Called whatever the outcome, so a file cut off mid-puff still gets bounds from the puffs read
  // so far. halfHeight is half the largest |z|; extent is the largest |coordinate| on any axis.
  auto finish = [&] {
    cloud.halfHeight = std::max(std::fabs(largest.z), std::fabs(smallest.z)) * 0.5f;
    cloud.extent = 0.0f;
    for (int a = 0; a < 3; ++a)
      cloud.extent = std::max(cloud.extent, std::max(std::fabs(largest[a]), std::fabs(smallest[a])));
  };
  if (!in.ReadCount(count, "the reference point count"))
    return false;
  for (int i = 0; i < count; ++i) {
    CPVector3 p;
    if (!in.ReadVector(p, "a reference point"))
      return false;
    references.push_back(TurnAboutZ(p * scale, angle));
  }
  if (!in.ReadCount(count, "the puff count"))
    return false;
  bool complete = true;
  // `complete` becomes false at the first missing line; the loop stops and the puff in progress is
  // dropped.
  for (int i = 0; i < count && complete; ++i) {
    CPPuff puff;
    CPVector3 position;
    int k = 0;
    complete = in.ReadVector(position, "a puff position") && in.Next("the puff values");
    if (!complete)
      break;
    puff.position = TurnAboutZ(position * scale, angle);
    // i and j come from the same line, read by its first Next.
    puff.i = in.Int(0, "puff value i");
    puff.j = in.Int(1, "puff value j");
    complete = in.ReadFloat(puff.f, "puff value f") && in.ReadInt(k, "the puff's reference point") &&
               in.Next("the puff sizes");
    if (!complete)
      break;
    puff.sizeA = in.Float(0, "puff size a") * scale;
    puff.sizeB = in.Float(1, "puff size b") * scale;
    // Shading points from the reference point to the puff, at unit length; a puff at (3, 4, 0)
    // with its reference at the origin gets (0.6, 0.8, 0). An index out of range, or a zero or
    // non-finite length, leaves the CPPuff default.
    if (k >= 0 && static_cast<std::size_t>(k) < references.size()) {
      const CPVector3 d = puff.position - references[static_cast<std::size_t>(k)];
      const float length = glm::length(d);
      if (length > 0.0f && std::isfinite(length))
        puff.shading = d / length;
    } else {
      GetLog().Print(0, "%s: puff %d names reference point %d of %zu; it is shaded from above\n", name.c_str(), i, k,
                     references.size());
    }
    // Sizes 3 and 4 give r = 5, so the bounds grow by 5 on each axis around the puff's position.
    const float r = std::sqrt(puff.sizeA * puff.sizeA + puff.sizeB * puff.sizeB);
    largest = glm::max(largest, puff.position + r);
    smallest = glm::min(smallest, puff.position - r);
    cloud.puffs.push_back(puff);
  }
  finish();
  if (!complete)
    return false;
  // After the puffs, lines fill cloud.values in order, one value per line.
  for (float &v : cloud.values)
    if (!in.ReadFloat(v, "a cloud value"))
      return false;
  return true;
}
