/*
 * Builds the perspective camera's matrices and frustum planes on demand and tests boxes against
 * those planes. Setters only mark the view or projection dirty. When anything is dirty, Update
 * recomputes that part and then rebuilds the combined and inverse matrices and all six planes, so
 * it must run after changes and before IsBoxVisible. The current camera is a file-level pointer
 * that reads as null once its object is no longer live.
 */
#include "Render/CPBaseCamera.h"

#include "core/CPSettings.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

CPPerspectiveCamera *current = nullptr;

} // namespace

CPPerspectiveCamera::CPPerspectiveCamera(float fov, float nearPlane, float farPlane)
    : fov_(fov), near_(nearPlane), far_(farPlane) {}

CPPerspectiveCamera *CPPerspectiveCamera::GetCurrent() {
  return CPManagedObject::IsLive(current) ? current : nullptr;
}

void CPPerspectiveCamera::SetCurrent(CPPerspectiveCamera *camera) { current = camera; }

bool CPPerspectiveCamera::Update() {
  if (!viewChanged_ && !projectionChanged_)
    return false;
  if (viewChanged_) {
    view = glm::lookAtLH(eye_, target_, up_);
    // The same view with the eye at the origin, holding rotation and no translation.
    orientationView = glm::lookAtLH(CPVector3(0.0f), target_ - eye_, up_);
    inverseOrientationView = cpm::Inverse(orientationView);
    inverseView_ = cpm::Inverse(view);
    viewChanged_ = false;
  }
  if (projectionChanged_) {
    // The aspect ratio comes from the global screen size read at this moment.
    const float aspect = static_cast<float>(g_screenWidth) / static_cast<float>(g_screenHeight);
    projection = glm::perspectiveLH_ZO(fov_, aspect, near_, far_);
    // The same projection, but with a fixed far plane of 1000.
    skyProjection = glm::perspectiveLH_ZO(fov_, aspect, near_, 1000.0f);
    projectionChanged_ = false;
  }
  viewProjection_ = cpm::Multiply(view, projection);
  inverseViewProjection_ = cpm::Inverse(viewProjection_);

  CPVector3 c[8];
  for (int i = 0; i < 8; ++i) {
    // Clip-space corners, with z 0 at the near plane and 1 at the far plane; for example, i = 5 is
    // right, bottom, far.
    const CPVector3 clip((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f);
    c[i] = cpm::TransformCoord(clip, inverseViewProjection_);
  }
  // Corner i: bit 0 right, bit 1 top, bit 2 far. Each plane through three
  // corners of one face, turned to face the opposite face's centre.
  const int faces[6][3] = {{0, 2, 1}, {4, 5, 6}, {0, 4, 2}, {1, 3, 5}, {0, 1, 4}, {2, 6, 3}};
  CPVector3 centre(0.0f);
  for (const CPVector3 &p : c)
    centre += p / 8.0f;
  for (int f = 0; f < 6; ++f) {
    const CPVector3 &a = c[faces[f][0]], &b = c[faces[f][1]], &d = c[faces[f][2]];
    CPVector3 n = glm::cross(b - a, d - a);
    // Flipping toward the centre makes every normal point inward, whatever the winding of the
    // corner triple.
    if (glm::dot(n, centre - a) < 0.0f)
      n = -n;
    planes_[f] = cpm::PlaneFromPointNormal(a, n);
  }
  return true;
}

bool CPPerspectiveCamera::IsBoxVisible(const CPVector3 &min, const CPVector3 &max) const {
  for (const CPPlane &p : planes_) {
    bool inside = false;
    for (int i = 0; i < 8 && !inside; ++i) {
      const CPVector3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
      // A box passes a plane if any corner lies in front of it, and is rejected only when all
      // eight corners are behind a single plane.
      inside = p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w > 0.0f;
    }
    if (!inside)
      return false;
  }
  return true;
}
