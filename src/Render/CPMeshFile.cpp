/*
 * Reads and writes the binary mesh files as plain data in three layouts, picked by a Format value.
 * Read wraps the file reader in a CPCheckedReader, takes the leading tag or tags, then reads nodes
 * through ReadMeshNode, which recurses into children in the parent's layout. Write walks the same
 * fields in the same order through WriteMeshNode and WriteArray, so a file that was read writes
 * back field for field. Before a vector is sized, each count is checked through the reader against
 * the smallest size one item can take. Animated files hold one root and no node count; plain and
 * physics files may end with named transforms.
 */
#include "Render/CPMeshFile.h"

#include "Render/CPCheckedReader.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPStringUtils.h"

#include <bit>
#include <cstring>

// Vertex, index and record arrays are copied straight from the file image.
static_assert(std::endian::native == std::endian::little);

// Reinterprets the stored bits of slot i as a float without numeric conversion; i must lie in
// 0-12.
float CPPhysicsHeader::Float(int i) const { return std::bit_cast<float>(value[static_cast<std::size_t>(i)]); }

// Stores the float's bit pattern, so Float(i) gives back exactly f.
void CPPhysicsHeader::SetFloat(int i, float f) { value[static_cast<std::size_t>(i)] = std::bit_cast<std::uint32_t>(f); }

CPMeshFile::Format CPMeshFile::FormatOf(const std::string &fileName) {
  // Only the last three characters count, lower-cased: "Crate.P3D" gives kPhysics. A name shorter
  // than three characters is compared whole and so always gives kPlain; kAnimated is never
  // returned here.
  std::string end = Lowered(fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : fileName);
  return end == "p3d" ? kPhysics : kPlain;
}

namespace {

// The smallest node of each layout, so that a child count can be checked
// against the bytes left before any child is read.
std::size_t MinNodeSize(CPMeshFile::Format format) {
  // Plain: tag, name and four int32 counts (vertices, indices, boxes, children) = 4 + 260 + 16 =
  // 280. Physics adds the 28-byte transform and 52-byte header = 360. Animated: name, transform,
  // header, 52-byte bounds, frame count and time (8), shape and child counts (8) = 400.
  switch (format) {
  case CPMeshFile::kPlain: return 4 + kMeshNameSize + 4 * 4;
  case CPMeshFile::kPhysics: return 4 + kMeshNameSize + 28 + 52 + 4 * 4;
  case CPMeshFile::kAnimated: return kMeshNameSize + 28 + 52 + 52 + 8 + 4 * 2;
  }
  // Reached only by a value outside the three enumerators.
  return 1;
}

// Count checks n items of sizeof(T) bytes each; a negative result ends the read. The elements are
// then copied as raw bytes, which depends on T's layout matching the file as the header's
// static_asserts require.
template <class T> bool ReadArray(CPCheckedReader &in, std::vector<T> &items, const char *what) {
  std::int64_t n = in.Count(sizeof(T), what);
  if (n < 0)
    return false;
  items.resize(static_cast<std::size_t>(n));
  return in.Read(items.data(), items.size() * sizeof(T), what);
}

template <class T> void WriteArray(CPFileWriter &out, const std::vector<T> &items) {
  out.WriteInt(static_cast<std::int32_t>(items.size()));
  out.Write(items.data(), items.size() * sizeof(T));
}

bool ReadGeometry(CPCheckedReader &in, std::vector<CPMeshVertex> &vertices, std::vector<std::uint16_t> &indices) {
  return ReadArray(in, vertices, "vertices") && ReadArray(in, indices, "indices");
}

bool ReadClip(CPCheckedReader &in, CPClipData &clip) {
  // Each frame is checked at 8 bytes, the two int32 counts of an empty frame. The frame time
  // follows the count in the file, so it is read before either result is tested through Failed.
  std::int64_t frames = in.Count(8, "clip frames");
  clip.frameTime = in.Float("clip frame time");
  if (frames < 0 || in.Failed())
    return false;
  clip.frames.resize(static_cast<std::size_t>(frames));
  for (CPClipFrame &frame : clip.frames)
    if (!ReadGeometry(in, frame.vertices, frame.indices))
      return false;
  return true;
}

void WriteName(CPFileWriter &out, const std::string &name) {
  // The field is zero-filled and at most 259 characters are copied, so the stored name always ends
  // in a zero byte.
  char field[kMeshNameSize] = {};
  std::memcpy(field, name.data(), std::min(name.size(), kMeshNameSize - 1));
  out.Write(field, sizeof field);
}

} // namespace

