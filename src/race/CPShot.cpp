/*
 * Reads shot types from a text description and runs the shots built from them. ReadShotTypes fills
 * CPShotType records. A CPShot is reused: Launch resets its flight state, and Update is then
 * called once per frame. Update returns false when the shot is finished and appends any racer hits
 * to the caller's list. Rockets ray-test racers, then the scene. Explosions damage once, within a
 * radius. Mines wait to arm, then trigger on the first racer in range. Impacts fire a further shot
 * type through CPShotPool. CPTracerShot overrides Update to move a beam that CPBeamVisual draws as
 * a quad facing the camera.
 */
#include "race/CPShot.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPMaterial.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPObjectDescription.h"
#include "Render/CPParticleEffectsManager.h"
#include "Sound/CNSound.h"
#include "Sound/CNSoundManager.h"
#include "core/CPLog.h"
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "world/CPRayQuery.h"

#include <cmath>
#include <cstdlib>

namespace {

// Text after the number is accepted, so "12abc" reads as 12. Text with no leading number, or a
// value that is infinite or NaN, is refused.
bool ParseFloat(const std::string &text, float &out) {
  char *end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v))
    return false;
  out = v;
  return true;
}

// The comparison is exact, so the caller lowers the text first.
bool ParseClass(const std::string &text, CPShotType::Class &out) {
  static const std::pair<const char *, CPShotType::Class> names[] = {{"tracer", CPShotType::kTracer},
                                                                     {"rocket", CPShotType::kRocket},
                                                                     {"explosion", CPShotType::kExplosion},
                                                                     {"mine", CPShotType::kMine}};
  for (auto &[name, value] : names)
    if (text == name) {
      out = value;
      return true;
    }
  return false;
}

// The rotation that turns the model's -y axis onto the direction.
CPQuaternion AlongDirection(const CPVector3 &d) {
  // A zero-length direction keeps the shot unrotated.
  if (glm::length(d) < 1e-6f)
    return cpm::QuaternionIdentity();
  const CPVector3 from(0.0f, -1.0f, 0.0f);
  // For a unit direction, the dot product with (0, -1, 0) is -d.y. So d = (1, 0, 0) gives acos(0),
  // a quarter turn.
  const float angle = std::acos(std::clamp(-d.y, -1.0f, 1.0f));
  CPVector3 axis = glm::cross(from, d);
  // The cross product vanishes when d lies along the y axis. Along +y, the angle is near pi, so
  // the shot turns a half turn about z. Along -y, no turn is needed.
  if (glm::length(axis) < 1e-6f)
    return angle > 1.0f ? cpm::QuaternionRotationAxis(CPVector3(0, 0, 1), angle) : cpm::QuaternionIdentity();
  return cpm::QuaternionRotationAxis(glm::normalize(axis), angle);
}

CPVector3 Unit(const CPVector3 &v) {
  const float length = glm::length(v);
  return length > 1e-6f ? v / length : CPVector3(0.0f);
}

} // namespace

// A line that is not a key-value line starts a new type, named in lower case. Key-value lines fill
// the latest type. Each bad line is logged with the reader's line count and skipped, and reading
// goes on. The result is false if any line was bad. New types are appended after whatever out
// already held.
bool ReadShotTypes(const void *data, std::size_t size, const std::string &path, std::vector<CPShotType> &out) {
  CPTextReader text(data, size);
  std::string line, key, value;
  CPShotType *type = nullptr;
  bool clean = true;
  auto complain = [&](const char *what) {
    GetLog().Print(0, "%s line %zu: %s \"%s\"\n", path.c_str(), text.LineCount(), what, line.c_str());
    clean = false;
  };
  while (text.ReadLine(line)) {
    if (!text.IsValueLine()) {
      out.emplace_back();
      // Taken again after every emplace_back, so growth of the vector never leaves the pointer
      // stale.
      type = &out.back();
      type->name = Lowered(line);
      continue;
    }
    if (!type) {
      complain("stands before any shot type:");
      continue;
    }
    CPObjectDescription::KeyValue(line, key, value);
    // "width" fills halfWidth. Every other numeric key fills the field of the same name.
    float *number = key == "damage"   ? &type->damage
                    : key == "speed"  ? &type->speed
                    : key == "width"  ? &type->halfWidth
                    : key == "range"  ? &type->range
                    : key == "gravity" ? &type->gravity
                    : key == "radius" ? &type->radius
                    : key == "life"   ? &type->life
                    : key == "arm"    ? &type->arm
                                      : nullptr;
    // "owner" is among the text fields it maps.
    std::string *word = key == "owner"       ? &type->owner
                        : key == "model"     ? &type->model
                        : key == "impact"    ? &type->impact
                        : key == "particles" ? &type->particles
                        : key == "texture"   ? &type->texture
                        : key == "effect"    ? &type->effect
                        : key == "sound"     ? &type->sound
                                             : nullptr;
    if (number) {
      if (!ParseFloat(value, *number))
        complain("wants a number:");
    } else if (word) {
      *word = value == "none" && word != &type->sound ? std::string() : value;
    } else if (key == "class") {
      if (!ParseClass(Lowered(value), type->shotClass))
        complain("has an unknown class:");
    } else if (key == "material") {
      // The value is read as a float and truncated to an int. The 1e6 bound keeps the conversion
      // inside int range.
      float m = 0.0f;
      if (ParseFloat(value, m) && std::fabs(m) < 1e6f)
        type->materialType = static_cast<int>(m);
      else
        complain("wants a number:");
    } else {
      complain("has an unknown key:");
    }
  }
  return clean;
}

