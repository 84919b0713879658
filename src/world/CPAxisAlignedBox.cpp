/*
 * Keeps an axis-aligned box whose half extents and centre are rebuilt from its corners after each
 * Set, SetAround or Grow, and tests points and rays against the corners. Any direct write to min
 * or max, such as GrowCorners, must be followed by Recompute, or half and centre go stale.
 */
#include "world/CPAxisAlignedBox.h"

#include <algorithm>
#include <cmath>

void CPAxisAlignedBox::Set(const CPVector3 &lo, const CPVector3 &hi) {
  min = lo;
  max = hi;
  Recompute();
}

void CPAxisAlignedBox::SetAround(const CPVector3 *points, int count) {
  // A count of zero or less gives a degenerate box at the origin, and points is never read.
  if (count <= 0) {
    Set(CPVector3(0.0f), CPVector3(0.0f));
    return;
  }
  CPVector3 lo = points[0], hi = points[0];
  for (int i = 1; i < count; ++i) {
    lo = glm::min(lo, points[i]);
    hi = glm::max(hi, points[i]);
  }
  Set(lo, hi);
}

void CPAxisAlignedBox::Grow(const CPAxisAlignedBox &other) {
  min = glm::min(min, other.min);
  max = glm::max(max, other.max);
  Recompute();
}

void CPAxisAlignedBox::Grow(const CPVector3 &point) {
  min = glm::min(min, point);
  max = glm::max(max, point);
  Recompute();
}

void CPAxisAlignedBox::Recompute() {
  half = (max - min) * 0.5f;
  centre = (max + min) * 0.5f;
}

bool CPAxisAlignedBox::Contains(const CPVector3 &p) const {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
         p.z <= max.z;
}

bool CPAxisAlignedBox::MeetsRay(const CPVector3 &origin, const CPVector3 &direction,
                                float length) const {
  // Slab method: t0 and t1 bound the part of the segment [0, length] still inside every slab
  // tested so far. With origin x −2, direction x 1, box x 0..1 and length 5, this gives a=2, b=3,
  // so t0=2 and t1=3.
  float t0 = 0.0f, t1 = length;
  for (int axis = 0; axis < 3; ++axis) {
    float o = origin[axis], d = direction[axis];
    // A direction almost parallel to this axis never crosses its slab, so the origin's own
    // coordinate decides; dividing by it would blow up.
    if (std::fabs(d) < 1e-12f) {
      if (o < min[axis] || o > max[axis])
        return false;
      continue;
    }
    float inv = 1.0f / d;
    float a = (min[axis] - o) * inv, b = (max[axis] - o) * inv;
    if (a > b)
      std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1)
      return false;
  }
  return true;
}
