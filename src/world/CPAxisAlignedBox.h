#pragma once

#include "world/CPMath.h"

// An axis-aligned box: corners, half extents and centre, kept in step.
class CPAxisAlignedBox {
public:
  CPAxisAlignedBox() = default;
  CPAxisAlignedBox(const CPVector3 &min, const CPVector3 &max) { Set(min, max); }

  void Set(const CPVector3 &min, const CPVector3 &max);
  // The box around the given points; no points: a box at the origin.
  void SetAround(const CPVector3 *points, int count);
  // Component-wise minimum of the minima and maximum of the maxima.
  void Grow(const CPAxisAlignedBox &other);
  void Grow(const CPVector3 &point);
  // The same on the corners alone, for many growths before one Recompute.
  void GrowCorners(const CPAxisAlignedBox &other) {
    min = glm::min(min, other.min);
    max = glm::max(max, other.max);
  }
  // Half extents and centre from the corners.
  void Recompute();

  // Whether the ray from origin along direction meets the box within length
  // (an origin inside the box meets it).
  bool MeetsRay(const CPVector3 &origin, const CPVector3 &direction, float length) const;
  bool Contains(const CPVector3 &point) const;

  CPVector3 min{0.0f};
  CPVector3 max{0.0f};
  CPVector3 half{0.0f};
  CPVector3 centre{0.0f};
};