// ---- the beam ---------------------------------------------------------------

CPMaterial *CPBeamVisual::GetRenderMaterial() const {
  return CPManagedObject::FromPointer<CPMaterial>(material_.Get());
}

void CPBeamVisual::SetRenderMaterial(CPMaterial *m) { material_ = m; }

// Only the material is copied. The corners and the shown flag start fresh.
CPVisual *CPBeamVisual::Clone(CPGameObject *) const {
  auto *copy = new CPBeamVisual;
  copy->material_ = material_;
  return copy;
}

// Writes 4 vertices and 6 indices: two triangles, 0-1-2 and 0-2-3, over the corners. base offsets
// the indices into a shared vertex buffer, so base 8 gives 8, 9, 10, 8, 10, 11.
void CPBeamVisual::FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) {
  static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    CPMeshVertex &v = vertices[i];
    v = CPMeshVertex{};
    v.x = corners[i].x, v.y = corners[i].y, v.z = corners[i].z;
    v.nz = 1.0f;
    v.diffuse = 0xFFFFFFFFu;
    v.u0 = uv[i][0], v.v0 = uv[i][1];
  }
  static const std::uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i)
    indices[i] = static_cast<std::uint16_t>(quad[i] + base);
}

// ---- CPShot -------------------------------------------------------------------

CPShot::CPShot(const CPShotType &type) : CPGameObject(type.name), type_(type) {
  // A pooled shot stays hidden and does not collide until it is launched.
  SetCollisionFlag(false);
  SetVisible(false);
}

CPShot::~CPShot() {
  // Only sounds the shot loaded itself are freed. Shared special sounds belong to the sound
  // manager.
  if (sound_ && ownSound_)
    if (CNSoundManager *sounds = CNSoundManager::Instance())
      sounds->FreeSound(sound_);
}

CPShot *CPShot::Clone() const {
  // CopyFrom copies the object state. The name is then set to the source's name.
  auto *copy = new CPShot(type_);
  copy->CopyFrom(this);
  copy->SetName(GetName());
  return copy;
}

// "fire.wav, 2d" gives the name fire.wav and not positioned. With no comma, or any other mode, the
// sound is positioned. A name of "none" becomes empty, which later means no sound.
void CPShot::ParseSound(const std::string &text, std::string &name, bool &positioned) {
  const std::size_t comma = text.find(',');
  name = text.substr(0, comma);
  Trim(name);
  std::string mode = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  Trim(mode);
  if (name == "none")
    name.clear();
  positioned = Lowered(mode) != "2d";
}

CPGameObject *CPShot::GetOwner() const { return CPManagedObject::IsLive(owner_.Get()) ? owner_.Get() : nullptr; }

// Walks up from the owner through its parents, so a shot fired from a part of a racer still finds
// that racer.
CPRacer *CPShot::GetOwnerRacer() const {
  for (CPGameObject *o = GetOwner(); o; o = o->GetParent())
    if (auto *racer = dynamic_cast<CPRacer *>(o))
      return racer;
  return nullptr;
}

// A negative damage takes the type's default. Age, distance flown and the burst flag are reset so
// a reused shot starts like a new one.
void CPShot::Launch(const CPVector3 &position, const CPVector3 &direction, float damage, CPGameObject *owner) {
  launch_ = position;
  direction_ = Unit(direction);
  damage_ = damage < 0.0f ? type_.damage : damage;
  owner_ = owner;
  age_ = 0.0f;
  flown_ = 0.0f;
  burst_ = false;
  velocity_ = direction_ * type_.speed;
  SetPosition(position);
  SetRotation(AlongDirection(direction_));
  UpdateTransform();
  SetVisible(true);
  PlaySound();
}

