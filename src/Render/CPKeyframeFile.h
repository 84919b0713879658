#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CPFileReader;
class CPFileWriter;

// A keyframe animation file of "Data\Animations": one track of key matrices
// per part (object name).
struct CPKeyframe {
  float duration = 0; // seconds of the segment that starts at this key
  // m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43 of a row-major
  // 4×4 matrix whose last column is (0, 0, 0, 1).
  std::array<float, 12> m{};
};
static_assert(sizeof(CPKeyframe) == 52);

struct CPKeyframeTrack {
  std::string name; // lower-cased on reading
  std::vector<CPKeyframe> keys;
};

class CPKeyframeFile {
public:
  std::vector<CPKeyframeTrack> tracks;

  // False, with a line in the log naming the file, when the image is
  // truncated or its counts do not fit; the tracks read until then stay.
  bool Read(CPFileReader &file);
  void Write(CPFileWriter &out) const;
};
