#pragma once

#include "Render/CPMeshVertex.h"
#include "world/CPMath.h"

#include <cstdint>

// One quad facing the camera: corners centre ± ax ± ay, the texture whole on
// it, clockwise as seen from the camera (top-left, top-right, bottom-right).
inline void WriteBillboard(CPMeshVertex *v, std::uint16_t *ix, int first, const CPVector3 &centre,
                           const CPVector3 &ax, const CPVector3 &ay, const CPVector3 &normal, std::uint32_t colour) {
  static const float kCorner[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    const CPVector3 q = centre + ax * kCorner[k][0] + ay * kCorner[k][1];
    v[k] = CPMeshVertex{q.x, q.y, q.z, normal.x, normal.y, normal.z, colour, 0, kUv[k][0], kUv[k][1], kUv[k][0], kUv[k][1]};
  }
  const auto at = [first](int k) { return static_cast<std::uint16_t>(first + k); };
  ix[0] = at(0), ix[1] = at(1), ix[2] = at(2);
  ix[3] = at(0), ix[4] = at(2), ix[5] = at(3);
}
