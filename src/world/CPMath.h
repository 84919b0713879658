#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

// World math with the conventions the world data is written in: row vectors
// (a point p is transformed as p · M), products read left to right in the
// order they apply (A · B applies A first), quaternions as (x, y, z, w).
// GLM is column-vector underneath; the memory of a GLM matrix here is the
// same sixteen floats as the row-vector matrix, so A · B is GLM's B * A and
// p · M is GLM's M * p. Only this header knows that.
using CPVector2 = glm::vec2;
using CPVector3 = glm::vec3;
using CPVector4 = glm::vec4;
using CPMatrix = glm::mat4;
using CPQuaternion = glm::quat;
// A plane (a, b, c, d): points p with a·p.x + b·p.y + c·p.z + d = 0.
using CPPlane = glm::vec4;

namespace cpm {

inline CPMatrix Identity() { return CPMatrix(1.0f); }

// A · B: A applies first.
inline CPMatrix Multiply(const CPMatrix &a, const CPMatrix &b) { return b * a; }

// p · M for a point (w = 1, divided by the resulting w).
inline CPVector3 TransformCoord(const CPVector3 &p, const CPMatrix &m) {
  CPVector4 r = m * CPVector4(p, 1.0f);
  return r.w != 0.0f && r.w != 1.0f ? CPVector3(r) / r.w : CPVector3(r);
}

// v · M for a direction (w = 0): rotation and scale, no translation.
inline CPVector3 TransformNormal(const CPVector3 &v, const CPMatrix &m) {
  return CPVector3(m * CPVector4(v, 0.0f));
}

// Element of row r, column c of the row-vector matrix (the _rc of its name).
inline float At(const CPMatrix &m, int r, int c) { return m[r][c]; }

// The translation row (the fourth row: _41, _42, _43).
inline CPVector3 GetTranslation(const CPMatrix &m) { return CPVector3(m[3]); }

inline CPMatrix Translation(float x, float y, float z) {
  return glm::translate(CPMatrix(1.0f), CPVector3(x, y, z));
}
inline CPMatrix Translation(const CPVector3 &t) { return Translation(t.x, t.y, t.z); }

inline CPMatrix Scaling(float x, float y, float z) { return glm::scale(CPMatrix(1.0f), CPVector3(x, y, z)); }

// Rotations by an angle in radians about an axis, looking down the axis
// towards the origin clockwise (left-handed): RotationZ(π/2) takes x to y.
inline CPMatrix RotationX(float a) { return glm::rotate(CPMatrix(1.0f), a, CPVector3(1, 0, 0)); }
inline CPMatrix RotationY(float a) { return glm::rotate(CPMatrix(1.0f), a, CPVector3(0, 1, 0)); }
inline CPMatrix RotationZ(float a) { return glm::rotate(CPMatrix(1.0f), a, CPVector3(0, 0, 1)); }

// Rx(ax) · Ry(ay) · Rz(az): x applies first.
inline CPMatrix RotationXYZ(float ax, float ay, float az) {
  return Multiply(Multiply(RotationX(ax), RotationY(ay)), RotationZ(az));
}

// Roll about z, then pitch about x, then yaw about y.
inline CPMatrix RotationYawPitchRoll(float yaw, float pitch, float roll) {
  return Multiply(Multiply(RotationZ(roll), RotationX(pitch)), RotationY(yaw));
}

inline CPMatrix Inverse(const CPMatrix &m) { return glm::inverse(m); }

// (x, y, z, w); GLM's own constructor takes w first.
inline CPQuaternion Quaternion(float x, float y, float z, float w) { return CPQuaternion(w, x, y, z); }
inline CPQuaternion QuaternionIdentity() { return Quaternion(0, 0, 0, 1); }
// The rotation of angle a about a unit axis.
inline CPQuaternion QuaternionRotationAxis(const CPVector3 &axis, float a) {
  return glm::angleAxis(a, axis);
}
// The matrix that rotates as the quaternion does.
inline CPMatrix RotationQuaternion(const CPQuaternion &q) { return glm::mat4_cast(q); }
// The unit quaternion of the rotation part of a matrix.
inline CPQuaternion QuaternionFromMatrix(const CPMatrix &m) {
  return glm::normalize(glm::quat_cast(CPMatrix(CPVector4(glm::normalize(CPVector3(m[0])), 0),
                                                CPVector4(glm::normalize(CPVector3(m[1])), 0),
                                                CPVector4(glm::normalize(CPVector3(m[2])), 0),
                                                CPVector4(0, 0, 0, 1))));
}
// q1 · q2: q1 applies first, as with matrices.
inline CPQuaternion Multiply(const CPQuaternion &q1, const CPQuaternion &q2) { return q2 * q1; }

// The plane through a point with the given normal.
inline CPPlane PlaneFromPointNormal(const CPVector3 &p, const CPVector3 &n) {
  return CPPlane(n, -glm::dot(n, p));
}

} // namespace cpm
