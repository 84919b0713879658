/*
 * Loads the sky's clouds from the sky folder. A group file lists cloud files, each with an offset,
 * scale and angle, and each is read into a CPCloud placed at the group's origin plus its offset.
 * ReadSkyFile checks each named file with AcceptScriptFileName and loads it, logging a failed
 * read. CPCloudLayer builds the rotation that turns +z onto the layer's direction and parses its
 * lines into billboards. Direction then applies that rotation together with the layer's angle plus
 * a keyframe's turn about z.
 */
#include "DynamicSky/CPCloudGroup.h"

#include "DynamicSky/CPSkyscape.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPTokenizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Degrees to radians, π / 180.
constexpr float kDegrees = 0.017453292f;

// A file of the sky's folder that another file named; false (logged) when
// the name would leave the folder or the file does not read.
bool ReadSkyFile(const std::string &from, const std::string &name, CPFileReader &reader) {
  if (!AcceptScriptFileName(from.c_str(), name))
    return false;
  if (FAILED(reader.Load())) {
    GetLog().Print(0, "%s: \"%s%s\" cannot be read\n", from.c_str(), CPSkyscape::kFolder, name.c_str());
    return false;
  }
  return true;
}

} // namespace

bool CPCloud::Load(const std::string &file, float s, float b, const std::string &from) {
  scale = s;
  angle = b;
  const std::string path = std::string(CPSkyscape::kFolder) + file;
  CPFileReader reader(path, false);
  if (!ReadSkyFile(from, file, reader))
    return false;
  // Cleared only after the file has loaded. The parse fills a fresh CPCloudFile, with the scale
  // and angle already applied to its points.
  data = CPCloudFile();
  return ReadCloudFile(reader.Data(), reader.Size(), path, s, b, data);
}

bool CPCloudGroup::Load(const std::string &groupName, const std::string &from) {
  name = groupName;
  const std::string path = std::string(CPSkyscape::kFolder) + groupName;
  CPFileReader reader(path, false);
  if (!ReadSkyFile(from, groupName, reader))
    return false;
  data = CPCloudGroupFile();
  // The parse result is not tested. Entries read before a parse stopped are still loaded, and Load
  // returns true.
  ReadCloudGroupFile(reader.Data(), reader.Size(), path, data);
  for (const CPCloudGroupFile::Entry &e : data.clouds) {
    Member m;
    m.cloud = std::make_unique<CPCloud>();
    m.value = e.value;
    // A cloud that fails to load is still kept as a member. The group's path is passed as `from`
    // for its log lines.
    m.cloud->Load(e.file, e.scale, e.angle, path);
    m.cloud->offset = e.offset;
    // Starts each cloud where PlaceClouds would put it back: the origin plus the offset.
    m.cloud->position = data.origin + e.offset;
    clouds.push_back(std::move(m));
  }
  return true;
}

// Resets every member to its home position, at full alpha and not fading out.
void CPCloudGroup::PlaceClouds() {
  for (Member &m : clouds) {
    m.cloud->position = data.origin + m.cloud->offset;
    m.cloud->alpha = 1.0f;
    m.cloud->fadingOut = false;
  }
}

// The rotation takes +z onto the normalized direction, about the axis cross(z, to) by acos of the
// dot. The clamp keeps acos defined when rounding pushes the dot past ±1. A near-zero axis means
// the direction is ±z: +z keeps the identity, and -z takes a half turn about x. For example, (0,
// 0, -3) has length 3, so to = (0, 0, -1) and the result is RotationX(π).
CPCloudLayer::CPCloudLayer(const CPSkyLayerFile &file, const std::string &from) : size_(file.size), angle_(file.angle) {
  const float length = glm::length(file.direction);
  if (length > 0.0f && std::isfinite(length)) {
    const CPVector3 to = file.direction / length, z(0.0f, 0.0f, 1.0f);
    const CPVector3 axis = glm::cross(z, to);
    const float turn = std::acos(std::clamp(glm::dot(z, to), -1.0f, 1.0f));
    if (glm::length(axis) > 1e-6f)
      axis_ = cpm::RotationQuaternion(cpm::QuaternionRotationAxis(glm::normalize(axis), turn));
    else if (to.z < 0.0f)
      axis_ = cpm::RotationX(3.14159265f);
  } else {
    GetLog().Print(0, "%s: a cloud layer has no direction; it keeps +z\n", from.c_str());
  }
  // Runs of spaces leave empty or " " tokens, and those are dropped. Exactly four values are
  // required, and the first, the label, is never parsed. Each of the other three must parse whole
  // and be finite, or the line is logged and skipped.
  for (const std::string &line : file.lines) {
    CPTokenizer tokens(line, " ", false);
    std::vector<std::string> values;
    std::string token;
    while (tokens.NextToken(token))
      if (!token.empty() && token != " ")
        values.push_back(token);
    float v[3] = {0.0f, 0.0f, 0.0f};
    bool good = values.size() == 4;
    for (std::size_t i = 1; good && i < 4; ++i) {
      char *end = nullptr;
      v[i - 1] = std::strtof(values[i].c_str(), &end);
      good = end != values[i].c_str() && !*end && std::isfinite(v[i - 1]);
    }
    if (!good) {
      GetLog().Print(0, "%s: cloud layer line \"%s\" is not \"label azimuth elevation size\"\n", from.c_str(),
                     line.c_str());
      continue;
    }
    // Azimuth is measured about z from +x, and elevation up from the xy plane. Azimuth 90 with
    // elevation 0 gives about (0, 1, 0).
    const float azimuth = v[0] * kDegrees, elevation = v[1] * kDegrees;
    Billboard b;
    b.direction = CPVector3(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                            std::sin(elevation));
    b.size = v[2];
    billboards_.push_back(b);
  }
}

// Turns about z by the layer's angle plus the keyframe's turn, composed with axis_.
// TransformNormal applies only the rotation to the direction.
CPVector3 CPCloudLayer::Direction(const Billboard &b, float turn) const {
  const CPMatrix m = cpm::Multiply(cpm::RotationZ(angle_ + turn), axis_);
  return cpm::TransformNormal(b.direction, m);
}
