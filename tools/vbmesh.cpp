// vbmesh: model import into the game's mesh files, and mesh files as text.
//
//   vbmesh import SOURCE MESH [--rdf FILE] [--scale S] [--no-boxes]
//                 [--box-shape] [--mass M] [--rigid] [--effect NAME]
//   vbmesh dump MESH [--anim] [--vertices]
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "tools/CPMeshDump.h"
#include "tools/CPMeshImporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Returns 2 for any unrecognised command, option or argument count.
int Usage() {
  std::fputs("usage: vbmesh import SOURCE MESH [--rdf FILE] [--scale S] [--no-boxes] [--box-shape] [--mass M]"
             " [--rigid] [--effect NAME]\n       vbmesh dump MESH [--anim] [--vertices]\n",
             stderr);
  return 2;
}

// Writes the bytes as they are and reports the path on failure.
bool Save(const std::string &path, const void *bytes, std::size_t size) {
  CPFileWriter writer(path, false);
  writer.Write(bytes, size);
  if (writer.Save() == S_OK)
    return true;
  std::fprintf(stderr, "vbmesh: cannot write %s\n", path.c_str());
  return false;
}

// args[0] is the source and args[1] is the mesh path, with options from index 2 on. An option that
// needs a value but is the last argument falls through to Usage.
int Import(const std::vector<std::string> &args) {
  if (args.size() < 2)
    return Usage();
  CPImportOptions options;
  std::string rdf;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string &a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--rdf" && hasValue)
      rdf = args[++i];
    else if (a == "--scale" && hasValue)
      options.scale = std::strtof(args[++i].c_str(), nullptr);
    else if (a == "--mass" && hasValue)
      options.mass = std::strtof(args[++i].c_str(), nullptr);
    else if (a == "--effect" && hasValue)
      options.effect = args[++i];
    else if (a == "--no-boxes")
      options.collisionBoxes = false;
    else if (a == "--box-shape")
      options.boxShape = true;
    else if (a == "--rigid")
      options.rigid = true;
    else
      return Usage();
  }
  // Only the file name reaches the importer, where it picks the node format and heads the
  // description.
  std::string meshName = std::filesystem::path(args[1]).filename().string();
  CPImportResult result;
  std::string error;
  if (!CPMeshImporter::Import(args[0], meshName, options, result, error)) {
    std::fprintf(stderr, "vbmesh: %s\n", error.c_str());
    return 1;
  }
  // The mesh file is written before the description, so a failure writing the .rdf still leaves
  // the mesh on disk.
  CPFileWriter writer(args[1], false);
  result.mesh.Write(writer);
  if (writer.Save() != S_OK) {
    std::fprintf(stderr, "vbmesh: cannot write %s\n", args[1].c_str());
    return 1;
  }
  if (!rdf.empty() && !Save(rdf, result.description.data(), result.description.size()))
    return 1;
  return 0;
}

int Dump(const std::vector<std::string> &args) {
  if (args.empty())
    return Usage();
  bool anim = false, vertices = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--anim")
      anim = true;
    else if (args[i] == "--vertices")
      vertices = true;
    else
      return Usage();
  }
  CPFileReader reader(args[0], false);
  if (reader.Load() != S_OK) {
    std::fprintf(stderr, "vbmesh: cannot read %s\n", args[0].c_str());
    return 1;
  }
  CPMeshFile file;
  // --anim forces the animated format; otherwise the format follows the file name.
  bool ok = file.Read(reader, anim ? CPMeshFile::kAnimated : CPMeshFile::FormatOf(args[0]));
  // The dump is printed even when the read failed, showing whatever was read, and the exit code is
  // then 1.
  DumpMeshFile(file, std::cout, vertices);
  if (!ok) {
    std::fprintf(stderr, "vbmesh: %s is damaged; shown as far as it reads\n", args[0].c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2)
    return Usage();
  std::string command = argv[1];
  // The arguments after the command are passed on, so each command indexes its own arguments from
  // 0.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "import")
    return Import(args);
  if (command == "dump")
    return Dump(args);
  return Usage();
}
