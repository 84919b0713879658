/*
 * Keeps particle effects and particle types by name, loads types and flame definitions from a text
 * file, sends spawn requests to effects, advances the active effects each frame and hands them to
 * the render list. The constructor registers the manager as the single instance and installs a
 * flame factory on CPGameObject that reaches CreateFlame through Instance. The destructor removes
 * both only if this manager is still the registered one. An effect becomes active on its first
 * spawn and stays in active_ until StopAll or AddEffect replaces it. Each effect is drawn through
 * a hidden holder object that Draw creates on first need and reuses.
 */
#include "Render/CPParticleEffectsManager.h"

#include "Render/CPBillboardEffect.h"
#include "Render/CPMaterial.h"
#include "Render/CPObjectDescription.h"
#include "Render/CPParticleSystem.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderVisual.h"
#include "core/CPFileReader.h"
#include "core/CPKernel.h"
#include "platform/gfx/PGfxDevice.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPStringUtils.h"
#include "core/CPTextReader.h"
#include "world/CPGameObject.h"

#include <cstdlib>

// Puts one effect's quads into the render list: a hidden holder object whose
// visual writes the effect's particles facing the camera.
class CPParticleDrawer : public CPRenderVisual {
public:
  explicit CPParticleDrawer(CPParticleEffect *effect) : effect_(effect) {}
  std::uint32_t GetMemorySize() const override { return sizeof(CPParticleDrawer); }
  std::string GetTypeName() const override { return "CPParticleDrawer"; }
  // Four vertices and six indices per particle, matching what WriteQuads fills.
  std::uint32_t GetVertexCount() const override { return effect_->GetParticleCount() * 4; }
  std::uint32_t GetIndexCount() const override { return effect_->GetParticleCount() * 6; }
  void FillBuffers(CPMeshVertex *vertices, std::uint16_t *indices, int base) override {
    effect_->WriteQuads(vertices, indices, base, right_, up_);
  }
  // Null when the effect has no material or it is not a CPMaterial.
  CPMaterial *GetRenderMaterial() const override { return dynamic_cast<CPMaterial *>(effect_->GetMaterial()); }
  // A drawer is never copied with its holder.
  CPVisual *Clone(CPGameObject *) const override { return nullptr; }
  // The camera axes are stored here and used later when FillBuffers writes the quads.
  void Aim(const CPVector3 &right, const CPVector3 &up) { right_ = right, up_ = up; }
  CPParticleEffect *Effect() const { return effect_; }

private:
  CPParticleEffect *effect_;
  CPVector3 right_{1, 0, 0}, up_{0, 0, 1};
};

CPParticleEffectsManager *CPParticleEffectsManager::instance_ = nullptr;

namespace {

CPVector3 Vector(const std::vector<std::string> &f) {
  CPVector3 v(0.0f);
  // Missing fields stay 0 and fields past the third are ignored: {"1", "2"} gives (1, 2, 0). Text
  // that is not a number gives 0.
  for (std::size_t i = 0; i < 3 && i < f.size(); ++i)
    v[static_cast<int>(i)] = std::strtof(f[i].c_str(), nullptr);
  return v;
}

} // namespace

CPParticleEffectsManager::CPParticleEffectsManager() {
  instance_ = this;
  priority = 200;
  // While no manager exists, the factory yields no flame visual.
  CPGameObject::SetFlameFactory([](int flameType, CPGameObject *owner) -> CPVisual * {
    CPParticleEffectsManager *manager = CPParticleEffectsManager::Instance();
    return manager ? manager->CreateFlame(flameType, owner) : nullptr;
  });
}

CPParticleEffectsManager::~CPParticleEffectsManager() {
  // A second manager constructed later has replaced the instance, so the factory is left in place.
  if (instance_ == this) {
    instance_ = nullptr;
    CPGameObject::SetFlameFactory(nullptr);
  }
}

bool CPParticleEffectsManager::LoadTypes(const std::string &path) {
  CPFileReader reader(path, false);
  if (reader.Load() != S_OK) {
    GetLog().Print(0, "Cannot read the particle types %s\n", reader.Path().c_str());
    return false;
  }
  CPTextReader text(reader.Data(), reader.Size());
  std::string line, key, value, section;
  CPParticleType *type = nullptr;
  while (text.ReadLine(line)) {
    if (!text.IsValueLine()) {
      // Section names are lower-cased; a repeated name continues the same type, since the map
      // returns the existing entry.
      section = Lowered(line);
      type = &types_[section];
      continue;
    }
    CPObjectDescription::KeyValue(line, key, value);
    std::vector<std::string> f = CPObjectDescription::SplitFields(value);
    // Flame lines may stand anywhere, even before the first type. "0.1, fire, smoke" gives
    // interval 0.1 and types {fire, smoke}. A single field leaves the list empty, and no field
    // keeps the 0.5 default.
    if (key == "flame") {
      Flame flame;
      if (!f.empty())
        flame.interval = std::strtof(f[0].c_str(), nullptr);
      flame.types.assign(f.size() > 1 ? f.begin() + 1 : f.end(), f.end());
      flames_.push_back(flame);
    } else if (!type) {
      GetLog().Print(0, "%s line %zu: \"%s\" stands before any type\n", reader.Path().c_str(), text.LineCount(),
                     line.c_str());
    } else if (key == "effect") {
      type->effect = value;
    } else if (key == "direction") {
      type->direction = Vector(f);
    } else if (key == "speed" && !f.empty()) {
      type->speed = std::strtof(f[0].c_str(), nullptr);
    } else if (key == "cone" && !f.empty()) {
      type->coneAngle = std::atoi(f[0].c_str());
    } else if (key == "spread") {
      type->spread = Vector(f);
    } else if (key == "flag" && !f.empty()) {
      type->flag = std::atoi(f[0].c_str()) != 0;
    } else if (key == "values") {
      std::uint32_t *slots[] = {&type->a, &type->b, &type->c1, &type->c2, &type->c3, &type->d};
      // Fields past the sixth are ignored; slots without a field keep their earlier value.
      for (std::size_t i = 0; i < 6 && i < f.size(); ++i)
        *slots[i] = static_cast<std::uint32_t>(std::strtoul(f[i].c_str(), nullptr, 10));
    } else {
      // A known key with no fields, such as "speed =", also lands here.
      GetLog().Print(0, "%s line %zu: unknown \"%s\"\n", reader.Path().c_str(), text.LineCount(), line.c_str());
    }
  }
  // Logged lines do not fail the load; only a missing file does.
  return true;
}

