#pragma once

#include "world/CPAxisAlignedBox.h"
#include "world/CPMath.h"

// An oriented box: an axis-aligned box in its own space (centre ± half
// extents) placed by its local transform, with a world copy that the owning
// game object recomputes whenever its transform changes.
class CPBoundingBox {
public:
  CPBoundingBox() = default;
  CPBoundingBox(const CPVector3 &centre, const CPVector3 &half);

  // The box's own space: centre, half extents, corners centre ∓ half.
  void Set(const CPVector3 &centre, const CPVector3 &half);
  const CPVector3 &GetCentre() const { return centre_; }
  const CPVector3 &GetHalf() const { return half_; }
  const CPVector3 &GetMin() const { return min_; }
  const CPVector3 &GetMax() const { return max_; }

  // Places the box in its owner's space (identity at construction).
  void SetTransform(const CPMatrix &m) { transform_ = m; }
  const CPMatrix &GetTransform() const { return transform_; }

  // World copy := box transform · the owner's world transform.
  void UpdateWorld(const CPMatrix &ownerWorld);
  const CPMatrix &GetWorld() const { return world_; }
  // The eight corners through the world copy.
  void GetWorldCorners(CPVector3 corners[8]) const;
  // The axis-aligned box around the world corners.
  CPAxisAlignedBox GetWorldBounds() const;

  // The ray against the world copy. When the origin is inside, the distance
  // is 0 and the plane faces the ray through the origin; otherwise the
  // distance to the first face the ray crosses and that face's plane. False
  // when the box is not met within [0, maxDistance].
  bool IntersectRay(const CPVector3 &origin, const CPVector3 &direction, float maxDistance,
                    float &distance, CPPlane &plane) const;

private:
  CPVector3 centre_{0.0f};
  CPVector3 half_{0.0f};
  CPVector3 min_{0.0f};
  CPVector3 max_{0.0f};
  CPMatrix transform_{1.0f};
  CPMatrix world_{1.0f};
  mutable CPMatrix worldInverse_{1.0f};
  mutable bool invertible_ = true;
  mutable bool inverseKnown_ = true;
};