void CPShot::PlaySound() {
  // Made on the first launch: the sound device comes after the pool.
  if (!soundLoaded_) {
    soundLoaded_ = true;
    std::string name;
    ParseSound(type_.sound, name, positioned_);
    // A file name gives the shot a sound of its own; a bare name is one of
    // the special sounds, shared.
    if (CNSoundManager *sounds = CNSoundManager::Instance(); sounds && !name.empty()) {
      // A name with a dot is treated as a file name to load.
      ownSound_ = name.find('.') != std::string::npos;
      sound_ = ownSound_ ? sounds->LoadSound(name, positioned_ ? CNSound::k3D : CNSound::kPlain, true)
                         : sounds->GetSpecialSound(name);
    }
  }
  if (!sound_ || !sound_->IsCreated())
    return;
  if (positioned_)
    if (CNSoundManager *sounds = CNSoundManager::Instance()) {
      const CPVector3 &p = GetPosition();
      sounds->SetSoundPosition(sound_, PAudioVector{p.x, p.y, p.z}, PAudioVector{});
    }
  sound_->SetVolume(CNSound::GetEffectsVolume());
  // Stopping and rewinding first makes a relaunch restart the sound from the beginning.
  sound_->Stop();
  sound_->Rewind();
  sound_->Play(0, 0);
}

// The impact is another shot type, fired at the point with its default damage (-1) and the same
// owner.
void CPShot::Impact(const CPVector3 &point, const CPVector3 &normal) const {
  if (type_.impact.empty())
    return;
  if (CPShotPool *pool = CPShotPool::Instance())
    pool->Fire(type_.impact, point, normal, -1.0f, GetOwner());
}

// Returns whether the shot should stay active.
bool CPShot::Update(float dt, std::vector<Hit> &hits) {
  age_ += dt;
  CPLevel *level = CPLevel::Instance();
  switch (type_.shotClass) {
  // A plain CPShot of tracer class ends at once. Tracer movement lives in CPTracerShot.
  case CPShotType::kTracer:
    return false;
  case CPShotType::kRocket: {
    // Gravity pulls the velocity down along z each update, which bends the rocket's path.
    velocity_.z -= type_.gravity * dt;
    const float step = glm::length(velocity_) * dt;
    if (step <= 0.0f)
      return false;
    const CPVector3 dir = Unit(velocity_);
    const CPVector3 from = GetPosition();
    flown_ += step;
    // Racers are tested before the scene, with the owner's racer excluded. A racer hit records the
    // first racer among the hit object and its parents.
    CPRayQuery racers(from, dir, step, GetOwnerRacer());
    if (level && level->RayTestRacers(racers)) {
      const CPVector3 at = from + dir * racers.length;
      for (CPGameObject *o = racers.GetHit(); o; o = o->GetParent())
        if (auto *racer = dynamic_cast<CPRacer *>(o)) {
          hits.push_back({racer, damage_, at, dir});
          break;
        }
      Impact(at, -dir);
      return false;
    }
    CPRayQuery scene(from, dir, step, GetOwnerRacer());
    // Hitting the scene, or dropping below z = -50, ends the rocket with an impact.
    if ((level && level->RayTest(scene)) || from.z + dir.z * step < -50.0f) {
      Impact(from + dir * scene.length, CPVector3(scene.plane));
      return false;
    }
    SetPosition(from + dir * step);
    SetRotation(AlongDirection(dir));
    UpdateTransform();
    // flown_ adds up the path length, so range is measured along the curve. The check comes after
    // the move.
    if (flown_ > type_.range) {
      Impact(GetPosition(), -dir);
      return false;
    }
    return true;
  }
  case CPShotType::kExplosion:
    // The particles and the damage happen only on the first update. Later updates only age the
    // explosion until its life runs out.
    if (!burst_) {
      burst_ = true;
      if (!type_.particles.empty())
        if (CPParticleEffectsManager *particles = CPParticleEffectsManager::Instance()) {
          CPSpawnRequest request;
          request.effect = type_.particles;
          request.position = GetPosition();
          request.velocity = direction_ * type_.speed;
          particles->Spawn(request);
        }
      if (level && type_.radius > 0.0f && damage_ > 0.0f) {
        std::vector<CPRacer *> racers(level->Racers().begin(), level->Racers().end());
        // The player is added to the racers. Racers that are not live, and the owner's racer, are
        // skipped.
        racers.push_back(level->GetPlayer());
        for (CPRacer *racer : racers) {
          if (!CPManagedObject::IsLive(racer) || racer == GetOwnerRacer())
            continue;
          const CPVector3 d = racer->GetPosition() - GetPosition();
          const float distance = glm::length(d);
          if (distance >= type_.radius)
            continue;
          // Full damage at the centre, none at the edge.
          hits.push_back({racer, damage_ * (1.0f - distance / type_.radius), racer->GetPosition(), Unit(d)});
        }
      }
    }
    return age_ < type_.life;
  case CPShotType::kMine: {
    // A life of 0 or less means the mine never expires on its own.
    if (type_.life > 0.0f && age_ >= type_.life)
      return false;
    // Until age reaches arm, the mine waits harmlessly.
    if (age_ < type_.arm || !level)
      return true;
    std::vector<CPRacer *> racers(level->Racers().begin(), level->Racers().end());
    racers.push_back(level->GetPlayer());
    for (CPRacer *racer : racers) {
      if (!CPManagedObject::IsLive(racer) || racer->IsDestroyed())
        continue;
      if (glm::length(racer->GetPosition() - GetPosition()) < type_.radius) {
        // The first racer in range takes the full damage. The mine then ends, so it triggers only
        // once.
        hits.push_back({racer, damage_, GetPosition(), CPVector3(0, 0, 1)});
        Impact(GetPosition(), CPVector3(0, 0, 1));
        return false;
      }
    }
    return true;
  }
  }
  return false;
}

