/*
 * Declares two render visuals that follow a game object they point to but never delete. One is a
 * sprite quad whose visibility and colour are recomputed on demand; the other is a point light
 * whose position is copied from the owner whenever it is read.
 */
#pragma once

#include "Render/CPRenderVisual.h"
#include "Render/CPVertexEffect.h"
#include "core/CPSmartPointer.h"
#include "platform/gfx/PGfxTypes.h"

#include <memory>
#include <vector>

class CPGameObject;

// A camera-facing quad at its owner's position.
class CPSprite : public CPRenderVisual {
public:
  explicit CPSprite(float size);
  ~CPSprite() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPSprite); }
  std::string GetTypeName() const override { return "CPSprite"; }

  // These counts run the visibility test, so they match what FillBuffers writes.
  std::uint32_t GetVertexCount() const override { return IsShown() ? 4 : 0; }
  std::uint32_t GetIndexCount() const override { return IsShown() ? 6 : 0; }
  void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) override;
  CPMaterial *GetRenderMaterial() const override;
  CPVisual *Clone(CPGameObject *newOwner) const override;

  void SetOwner(CPGameObject *owner) { owner_ = owner; }
  CPGameObject *GetOwner() const { return owner_; }
  // The direction the sprite shows itself towards, and the angle within
  // which it is seen (0: always; below 0: a fixed alpha of -angle).
  void SetFacing(float dx, float dy, float dz, float angle);
  void SetRotation(float angle) { rotation_ = angle; }
  void SetColor(std::uint32_t color) { color_ = color; }
  std::uint32_t GetColor() const { return color_; }
  void SetTextureRect(float u0, float v0, float u1, float v1) { rect_[0] = u0, rect_[1] = v0, rect_[2] = u1, rect_[3] = v1; }
  void AddVertexEffect(CPVertexEffect *effect);

protected:
  void SetRenderMaterial(CPMaterial *material) override;

private:
  bool IsShown() const;
  void Evaluate() const;

  bool hasEffects_ = false;
  // Owns the effects passed to AddVertexEffect, which run in order over the quad's vertices.
  std::vector<std::unique_ptr<CPVertexEffect>> effects_;
  CPGameObject *owner_ = nullptr;
  CPSmartPointer<CPMaterial> material_;
  float size_;
  float rotation_ = 0.0f;
  // Mutable because the const visibility test overwrites it whenever the fade angle is not 0.
  mutable std::uint32_t color_ = 0xFFFFFFFFu;
  // Holds u0, v0, u1, v1; the default spans the whole texture.
  float rect_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // With the default zero facing and a positive angle, theta is pi/2, so the sprite shows only if
  // the angle is at least that.
  float facing_[3] = {0.0f, 0.0f, 0.0f};
  float fadeAngle_ = 0.0f;
  mutable bool visible_ = true;
};

// A point light placed at its owner.
class CPLight : public CPRenderVisual {
public:
  CPLight();

  std::uint32_t GetMemorySize() const override { return sizeof(CPLight); }
  std::string GetTypeName() const override { return "CPLight"; }

  void FillBuffers(CPMeshVertex *, std::uint16_t *, int) override {}
  CPVisual *Clone(CPGameObject *newOwner) const override;

  void SetOwner(CPGameObject *owner) { owner_ = owner; }
  // The record with the owner's world position.
  virtual const PGfxLight &GetLight();
  // A writable record whose position GetLight overwrites whenever an owner is set.
  PGfxLight &Record() { return light_; }

private:
  PGfxLight light_;
  CPGameObject *owner_ = nullptr;
};
