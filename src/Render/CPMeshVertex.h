#pragma once

#include <cstdint>

// The vertex of every mesh and batch: position, normal, diffuse and specular
// colours (ARGB), two texture-coordinate pairs; 48 bytes, format 0x2D2.
struct CPMeshVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse;
  std::uint32_t specular;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(CPMeshVertex) == 48);

constexpr std::uint32_t kMeshVertexFormat = 0x2D2;
