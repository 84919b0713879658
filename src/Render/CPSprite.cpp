/*
 * Turns a sprite into a camera-facing quad and gives a light its position, both read from the
 * owning game object each time they are asked. Evaluate decides from the fade angle whether the
 * sprite shows and in what colour. The vertex and index counts and FillBuffers all reach it
 * through IsShown, so they agree as long as the camera does not change between the calls.
 */
#include "Render/CPSprite.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPMaterial.h"
#include "world/CPGameObject.h"

#include <algorithm>
#include <cmath>

CPSprite::CPSprite(float size) : size_(size) {}

CPSprite::~CPSprite() = default;

CPMaterial *CPSprite::GetRenderMaterial() const { return material_.Get(); }

void CPSprite::SetRenderMaterial(CPMaterial *material) { material_ = material; }

void CPSprite::SetFacing(float dx, float dy, float dz, float angle) {
  facing_[0] = dx, facing_[1] = dy, facing_[2] = dz;
  fadeAngle_ = angle;
}

void CPSprite::AddVertexEffect(CPVertexEffect *effect) {
  if (!effect)
    return;
  effects_.emplace_back(effect);
  hasEffects_ = true;
}

bool CPSprite::IsShown() const {
  Evaluate();
  return visible_;
}

void CPSprite::Evaluate() const {
  const float a = fadeAngle_;
  if (a == 0.0f) {
    visible_ = true;
    return;
  }
  int alpha = 0;
  if (a > 0.0f) {
    CPPerspectiveCamera *camera = CPPerspectiveCamera::GetCurrent();
    if (!camera || !owner_) {
      visible_ = false;
      return;
    }
    const CPVector3 position = cpm::GetTranslation(owner_->GetWorldTransform());
    const CPVector3 eye = camera->GetEye();
    CPVector3 d(eye.x - position.x, eye.y - position.y, 0.0f);
    // Only the root's rotation turns the facing; the owner's own rotation is not used.
    const CPGameObject *top = owner_;
    while (top->GetParent())
      top = top->GetParent();
    CPVector3 f = cpm::TransformNormal(CPVector3(facing_[0], facing_[1], facing_[2]),
                                       cpm::RotationQuaternion(top->GetRotation()));
    // A zero-length vector stays zero, so the dot product is 0 and theta is pi/2.
    if (glm::length(d) > 0.0f)
      d = glm::normalize(d);
    if (glm::length(f) > 0.0f)
      f = glm::normalize(f);
    // The clamp keeps rounding just past plus or minus 1 from sending acos out of its domain.
    const float theta = std::acos(std::clamp(glm::dot(d, f), -1.0f, 1.0f));
    if (theta > a) {
      visible_ = false;
      return;
    }
    alpha = static_cast<int>((1.0f - 0.7f * theta / a) * 255.0f);
  } else {
    if (a > -0.1f) {
      visible_ = false;
      return;
    }
    alpha = static_cast<int>(-a * 255.0f);
  }
  const std::uint32_t b = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
  color_ = (b << 24) | (b << 16) | (b << 8) | b;
  visible_ = true;
}

// The buffers need room for what GetVertexCount and GetIndexCount reported; a hidden sprite writes
// nothing.
void CPSprite::FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) {
  if (!IsShown())
    return;
  CPPerspectiveCamera *camera = CPPerspectiveCamera::GetCurrent();
  CPMatrix billboard = camera ? camera->GetInverseView() : CPMatrix(1.0f);
  // Only the camera's orientation is kept here; the position comes from the owner below.
  billboard[3] = CPVector4(0, 0, 0, 1);
  CPMatrix m = cpm::Multiply(cpm::RotationZ(rotation_), billboard);
  m[3] = CPVector4(owner_ ? cpm::GetTranslation(owner_->GetWorldTransform()) : CPVector3(0.0f), 1.0f);
  const float s = size_;
  const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
  const float uv[4][2] = {{rect_[0], rect_[1]}, {rect_[2], rect_[1]}, {rect_[2], rect_[3]}, {rect_[0], rect_[3]}};
  for (int i = 0; i < 4; ++i) {
    const CPVector3 p = cpm::TransformCoord(CPVector3(corners[i][0], corners[i][1], 0.0f), m);
    CPMeshVertex &v = vertices[i];
    v = CPMeshVertex{};
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.diffuse = color_;
    v.u0 = uv[i][0];
    v.v0 = uv[i][1];
  }
  for (auto &e : effects_)
    e->Apply(vertices, vertices, 4);
  // These are two triangles over the quad, offset by base: base 8 gives 8, 10, 9, 8, 11, 10.
  const int order[6] = {0, 2, 1, 0, 3, 2};
  for (int i = 0; i < 6; ++i)
    indices[i] = static_cast<std::uint16_t>(base + order[i]);
}

// Effects are cloned with their current state, so the copy animates on its own, while the material
// is shared.
CPVisual *CPSprite::Clone(CPGameObject *newOwner) const {
  auto *copy = new CPSprite(size_);
  copy->owner_ = newOwner;
  copy->material_ = material_;
  copy->rotation_ = rotation_;
  copy->color_ = color_;
  std::copy(std::begin(rect_), std::end(rect_), copy->rect_);
  std::copy(std::begin(facing_), std::end(facing_), copy->facing_);
  copy->fadeAngle_ = fadeAngle_;
  copy->hasEffects_ = hasEffects_;
  for (const auto &e : effects_)
    copy->effects_.emplace_back(e->Clone());
  return copy;
}

CPLight::CPLight() = default;

// Without an owner, the last stored position stays.
const PGfxLight &CPLight::GetLight() {
  if (owner_) {
    const CPVector3 p = cpm::GetTranslation(owner_->GetWorldTransform());
    light_.position = {p.x, p.y, p.z};
  }
  return light_;
}

CPVisual *CPLight::Clone(CPGameObject *newOwner) const {
  auto *copy = new CPLight;
  copy->light_ = light_;
  copy->owner_ = newOwner;
  return copy;
}
