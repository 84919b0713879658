// Mesh files of every node layout read from arbitrary bytes: the read never
// leaves the image, and what it keeps is never larger than the image allows.
#include "Render/CPMeshFile.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"

#include <cstdint>
#include <string>

namespace {

std::size_t VertexBytes(const CPMeshNode &node) {
  std::size_t n = node.vertices.size() * sizeof(CPMeshVertex);
  for (const CPClipFrame &f : node.clip.frames)
    n += f.vertices.size() * sizeof(CPMeshVertex);
  for (const CPMeshNode &child : node.children)
    n += VertexBytes(child);
  return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char *>(data), size);
  for (CPMeshFile::Format format : {CPMeshFile::kPlain, CPMeshFile::kPhysics, CPMeshFile::kAnimated}) {
    CPFileReader reader("fuzz.msh", false);
    reader.SetImage(bytes);
    CPMeshFile file;
    bool ok = file.Read(reader, format);
    std::size_t vertexBytes = 0;
    for (const CPMeshNode &node : file.nodes)
      vertexBytes += VertexBytes(node);
    if (vertexBytes > size || reader.Tell() > size)
      __builtin_trap();
    if (ok) {
      // What reads whole writes a file that reads back to the same file.
      CPFileWriter first("unused", false);
      file.Write(first);
      CPFileReader again("again.msh", false);
      again.SetImage(std::string(first.Buffer().begin(), first.Buffer().end()));
      CPMeshFile copy;
      if (!copy.Read(again, format))
        __builtin_trap();
      CPFileWriter second("unused", false);
      copy.Write(second);
      if (first.Buffer() != second.Buffer())
        __builtin_trap();
    }
  }
  return 0;
}
