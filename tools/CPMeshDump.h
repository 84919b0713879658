#pragma once

#include "Render/CPMeshFile.h"

#include <ostream>

// A mesh file as readable text, for inspection: the node tree with names,
// transforms, counts and records; with vertices, every vertex and index.
void DumpMeshFile(const CPMeshFile &file, std::ostream &out, bool vertices);
