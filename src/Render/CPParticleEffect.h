#pragma once

#include "Render/CPMeshVertex.h"
#include "core/CPManagedObject.h"
#include "world/CPMath.h"

#include <cstdint>
#include <memory>
#include <string>

// What a particle emitter copies from a particle type.
struct CPParticleType {
  std::uint32_t a = 0, b = 0;
  CPVector3 direction{0.0f, 0.0f, 1.0f};
  float speed = 0;
  std::uint32_t c1 = 0, c2 = 0, c3 = 0, d = 0;
  bool flag = false;
  std::string effect;
  std::int32_t coneAngle = 0; // degrees, full opening
  CPVector3 spread{0.0f};     // half extents of the random box
};

// One spawn of an effect, placed and aimed in world space.
struct CPSpawnRequest {
  std::string effect;
  CPVector3 position{0.0f};
  CPVector3 velocity{0.0f};
  std::uint32_t a = 0, b = 0, c1 = 0, c2 = 0, c3 = 0, d = 0;
  bool flag = false;
  std::unique_ptr<CPSpawnRequest> next;
  float rotation = 0; // radians, set by the manager
};

// A particle effect of the manager's table: takes spawn requests, and
// simulates and draws what they start.
class CPParticleEffect : public CPManagedObject {
public:
  virtual void Spawn(const CPSpawnRequest &request) = 0;
  virtual void Clear() = 0;
  // Advances the particles by dt seconds.
  virtual void Update(float dt) = 0;
  // Live particles, each drawn as a quad of 4 vertices and 6 indices.
  virtual std::uint32_t GetParticleCount() const = 0;
  // Writes the quads facing along the camera's right and up axes.
  virtual void WriteQuads(CPMeshVertex *vertices, std::uint16_t *indices, int base, const CPVector3 &right,
                          const CPVector3 &up) const = 0;
  // The material its quads are drawn with (a renderer material), or null.
  virtual CPManagedObject *GetMaterial() const = 0;
};
