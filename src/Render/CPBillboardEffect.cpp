/*
 * Loads a particle look from a key = value text file, simulates the particles on the CPU and
 * writes them out as camera-facing quads with a lazily fetched material. Load reads the file and
 * passes its text to ParseLook. Spawn adds particles for a request, Update ages, moves and removes
 * them, and WriteQuads turns the live ones into four vertices and six indices each. Every step
 * reads the same Look, and WriteQuads relies on Update having removed particles whose age has
 * reached their life.
 */
#include "Render/CPBillboardEffect.h"

#include "Render/CPBillboard.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPObjectDescription.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Each field goes through strtof, and text that is not a number gives 0 rather than being skipped,
// so there are always as many floats as fields.
std::vector<float> Floats(const std::vector<std::string> &fields) {
  std::vector<float> out;
  for (const std::string &field : fields)
    out.push_back(std::strtof(field.c_str(), nullptr));
  return out;
}

// Blends each of the four 8-bit channels separately and rounds to nearest. For a channel going
// from 0xFF to 0x00 at t = 0.5, 255 − 127.5 + 0.5 gives 128, which is 0x80.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>(x + (y - x) * t + 0.5f) << shift;
  }
  return out;
}

} // namespace

// Seeding from the name's hash gives effects with the same name the same random sequence.
CPBillboardEffect::CPBillboardEffect(const std::string &name, const Look &look)
    : name_(name), look_(look), random_(static_cast<std::uint32_t>(std::hash<std::string>()(name))) {}

void CPBillboardEffect::ParseLook(const void *data, std::size_t size, const std::string &path, Look &look) {
  CPTextReader reader(data, size);
  std::string line, key, value;
  while (reader.ReadLine(line)) {
    if (!reader.IsValueLine())
      continue;
    CPObjectDescription::KeyValue(line, key, value);
    const CPObjectDescription::Fields fields = CPObjectDescription::SplitFields(value);
    std::vector<float> f = Floats(fields);
    // One number sets both ends and a second number sets the upper one: "life = 2" gives 2 to 2,
    // and "life = 0.6, 1.2" gives 0.6 to 1.2.
    auto pair = [&](float &lo, float &hi) {
      if (!f.empty())
        lo = hi = f[0];
      if (f.size() > 1)
        hi = f[1];
    };
    if (key == "texture")
      look.texture = value;
    else if (key == "effect")
      look.effect = value;
    else if (key == "count" && !f.empty())
      look.count = std::clamp(static_cast<int>(f[0]), 0, 10000);
    else if (key == "life")
      pair(look.lifeMin, look.lifeMax);
    else if (key == "size")
      pair(look.sizeStart, look.sizeEnd);
    else if (key == "color" && !fields.empty()) {
      // Colours are read as hexadecimal from the raw fields, not from the parsed floats.
      look.colorStart = look.colorEnd = static_cast<std::uint32_t>(std::strtoul(fields[0].c_str(), nullptr, 16));
      if (fields.size() > 1)
        look.colorEnd = static_cast<std::uint32_t>(std::strtoul(fields[1].c_str(), nullptr, 16));
    } else if (key == "gravity" && f.size() == 3)
      look.gravity = CPVector3(f[0], f[1], f[2]);
    else if (key == "drag" && !f.empty())
      look.drag = f[0];
    else if (key == "inherit" && !f.empty())
      look.inherit = f[0];
    else if (key == "jitter" && !f.empty())
      look.jitter = f[0];
    else if (key == "spin" && !f.empty())
      look.spin = f[0];
    else if (key == "max" && !f.empty())
      look.max = std::clamp(static_cast<int>(f[0]), 0, 100000);
    else {
      // Reached both for unknown keys and for known keys whose value is missing or, for gravity,
      // is not exactly three numbers.
      GetLog().Print(0, "%s line %zu: unknown or incomplete \"%s\"\n", path.c_str(), reader.LineCount(), line.c_str());
    }
  }
  // A life of nothing would make particles that are gone before they show.
  look.lifeMin = std::max(look.lifeMin, 0.01f);
  // Keeps the range ordered and life above zero, which WriteQuads needs when it divides age by
  // life.
  look.lifeMax = std::max(look.lifeMax, look.lifeMin);
}

