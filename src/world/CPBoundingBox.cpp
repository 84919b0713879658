#include "world/CPBoundingBox.h"

#include <cmath>

CPBoundingBox::CPBoundingBox(const CPVector3 &centre, const CPVector3 &half) { Set(centre, half); }

void CPBoundingBox::Set(const CPVector3 &centre, const CPVector3 &half) {
  centre_ = centre;
  half_ = half;
  min_ = centre - half;
  max_ = centre + half;
}

void CPBoundingBox::UpdateWorld(const CPMatrix &ownerWorld) {
  world_ = cpm::Multiply(transform_, ownerWorld);
  inverseKnown_ = false;
}

void CPBoundingBox::GetWorldCorners(CPVector3 corners[8]) const {
  for (int i = 0; i < 8; ++i) {
    CPVector3 c((i & 1) ? max_.x : min_.x, (i & 2) ? max_.y : min_.y, (i & 4) ? max_.z : min_.z);
    corners[i] = cpm::TransformCoord(c, world_);
  }
}

CPAxisAlignedBox CPBoundingBox::GetWorldBounds() const {
  CPVector3 corners[8];
  GetWorldCorners(corners);
  CPAxisAlignedBox box;
  box.SetAround(corners, 8);
  return box;
}

bool CPBoundingBox::IntersectRay(const CPVector3 &origin, const CPVector3 &direction,
                                 float maxDistance, float &distance, CPPlane &plane) const {
  // Transforms change far more often than rays are cast at a box.
  if (!inverseKnown_) {
    // A transform that flattens space has no inverse; such a box is never hit.
    invertible_ = std::fabs(glm::determinant(world_)) > 1e-20f;
    worldInverse_ = invertible_ ? cpm::Inverse(world_) : CPMatrix(1.0f);
    inverseKnown_ = true;
  }
  if (!invertible_)
    return false;
  // In the box's own space the faces are axis planes; the ray parameter is
  // the same in both spaces, so distances stay world distances.
  const CPVector3 o = cpm::TransformCoord(origin, worldInverse_);
  const CPVector3 d = cpm::TransformNormal(direction, worldInverse_);
  bool inside = true;
  for (int axis = 0; axis < 3; ++axis)
    if (o[axis] < min_[axis] || o[axis] > max_[axis])
      inside = false;
  if (inside) {
    distance = 0.0f;
    plane = cpm::PlaneFromPointNormal(origin, -direction);
    return true;
  }
  float best = -1.0f;
  int bestAxis = 0;
  float bestSign = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < 1e-12f)
      continue;
    // Only the face turned towards the origin can be entered first.
    const bool fromBelow = o[axis] < min_[axis];
    const bool fromAbove = o[axis] > max_[axis];
    if (!fromBelow && !fromAbove)
      continue;
    const float face = fromBelow ? min_[axis] : max_[axis];
    const float t = (face - o[axis]) / d[axis];
    if (t < 0.0f || t > maxDistance)
      continue;
    const CPVector3 p = o + d * t;
    bool onFace = true;
    for (int other = 0; other < 3; ++other)
      if (other != axis && (p[other] < min_[other] || p[other] > max_[other]))
        onFace = false;
    if (onFace && (best < 0.0f || t < best)) {
      best = t;
      bestAxis = axis;
      bestSign = fromBelow ? -1.0f : 1.0f;
    }
  }
  if (best < 0.0f)
    return false;
  distance = best;
  CPVector3 localNormal(0.0f);
  localNormal[bestAxis] = bestSign;
  // Normals go through the inverse transpose; in row-vector terms that is
  // the local normal times the transposed inverse.
  CPVector3 n = glm::normalize(CPVector3(glm::transpose(worldInverse_) * CPVector4(localNormal, 0.0f)));
  plane = cpm::PlaneFromPointNormal(origin + direction * best, n);
  return true;
}