bool ReadMeshNode(CPCheckedReader &in, CPMeshFile::Format format, CPMeshNode &node, int depth) {
  // The depth limit bounds the recursion below, so a file cannot nest nodes deeply enough to
  // exhaust the stack.
  if (depth > CPMeshFile::kMaxDepth)
    return in.Fail("nodes nested too deeply");
  if (format != CPMeshFile::kAnimated)
    node.tag = in.Int("node");
  if (!in.FixedText(node.name, kMeshNameSize, "node name"))
    return false;
  if (format != CPMeshFile::kPlain) {
    in.Read(&node.transform, sizeof node.transform, "node transform");
    in.Read(&node.physics, sizeof node.physics, "physics header");
  }
  if (format == CPMeshFile::kAnimated) {
    in.Read(&node.bounds, sizeof node.bounds, "bounding record");
    if (!ReadClip(in, node.clip))
      return false;
  } else if (!ReadGeometry(in, node.vertices, node.indices)) {
    return false;
  }
  bool ok = format == CPMeshFile::kPlain ? ReadArray(in, node.boxes, "boxes") : ReadArray(in, node.shapes, "shapes");
  if (!ok)
    return false;
  // Children use their parent's layout, so their count is checked against the same minimum node
  // size.
  std::int64_t children = in.Count(MinNodeSize(format), "child nodes");
  if (children < 0)
    return false;
  node.children.resize(static_cast<std::size_t>(children));
  for (CPMeshNode &child : node.children)
    if (!ReadMeshNode(in, format, child, depth + 1))
      return false;
  return true;
}

void WriteMeshNode(CPFileWriter &out, CPMeshFile::Format format, const CPMeshNode &node) {
  if (format != CPMeshFile::kAnimated)
    out.WriteInt(node.tag);
  WriteName(out, node.name);
  if (format != CPMeshFile::kPlain) {
    out.Write(&node.transform, sizeof node.transform);
    out.Write(&node.physics, sizeof node.physics);
  }
  if (format == CPMeshFile::kAnimated) {
    out.Write(&node.bounds, sizeof node.bounds);
    out.WriteInt(static_cast<std::int32_t>(node.clip.frames.size()));
    out.WriteFloat(node.clip.frameTime);
    for (const CPClipFrame &frame : node.clip.frames) {
      WriteArray(out, frame.vertices);
      WriteArray(out, frame.indices);
    }
  } else {
    WriteArray(out, node.vertices);
    WriteArray(out, node.indices);
  }
  if (format == CPMeshFile::kPlain)
    WriteArray(out, node.boxes);
  else
    WriteArray(out, node.shapes);
  out.WriteInt(static_cast<std::int32_t>(node.children.size()));
  for (const CPMeshNode &child : node.children)
    WriteMeshNode(out, format, child);
}

bool CPMeshFile::Read(CPFileReader &file, Format as) {
  format = as;
  // Earlier contents are cleared first, so after a failed read only what this call read is left.
  nodes.clear();
  transforms.clear();
  hasTransforms = false;
  CPCheckedReader in(file);
  tags[0] = in.Int("header");
  // Animated files carry a second tag and exactly one root node, with no node count and no
  // transform list.
  if (format == kAnimated) {
    tags[1] = in.Int("header");
    nodes.resize(1);
    return ReadMeshNode(in, format, nodes[0], 0);
  }
  std::int64_t count = in.Count(MinNodeSize(format), "nodes");
  if (count < 0)
    return false;
  nodes.resize(static_cast<std::size_t>(count));
  for (CPMeshNode &node : nodes)
    if (!ReadMeshNode(in, format, node, 0))
      return false;
  // The named transforms are optional. hasTransforms records whether they were present, so that
  // Write emits the section again only in that case.
  if (file.AtEnd())
    return true;
  hasTransforms = true;
  // Each entry needs at least 4 bytes for the name and 48 for its twelve floats.
  std::int64_t named = in.Count(4 + 48, "named transforms");
  if (named < 0)
    return false;
  transforms.resize(static_cast<std::size_t>(named));
  for (CPNamedTransform &t : transforms)
    if (!in.String(t.name, "transform name") || !in.Read(t.values.data(), sizeof t.values, "transform"))
      return false;
  return true;
}

void CPMeshFile::Write(CPFileWriter &out) const {
  out.WriteInt(tags[0]);
  if (format == kAnimated) {
    out.WriteInt(tags[1]);
    // An animated file with no node writes only its two tags.
    if (!nodes.empty())
      WriteMeshNode(out, format, nodes[0]);
    return;
  }
  out.WriteInt(static_cast<std::int32_t>(nodes.size()));
  for (const CPMeshNode &node : nodes)
    WriteMeshNode(out, format, node);
  if (!hasTransforms)
    return;
  out.WriteInt(static_cast<std::int32_t>(transforms.size()));
  for (const CPNamedTransform &t : transforms) {
    out.WriteString(t.name);
    out.Write(t.values.data(), sizeof t.values);
  }
}