CPBillboardEffect *CPBillboardEffect::Load(const std::string &name) {
  CPFileReader reader("Data\\Effects\\" + name + ".par", false);
  if (reader.Load() != S_OK) {
    GetLog().Print(0, "Cannot read the particle effect %s\n", reader.Path().c_str());
    return nullptr;
  }
  Look look;
  ParseLook(reader.Data(), reader.Size(), reader.Path(), look);
  return new CPBillboardEffect(name, look);
}

float CPBillboardEffect::Random(float lo, float hi) {
  // Maps the generator's output linearly onto lo to hi, with both ends included.
  return lo + (hi - lo) * static_cast<float>(random_() - random_.min()) / static_cast<float>(random_.max() - random_.min());
}

void CPBillboardEffect::Spawn(const CPSpawnRequest &request) {
  // Stops at count or when the live total reaches max. With count 8, max 500 and 496 alive, only
  // four are added.
  for (int i = 0; i < look_.count && static_cast<int>(particles_.size()) < look_.max; ++i) {
    Particle p;
    p.position = request.position;
    CPVector3 kick(Random(-1, 1), Random(-1, 1), Random(-1, 1));
    // The kick is a random point in the cube from −1 to 1 on each axis, scaled by jitter.
    p.velocity = request.velocity * look_.inherit + kick * look_.jitter;
    p.age = 0;
    p.life = Random(look_.lifeMin, look_.lifeMax);
    p.rotation = request.rotation + Random(0, 6.2831853f);
    p.spin = Random(-look_.spin, look_.spin);
    particles_.push_back(p);
  }
}

void CPBillboardEffect::Update(float dt) {
  // This is the fraction of velocity kept in this step, and it is never negative. Drag 0.8 with dt
  // 0.1 keeps 0.92, and a step where drag·dt exceeds 1 stops the particles.
  const float keep = std::max(0.0f, 1.0f - look_.drag * dt);
  std::size_t out = 0;
  // Compacts in place and keeps order: live particles move down to out, expired ones are skipped,
  // and the tail is cut after the loop.
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.life)
      continue;
    // Gravity is added before drag, so drag also damps this step's acceleration.
    p.velocity = (p.velocity + look_.gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    particles_[out++] = p;
  }
  particles_.resize(out);
}

// Writes four vertices and six indices per live particle at the given pointers, and index values
// start at base.
void CPBillboardEffect::WriteQuads(CPMeshVertex *vertices, std::uint16_t *indices, int base, const CPVector3 &right,
                                   const CPVector3 &up) const {
  const CPVector3 normal = glm::cross(up, right);
  for (std::size_t i = 0; i < particles_.size(); ++i) {
    const Particle &p = particles_[i];
    // t runs from 0 at birth towards 1 at death and drives both size and colour.
    const float t = p.age / p.life;
    // This is half the edge: size 0.3 to 1.0 at t = 0.5 gives an edge of 0.65, so half is 0.325.
    const float half = 0.5f * (look_.sizeStart + (look_.sizeEnd - look_.sizeStart) * t);
    const float c = std::cos(p.rotation) * half, s = std::sin(p.rotation) * half;
    // The two half-axes are right and up turned by the particle's rotation within the camera
    // plane, so the quad spins without leaving that plane.
    WriteBillboard(vertices + i * 4, indices + i * 6, base + static_cast<int>(i) * 4, p.position, right * c + up * s,
                   up * c - right * s, normal, Lerp(look_.colorStart, look_.colorEnd, t));
  }
}

CPManagedObject *CPBillboardEffect::GetMaterial() const {
  // The material is asked for once, because materialTried_ stops a failed lookup from being
  // repeated on every draw.
  if (!materialTried_) {
    materialTried_ = true;
    if (CPMaterialManager *materials = CPMaterialManager::Instance())
      material_ = materials->GetMaterial(20, look_.effect, {look_.texture});
  }
  return material_.Get();
}
