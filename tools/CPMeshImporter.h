#pragma once

#include "Render/CPMeshFile.h"

#include <string>

// Turns a model in an interchange format (glTF 2.0, Wavefront OBJ, whatever
// Assimp reads) into a mesh file and a starting object description. The
// source's y-up right-handed axes become the game's z-up left-handed ones
// (y and z swap, and the triangles' winding turns clockwise).
struct CPImportOptions {
  float scale = 1.0f;
  // Plain nodes: one collision box per node around its vertices.
  bool collisionBoxes = true;
  // Physics nodes: the root gets one box shape around its vertices, with this
  // value as its f12 and the physics header's float 12.
  float mass = 0.0f;
  bool boxShape = false;
  // Physics nodes: the body is rigid (header word 1 = 1), as a car's is;
  // otherwise animated, as level geometry is.
  bool rigid = false;
  // The effect every section starts with.
  std::string effect = "simple.fx";
};

struct CPImportResult {
  CPMeshFile mesh;
  std::string description; // the .rdf text
};

class CPMeshImporter {
public:
  // meshName is the mesh file's name as the description's header names it;
  // its ending picks the node format. False with a message on failure.
  static bool Import(const std::string &source, const std::string &meshName, const CPImportOptions &options,
                     CPImportResult &result, std::string &error);
};