// ---- CPTracerShot ------------------------------------------------------------

CPTracerShot::CPTracerShot(const CPShotType &type) : CPShot(type) {
  auto *beam = new CPBeamVisual;
  if (CPMaterialManager *materials = CPMaterialManager::Instance())
    beam->SetMaterial(materials->GetMaterial(type.materialType, type.effect, {type.texture}));
  SetVisual(beam);
}

CPShot *CPTracerShot::Clone() const {
  auto *copy = new CPTracerShot(type_);
  copy->SetName(GetName());
  return copy;
}

CPBeamVisual *CPTracerShot::GetBeam() const { return dynamic_cast<CPBeamVisual *>(GetVisual()); }

// Returns 0 past range, 2 on a racer hit, and 1 after a normal move. flown_ grows before the range
// test, so the step that crosses the range does not move.
int CPTracerShot::Step(float dt, Hit &hit) {
  const float step = dt * type_.speed;
  flown_ += step;
  if (flown_ > type_.range)
    return 0;
  const CPVector3 from = GetPosition();
  if (CPLevel *level = CPLevel::Instance()) {
    CPRayQuery query(from, direction_, step, GetOwnerRacer());
    if (level->RayTestRacers(query)) {
      const CPVector3 normal(query.plane);
      // The impact is placed at the start of the step, not at the hit point.
      Impact(from, normal);
      for (CPGameObject *o = query.GetHit(); o; o = o->GetParent())
        if (auto *racer = dynamic_cast<CPRacer *>(o)) {
          hit = {racer, damage_, from, direction_};
          break;
        }
      return 2;
    }
  }
  const CPVector3 to = from + direction_ * step;
  SetPosition(to);
  UpdateTransform();
  if (CPBeamVisual *beam = GetBeam()) {
    // Without a current camera, the view point is taken as one unit above the launch point.
    CPVector3 eye = launch_ + CPVector3(0, 0, 1);
    if (CPPerspectiveCamera *camera = CPPerspectiveCamera::GetCurrent())
      eye = camera->GetEye();
    // The side vector is perpendicular to both the beam and the line to the eye, with a length of
    // halfWidth. This makes the quad from the launch point to the tip face the viewer.
    const CPVector3 side = Unit(glm::cross(Unit(to - launch_), eye - launch_)) * type_.halfWidth;
    beam->corners[0] = launch_ - side;
    beam->corners[1] = launch_ + side;
    beam->corners[2] = to + side;
    beam->corners[3] = to - side;
    beam->shown = true;
  }
  return 1;
}

bool CPTracerShot::Update(float dt, std::vector<Hit> &hits) {
  age_ += dt;
  Hit hit;
  const int status = Step(dt, hit);
  if (hit.racer)
    hits.push_back(hit);
  // Any status other than a normal move hides the beam, because the shot is ending.
  if (status != 1)
    if (CPBeamVisual *beam = GetBeam())
      beam->shown = false;
  return status == 1;
}
