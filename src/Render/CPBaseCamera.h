#pragma once

#include "core/CPManagedObject.h"
#include "world/CPMath.h"

// A fixed set of matrices; the renderer's screen camera is one of these.
class CPBaseCamera : public CPManagedObject {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(CPBaseCamera); }
  std::string GetTypeName() const override { return "CPBaseCamera"; }

  // Copies the matrix into the view matrix.
  void SetMatrix(const CPMatrix &m) { view = m; }

  CPMatrix view{1.0f};
  CPMatrix projection{1.0f};
  CPMatrix skyProjection{1.0f};
  CPMatrix orientationView{1.0f};
  CPMatrix inverseOrientationView{1.0f};
};

// An eye/target/up camera with a perspective projection; recomputes its
// matrices and frustum planes when asked after a change.
class CPPerspectiveCamera : public CPBaseCamera {
public:
  CPPerspectiveCamera(float fov, float nearPlane, float farPlane);

  std::uint32_t GetMemorySize() const override { return sizeof(CPPerspectiveCamera); }
  std::string GetTypeName() const override { return "CPPerspectiveCamera"; }

  void SetEye(const CPVector3 &eye) { eye_ = eye, viewChanged_ = true; }
  void SetTarget(const CPVector3 &target) { target_ = target, viewChanged_ = true; }
  void SetUp(const CPVector3 &up) { up_ = up, viewChanged_ = true; }
  void SetFov(float fov) { fov_ = fov, projectionChanged_ = true; }
  void SetFar(float farPlane) { far_ = farPlane, projectionChanged_ = true; }
  const CPVector3 &GetEye() const { return eye_; }
  const CPVector3 &GetTarget() const { return target_; }

  // Whether anything was recomputed.
  bool Update();
  // Conservative: a box outside near an edge may pass.
  bool IsBoxVisible(const CPVector3 &min, const CPVector3 &max) const;

  const CPMatrix &GetViewProjection() const { return viewProjection_; }
  // Camera to world; its rotation is the billboard orientation of sprites.
  const CPMatrix &GetInverseView() const { return inverseView_; }

  // The camera sprites face and the race reads: the newest game camera's.
  static CPPerspectiveCamera *GetCurrent();
  static void SetCurrent(CPPerspectiveCamera *camera);

private:
  CPPlane planes_[6];
  CPVector3 target_{1.0f, 0.0f, 0.0f};
  CPVector3 eye_{0.0f};
  CPVector3 up_{0.0f, 0.0f, 1.0f};
  float fov_, near_, far_;
  bool projectionChanged_ = true;
  bool viewChanged_ = true;
  CPMatrix viewProjection_{1.0f};
  CPMatrix inverseView_{1.0f};
  CPMatrix inverseViewProjection_{1.0f};
};
