#pragma once

#include "Render/CPParticleEffect.h"
#include "core/CPSmartPointer.h"

#include <random>
#include <vector>

// A particle effect simulated on the CPU and drawn as camera-facing quads.
// Its look comes from a small text file, "Data\Effects\<name>.par":
//
//   texture = fire.png        texture of the quads
//   effect = sprite.fx        effect file of their material
//   count = 8                 particles per spawn
//   life = 0.6, 1.2           seconds, least and most
//   size = 0.3, 1.0           edge at birth and at death
//   color = ffffc040, 00ff2000  ARGB at birth and at death
//   gravity = 0, 0, 1.5       acceleration
//   drag = 0.8                velocity lost per second, as a fraction
//   inherit = 1.0             share of the request's velocity taken
//   jitter = 0.5              random speed added in any direction
//   spin = 1.5                most rotation speed, radians per second
//   max = 500                 live particles at the most
class CPBillboardEffect : public CPParticleEffect {
public:
  struct Look {
    std::string texture = "glow.tga", effect = "sprite.fx";
    int count = 8;
    float lifeMin = 1, lifeMax = 1;
    float sizeStart = 1, sizeEnd = 1;
    std::uint32_t colorStart = 0xFFFFFFFF, colorEnd = 0x00FFFFFF;
    CPVector3 gravity{0.0f};
    float drag = 0, inherit = 1, jitter = 0, spin = 0;
    int max = 500;
  };

  struct Particle {
    CPVector3 position, velocity;
    float age, life, rotation, spin;
  };

  CPBillboardEffect(const std::string &name, const Look &look);

  std::uint32_t GetMemorySize() const override { return sizeof(CPBillboardEffect); }
  std::string GetTypeName() const override { return "CPBillboardEffect - " + name_; }

  // The effect of "Data\Effects\<name>.par"; null (logged) when the file
  // cannot be read.
  static CPBillboardEffect *Load(const std::string &name);
  static void ParseLook(const void *data, std::size_t size, const std::string &path, Look &look);

  void Spawn(const CPSpawnRequest &request) override;
  void Clear() override { particles_.clear(); }
  void Update(float dt) override;
  std::uint32_t GetParticleCount() const override { return static_cast<std::uint32_t>(particles_.size()); }
  void WriteQuads(CPMeshVertex *vertices, std::uint16_t *indices, int base, const CPVector3 &right,
                  const CPVector3 &up) const override;
  CPManagedObject *GetMaterial() const override;

  const Look &GetLook() const { return look_; }
  const std::vector<Particle> &Particles() const { return particles_; }

private:
  float Random(float lo, float hi);

  std::string name_;
  Look look_;
  std::vector<Particle> particles_;
  std::minstd_rand random_;
  mutable CPSmartPointer<CPManagedObject> material_;
  mutable bool materialTried_ = false;
};
