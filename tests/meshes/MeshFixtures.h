/*
 * Builds small meshes, clips and keyframe files in memory and turns them into the exact bytes
 * their Write methods produce, so tests can read them back, cut them or patch them. LogCatcher
 * gathers log text while it exists so a test can look for a message.
 */
#pragma once

#include "Render/CPKeyframeFile.h"
#include "Render/CPMeshFile.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPLog.h"

#include <string>

// Small mesh files built in code, and a log catcher.
namespace meshfix {

// Each field gets a distinct value: normal (0, 0, 1), fixed colours, and a second texture pair
// twice the first, so a read that swaps or drops a field changes the vertex.
inline CPMeshVertex Vertex(float x, float y, float z, float u = 0, float v = 0) {
  CPMeshVertex vertex{};
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.nz = 1;
  vertex.diffuse = 0xFF102030;
  vertex.specular = 0xFF000000;
  vertex.u0 = u;
  vertex.v0 = v;
  vertex.u1 = u * 2;
  vertex.v1 = v * 2;
  return vertex;
}

// A triangle spanning (x0, y0, z0) .. (x0 + size, y0 + size, z0).
inline void Triangle(std::vector<CPMeshVertex> &vertices, std::vector<std::uint16_t> &indices, float x0, float y0,
                     float z0, float size) {
  // Indices are 16-bit and count from the vertices already in the vector, so a second triangle in
  // the same node starts at index 3.
  auto base = static_cast<std::uint16_t>(vertices.size());
  vertices.push_back(Vertex(x0, y0, z0, 0, 0));
  vertices.push_back(Vertex(x0 + size, y0, z0, 1, 0));
  vertices.push_back(Vertex(x0, y0 + size, z0, 0, 1));
  indices.insert(indices.end(), {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2)});
}

inline CPMeshNode Node(const std::string &name, float x0 = 0, float size = 1) {
  CPMeshNode node;
  node.name = name;
  Triangle(node.vertices, node.indices, x0, 0, 0, size);
  return node;
}

// Frame f holds the triangle moved to x = f, so no two frames are equal.
inline CPClipData Clip(int frames, float frameTime, float size) {
  CPClipData clip;
  clip.frameTime = frameTime;
  clip.frames.resize(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f)
    Triangle(clip.frames[static_cast<std::size_t>(f)].vertices, clip.frames[static_cast<std::size_t>(f)].indices,
             static_cast<float>(f), 0, 0, size);
  return clip;
}

inline std::string Bytes(const CPMeshFile &file) {
  CPFileWriter writer("unused", false);
  file.Write(writer);
  return std::string(writer.Buffer().begin(), writer.Buffer().end());
}

inline std::string Bytes(const CPKeyframeFile &file) {
  CPFileWriter writer("unused", false);
  file.Write(writer);
  return std::string(writer.Buffer().begin(), writer.Buffer().end());
}

// Collects what is written to the log while it lives.
class LogCatcher {
public:
  LogCatcher() {
    // The listener ignores the level and appends every text; it captures this, so the destructor
    // removes it before text_ goes away.
    GetLog().SetListener([this](int, const std::string &text) { text_ += text; });
  }
  ~LogCatcher() { GetLog().SetListener(nullptr); }
  const std::string &Text() const { return text_; }
  void Clear() { text_.clear(); }

private:
  std::string text_;
};

} // namespace meshfix