void CPParticleEffectsManager::AddType(const std::string &name, const CPParticleType &type) { types_[name] = type; }

const CPParticleType *CPParticleEffectsManager::FindType(const std::string &name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

void CPParticleEffectsManager::AddEffect(const std::string &name, CPParticleEffect *effect) {
  // Holders and active entries that point at the old effect are removed before reset deletes it,
  // so neither keeps a pointer to a freed effect. When the name is absent, operator[] adds an
  // empty entry first.
  for (auto it = holders_.begin(); it != holders_.end();)
    it = static_cast<CPParticleDrawer *>((*it)->GetVisual())->Effect() == effects_[name].get() ? holders_.erase(it)
                                                                                                : it + 1;
  for (auto it = active_.begin(); it != active_.end();)
    it = it->Get() == effects_[name].get() ? active_.erase(it) : it + 1;
  effects_[name].reset(effect);
  // Clearing the miss mark lets FindEffect return the new effect.
  missing_.erase(name);
}

CPParticleEffect *CPParticleEffectsManager::FindEffect(const std::string &name) {
  auto it = effects_.find(name);
  if (it != effects_.end() && it->second)
    return it->second.get();
  // A failed load is remembered in missing_, so later spawns do not retry the file. Only names
  // that pass IsPlainFileName are turned into file reads.
  if (name.empty() || missing_.count(name) || !IsPlainFileName(name))
    return nullptr;
  CPParticleEffect *effect = CPBillboardEffect::Load(name);
  if (!effect) {
    missing_[name] = true;
    return nullptr;
  }
  effects_[name].reset(effect);
  return effect;
}

void CPParticleEffectsManager::Spawn(const CPSpawnRequest &request) {
  CPSpawnRequest placed;
  placed.effect = request.effect;
  placed.position = request.position;
  placed.velocity = request.velocity;
  placed.a = request.a, placed.b = request.b, placed.c1 = request.c1, placed.c2 = request.c2;
  placed.c3 = request.c3, placed.d = request.d, placed.flag = request.flag;
  // A whole degree from 0 to 359, converted to radians with pi/180; each chained request draws its
  // own angle.
  placed.rotation = static_cast<float>(std::rand() % 360) * 0.017453292f;
  CPParticleEffect *effect = FindEffect(request.effect);
  // An effect that cannot be found ends the chain here, and no later request in it is spawned.
  if (!effect)
    return;
  bool active = false;
  for (const auto &e : active_)
    active = active || e.Get() == effect;
  // Each effect appears in active_ once, however often it is spawned.
  if (!active)
    active_.push_back(effect);
  effect->Spawn(placed);
  if (request.next)
    Spawn(*request.next);
}

void CPParticleEffectsManager::StopAll() {
  // Every loaded effect is cleared, active or not; holders stay for reuse.
  for (auto &[name, effect] : effects_)
    if (effect)
      effect->Clear();
  active_.clear();
}

CPParticleSystem *CPParticleEffectsManager::CreateFlame(int flameType, CPGameObject *owner) const {
  // Flame types are indices in file order of the "flame" lines; each call builds a new system.
  if (flameType < 0 || static_cast<std::size_t>(flameType) >= flames_.size())
    return nullptr;
  const Flame &flame = flames_[static_cast<std::size_t>(flameType)];
  auto *system = new CPParticleSystem(owner, flame.types);
  system->SetInterval(flame.interval);
  return system;
}

void CPParticleEffectsManager::Update() {
  CPKernel *kernel = CPKernel::Instance();
  // Without a kernel, effects are updated with zero time.
  const float dt = kernel ? kernel->GetFrameTime() : 0.0f;
  for (const auto &effect : active_)
    effect->Update(dt);
}

std::uint32_t CPParticleEffectsManager::LiveParticles() const {
  std::uint32_t n = 0;
  for (const auto &effect : active_)
    n += effect->GetParticleCount();
  return n;
}

void CPParticleEffectsManager::Draw(CPRenderList &list, const CPVector3 &cameraRight, const CPVector3 &cameraUp) {
  for (const auto &effect : active_) {
    // Effects with no live particles add nothing to the list this frame.
    if (effect->GetParticleCount() == 0)
      continue;
    CPParticleDrawer *drawer = nullptr;
    CPGameObject *holder = nullptr;
    // Linear search for the holder whose drawer draws this effect.
    for (const auto &h : holders_)
      if (auto *d = static_cast<CPParticleDrawer *>(h->GetVisual()); d->Effect() == effect.Get())
        drawer = d, holder = h.get();
    if (!holder) {
      holders_.push_back(std::make_unique<CPGameObject>("particles"));
      holder = holders_.back().get();
      holder->SetKind(CPGameObject::kSprite);
      drawer = new CPParticleDrawer(effect.Get());
      holder->SetVisual(drawer);
    }
    // The axes are updated every frame, so the quads follow the current camera.
    drawer->Aim(cameraRight, cameraUp);
    list.Add(holder);
  }
}
