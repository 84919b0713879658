#pragma once

#include "Render/CPMeshVertex.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CPFileReader;
class CPFileWriter;

// The binary mesh files of "Data\Meshes" as plain data: what is in the file,
// nothing built from it yet. Integers are int32, floats IEEE, little-endian.

// Size of the fixed node-name field.
constexpr std::size_t kMeshNameSize = 260;

// Thirteen 32-bit values: a shape kind and the floats f1 … f12.
struct CPShapeRecord {
  std::int32_t kind = 0;
  std::array<float, 12> f{};
  // f1 … f12 by their number.
  float F(int i) const { return f[static_cast<std::size_t>(i - 1)]; }
  float &F(int i) { return f[static_cast<std::size_t>(i - 1)]; }
};
static_assert(sizeof(CPShapeRecord) == 52);

// Thirteen 32-bit values handed to the physics data; kept as bits, since
// some are integers and some floats.
struct CPPhysicsHeader {
  std::array<std::uint32_t, 13> value{};
  std::int32_t Int(int i) const { return static_cast<std::int32_t>(value[static_cast<std::size_t>(i)]); }
  float Float(int i) const;
  void SetFloat(int i, float f);
};
static_assert(sizeof(CPPhysicsHeader) == 52);

// Position relative to the parent, rotation quaternion (x, y, z, w).
struct CPNodeTransform {
  float px = 0, py = 0, pz = 0;
  float qx = 0, qy = 0, qz = 0, qw = 1;
};
static_assert(sizeof(CPNodeTransform) == 28);

// A plain node's collision box: 24 floats, of which the centre (0-2) and the
// half extents (4-6) mean something.
struct CPBoxRecord {
  std::array<float, 24> f{};
};
static_assert(sizeof(CPBoxRecord) == 96);

struct CPClipFrame {
  std::vector<CPMeshVertex> vertices;
  std::vector<std::uint16_t> indices;
};

// A vertex-animation clip as stored: the frame time in 1/2400 s, the frames.
struct CPClipData {
  float frameTime = 0;
  std::vector<CPClipFrame> frames;
};

struct CPMeshNode {
  std::int32_t tag = 0; // plain and physics nodes: the leading int32, not interpreted
  std::string name;     // as stored, case kept
  CPNodeTransform transform;
  CPPhysicsHeader physics;
  CPShapeRecord bounds; // animated nodes only
  std::vector<CPMeshVertex> vertices;
  std::vector<std::uint16_t> indices;
  std::vector<CPBoxRecord> boxes;    // plain nodes
  std::vector<CPShapeRecord> shapes; // physics and animated nodes
  CPClipData clip;                   // animated nodes
  std::vector<CPMeshNode> children;
};

struct CPNamedTransform {
  std::string name;
  std::array<float, 12> values{};
};

class CPMeshFile {
public:
  // Plain nodes (any ending but "p3d"), physics nodes (".p3d"), or the
  // animated nodes of the files an "anim" header names.
  enum Format { kPlain, kPhysics, kAnimated };

  // The format a mesh file name selects by its last three characters.
  static Format FormatOf(const std::string &fileName);

  Format format = kPlain;
  std::array<std::int32_t, 2> tags{}; // leading values, not interpreted
  std::vector<CPMeshNode> nodes;      // animated files hold exactly one
  bool hasTransforms = false;
  std::vector<CPNamedTransform> transforms;

  // Parses the file image from the reader's cursor. A truncated or
  // inconsistent file stops the read with a line in the log naming the file;
  // false then, and what was read so far is left in place.
  bool Read(CPFileReader &file, Format as);
  void Write(CPFileWriter &out) const;

  // The nesting that a file may use; deeper files are refused.
  static constexpr int kMaxDepth = 64;
};

// One node read from the cursor: the layout of `format`, children included.
bool ReadMeshNode(class CPCheckedReader &in, CPMeshFile::Format format, CPMeshNode &node, int depth);
void WriteMeshNode(CPFileWriter &out, CPMeshFile::Format format, const CPMeshNode &node);
