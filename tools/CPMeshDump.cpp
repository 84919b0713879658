/*
 * Writes a readable dump of a parsed mesh file: a format line, then each node tree depth-first
 * with two spaces of indent per level, then any named transforms. What a node prints depends on
 * the format. Tags appear except in animated files, and transforms and physics appear except in
 * plain ones. Animated nodes list clip frames where other nodes list one mesh. Vertex and triangle
 * detail is printed only when asked for.
 */
#include "tools/CPMeshDump.h"

#include <iomanip>
#include <string>

namespace {

void Geometry(const std::vector<CPMeshVertex> &vertices, const std::vector<std::uint16_t> &indices,
              const std::string &pad, std::ostream &out, bool all) {
  // The count line always prints; the per-vertex and per-triangle listing follows only when all is
  // set.
  out << pad << "vertices " << vertices.size() << ", indices " << indices.size() << "\n";
  if (!all)
    return;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const CPMeshVertex &v = vertices[i];
    // Colours print as eight hex digits. setw holds for one value only, so it is repeated for
    // specular, and hex and the fill are reset afterwards so later numbers print in decimal with
    // spaces.
    out << pad << "  v" << i << " p(" << v.x << ", " << v.y << ", " << v.z << ") n(" << v.nx << ", " << v.ny << ", "
        << v.nz << ") c(" << std::hex << std::setw(8) << std::setfill('0') << v.diffuse << ", " << std::setw(8)
        << v.specular << std::dec << std::setfill(' ') << ") t0(" << v.u0 << ", " << v.v0 << ") t1(" << v.u1
        << ", " << v.v1 << ")\n";
  }
  // Indices are read as triangles of three; one or two trailing indices that do not fill a
  // triangle are not printed.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    out << pad << "  tri " << indices[i] << " " << indices[i + 1] << " " << indices[i + 2] << "\n";
}

void Shape(const CPShapeRecord &s, const std::string &label, const std::string &pad, std::ostream &out) {
  out << pad << label << " kind " << s.kind;
  // Shape values are read through F with indices 1 to 12.
  for (int i = 1; i <= 12; ++i)
    out << (i == 1 ? " f " : ", ") << s.F(i);
  out << "\n";
}

void Node(const CPMeshNode &node, CPMeshFile::Format format, int depth, std::ostream &out, bool all) {
  std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  out << pad << "node \"" << node.name << "\"";
  if (format != CPMeshFile::kAnimated)
    out << " tag " << node.tag;
  out << "\n";
  std::string inner = pad + "  ";
  if (format != CPMeshFile::kPlain) {
    const CPNodeTransform &t = node.transform;
    out << inner << "position (" << t.px << ", " << t.py << ", " << t.pz << ") quaternion (" << t.qx << ", " << t.qy
        << ", " << t.qz << ", " << t.qw << ")\n";
    out << inner << "physics";
    // Each physics value is printed through Int, followed by element 12 read through Float.
    for (std::size_t i = 0; i < node.physics.value.size(); ++i)
      out << " " << node.physics.Int(static_cast<int>(i));
    out << " (float 12: " << node.physics.Float(12) << ")\n";
  }
  if (format == CPMeshFile::kAnimated) {
    Shape(node.bounds, "bounds", inner, out);
    out << inner << "clip frames " << node.clip.frames.size() << ", frame time " << node.clip.frameTime << "\n";
    for (std::size_t f = 0; f < node.clip.frames.size(); ++f) {
      out << inner << "frame " << f << ": ";
      // The counts go on the frame's own line with no indent; the full listing, when asked for,
      // repeats the count line indented beneath it.
      Geometry(node.clip.frames[f].vertices, node.clip.frames[f].indices, "", out, false);
      if (all)
        Geometry(node.clip.frames[f].vertices, node.clip.frames[f].indices, inner, out, true);
    }
  } else {
    Geometry(node.vertices, node.indices, inner, out, all);
  }
  // Prints f[0] to f[2] as the centre and f[4] to f[6] as the half sizes.
  for (const CPBoxRecord &b : node.boxes)
    out << inner << "box centre (" << b.f[0] << ", " << b.f[1] << ", " << b.f[2] << ") half (" << b.f[4] << ", "
        << b.f[5] << ", " << b.f[6] << ")\n";
  for (const CPShapeRecord &s : node.shapes)
    Shape(s, "shape", inner, out);
  for (const CPMeshNode &child : node.children)
    Node(child, format, depth + 1, out, all);
}

} // namespace

void DumpMeshFile(const CPMeshFile &file, std::ostream &out, bool vertices) {
  static const char *const kNames[] = {"plain", "physics", "animated"};
  // kNames is indexed by the format value, so it must stay in the order plain, physics, animated.
  // A second tag prints only for animated files.
  out << "format " << kNames[file.format] << ", tags " << file.tags[0];
  if (file.format == CPMeshFile::kAnimated)
    out << " " << file.tags[1];
  out << ", nodes " << file.nodes.size() << "\n";
  for (const CPMeshNode &node : file.nodes)
    Node(node, file.format, 0, out, vertices);
  if (file.hasTransforms) {
    out << "named transforms " << file.transforms.size() << "\n";
    for (const CPNamedTransform &t : file.transforms) {
      out << "  \"" << t.name << "\"";
      for (float v : t.values)
        out << " " << v;
      out << "\n";
    }
  }
}
