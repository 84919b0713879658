/*
 * Holds an effect file's parameters and techniques and applies a chosen technique's passes to the
 * device. Each parameter's value is either shared through a pool entry with the same name, type
 * and element count, or owned by the effect. Texture parameters get consecutive texture units in
 * file order. Calls go Begin, then BeginPass and EndPass for each pass, with CommitChanges after
 * texture changes inside a pass, then End. Begin can record the device states the passes touch so
 * that End writes them back. Static sets of live effects and pools let ForgetTexture clear every
 * reference to a texture that goes away.
 */
#include "platform/gfx/PGfxEffect.h"

#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxDeviceLink.h"
#include "platform/gfx/PGfxEffectFile.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace {

// Shared by all effects. Each successful write stamps its value with a number higher than any
// given before.
std::uint64_t gSerial = 0;

// Effects and pools alive, so a texture that goes can be dropped from them.
std::unordered_set<PGfxEffect *> &LiveEffects() {
  // Function-local statics, so each set exists before its first use.
  static std::unordered_set<PGfxEffect *> effects;
  return effects;
}
std::unordered_set<PGfxEffectPool *> &LivePools() {
  static std::unordered_set<PGfxEffectPool *> pools;
  return pools;
}

// Floats needed for one value, e.g. a Vec3 with 4 elements needs 12. Textures need none, and other
// types need one float per element.
std::uint32_t FloatCount(const PGfxParameterDesc &desc) {
  switch (desc.type) {
  case PGfxParameterType::Vec2:
    return 2 * desc.elements;
  case PGfxParameterType::Vec3:
    return 3 * desc.elements;
  case PGfxParameterType::Vec4:
    return 4 * desc.elements;
  case PGfxParameterType::Mat4:
    return 16 * desc.elements;
  case PGfxParameterType::Texture2D:
  case PGfxParameterType::TextureCube:
    return 0;
  default:
    return desc.elements;
  }
}

bool IsTexture(const PGfxParameterDesc &desc) {
  return desc.type == PGfxParameterType::Texture2D || desc.type == PGfxParameterType::TextureCube;
}

} // namespace

struct PGfxEffectPool::Entry {
  PGfxParameterDesc desc;
  PGfxParameterValue value;
};

PGfxEffectPool::PGfxEffectPool() { LivePools().insert(this); }

PGfxEffectPool::~PGfxEffectPool() { LivePools().erase(this); }

// The first match by name wins. If its type or element count differs, the result is null and the
// effect keeps a value of its own. A new entry starts zeroed. Entries live behind unique_ptr, so
// pointers already handed out stay valid as entries_ grows.
PGfxParameterValue *PGfxEffectPool::Share(const PGfxParameterDesc &desc) {
  for (auto &e : entries_)
    if (e->desc.name == desc.name)
      return e->desc.type == desc.type && e->desc.elements == desc.elements ? &e->value : nullptr;
  auto entry = std::make_unique<Entry>();
  entry->desc = desc;
  entry->value.floats.assign(FloatCount(desc), 0.0f);
  entries_.push_back(std::move(entry));
  return &entries_.back()->value;
}

void PGfxEffectPool::ForgetTexture(const PGfxTexture *texture) {
  for (auto &e : entries_)
    if (e->value.texture == texture)
      e->value.texture = nullptr;
}

struct PGfxEffect::SavedStates {
  std::vector<std::pair<PGfxRenderState, std::uint32_t>> render;
  std::vector<std::tuple<std::uint32_t, PGfxSamplerState, std::uint32_t>> sampler;
  std::vector<std::pair<std::uint32_t, const PGfxTexture *>> textures;
};

PGfxEffect::PGfxEffect(std::shared_ptr<PGfxDeviceLink> link, std::string name,
                       std::shared_ptr<const PGfxEffectFile> file, PGfxEffectPool *pool)
    : link_(std::move(link)), name_(std::move(name)), file_(std::move(file)) {
  // Only textures take a unit. For float, texture A, float, texture B, A gets unit 0 and B gets
  // unit 1.
  std::int32_t unit = 0;
  for (const PGfxParameterDesc &desc : file_->parameters) {
    Parameter p;
    p.desc = desc;
    p.value = pool ? pool->Share(desc) : nullptr;
    if (!p.value) {
      ownValues_.push_back(std::make_unique<PGfxParameterValue>());
      ownValues_.back()->floats.assign(FloatCount(desc), 0.0f);
      p.value = ownValues_.back().get();
    }
    if (IsTexture(desc))
      p.textureUnit = unit++;
    params_.push_back(std::move(p));
  }
  // The first technique in the file is the default; with none, Begin refuses.
  technique_ = file_->techniques.empty() ? nullptr : &file_->techniques[0];
  LiveEffects().insert(this);
}

PGfxEffect::~PGfxEffect() {
  LiveEffects().erase(this);
  // Lets the device drop this effect if it is the bound pass.
  if (PGfxDevice *device = Device())
    device->Forget(this);
}

// Clears the texture from every live effect and pool. This includes bindings saved by Begin, so
// End does not rebind it.
void PGfxEffect::ForgetTexture(const PGfxTexture *texture) {
  for (PGfxEffect *effect : LiveEffects()) {
    for (Parameter &p : effect->params_)
      if (p.value->texture == texture)
        p.value->texture = nullptr;
    if (effect->saved_)
      for (auto &saved : effect->saved_->textures)
        if (saved.second == texture)
          saved.second = nullptr;
  }
  for (PGfxEffectPool *pool : LivePools())
    pool->ForgetTexture(texture);
}

PGfxDevice *PGfxEffect::Device() const { return link_ ? link_->device : nullptr; }

PGfxHandle PGfxEffect::GetParameterByName(const std::string &name) const {
  for (const Parameter &p : params_)
    if (p.desc.name == name)
      return &p;
  return nullptr;
}

PGfxHandle PGfxEffect::GetParameter(std::uint32_t index) const {
  return index < params_.size() ? &params_[index] : nullptr;
}

const PGfxEffect::Parameter *PGfxEffect::Find(PGfxHandle parameter) const {
  if (!parameter || params_.empty())
    return nullptr;
  const auto *p = static_cast<const Parameter *>(parameter);
  const Parameter *first = params_.data(), *last = first + params_.size();
  // A handle is accepted only if it points inside this effect's own params_. std::less<> orders
  // unrelated pointers, so a handle from another effect yields null.
  return std::less<>()(p, first) || !std::less<>()(p, last) ? nullptr : p;
}

PGfxEffect::Parameter *PGfxEffect::Find(PGfxHandle parameter) {
  return const_cast<Parameter *>(static_cast<const PGfxEffect *>(this)->Find(parameter));
}

const PGfxParameterDesc *PGfxEffect::GetParameterDesc(PGfxHandle parameter) const {
  const Parameter *p = Find(parameter);
  return p ? &p->desc : nullptr;
}

HRESULT PGfxEffect::Write(PGfxHandle parameter, const float *values, std::uint32_t count) {
  Parameter *p = Find(parameter);
  if (!p || IsTexture(p->desc) || !values)
    return D3DERR_INVALIDCALL;
  std::vector<float> &floats = p->value->floats;
  // Copies min(count, size) floats. A short write leaves the rest unchanged and extra values are
  // ignored; SetVector on a Vec3 stores x, y and z.
  std::copy_n(values, std::min<std::size_t>(count, floats.size()), floats.begin());
  p->value->serial = ++gSerial;
  return S_OK;
}

HRESULT PGfxEffect::SetFloat(PGfxHandle parameter, float value) { return Write(parameter, &value, 1); }

// Ints and bools are stored as floats, like every other non-texture value.
HRESULT PGfxEffect::SetInt(PGfxHandle parameter, int value) {
  const float f = static_cast<float>(value);
  return Write(parameter, &f, 1);
}

HRESULT PGfxEffect::SetBool(PGfxHandle parameter, bool value) {
  const float f = value ? 1.0f : 0.0f;
  return Write(parameter, &f, 1);
}

HRESULT PGfxEffect::SetVector(PGfxHandle parameter, const PGfxVector4 &value) {
  const float v[4] = {value.x, value.y, value.z, value.w};
  return Write(parameter, v, 4);
}

HRESULT PGfxEffect::SetMatrix(PGfxHandle parameter, const PGfxMatrix &value) {
  return Write(parameter, &value.m[0][0], 16);
}

HRESULT PGfxEffect::SetFloatArray(PGfxHandle parameter, const float *values, std::uint32_t count) {
  return Write(parameter, values, count);
}

HRESULT PGfxEffect::SetTexture(PGfxHandle parameter, const PGfxTexture *texture) {
  Parameter *p = Find(parameter);
  if (!p || !IsTexture(p->desc))
    return D3DERR_INVALIDCALL;
  // A cube texture fits only a TextureCube parameter and a 2D texture only a Texture2D one; null
  // is allowed and clears the binding.
  if (texture && texture->IsCube() != (p->desc.type == PGfxParameterType::TextureCube))
    return D3DERR_INVALIDCALL;
  p->value->texture = texture;
  p->value->serial = ++gSerial;
  return S_OK;
}

HRESULT PGfxEffect::GetFloatArray(PGfxHandle parameter, float *values, std::uint32_t count) const {
  const Parameter *p = Find(parameter);
  if (!p || IsTexture(p->desc) || !values)
    return D3DERR_INVALIDCALL;
  std::copy_n(p->value->floats.begin(), std::min<std::size_t>(count, p->value->floats.size()), values);
  return S_OK;
}

const PGfxTexture *PGfxEffect::GetTexture(PGfxHandle parameter) const {
  const Parameter *p = Find(parameter);
  return p ? p->value->texture : nullptr;
}

const PGfxParameterValue *PGfxEffect::GetValue(PGfxHandle parameter) const {
  const Parameter *p = Find(parameter);
  return p ? p->value : nullptr;
}

std::uint32_t PGfxEffect::TechniqueCount() const { return static_cast<std::uint32_t>(file_->techniques.size()); }

PGfxHandle PGfxEffect::GetTechnique(std::uint32_t index) const {
  return index < file_->techniques.size() ? &file_->techniques[index] : nullptr;
}

PGfxHandle PGfxEffect::GetTechniqueByName(const std::string &name) const {
  for (const PGfxEffectTechnique &t : file_->techniques)
    if (t.name == name)
      return &t;
  return nullptr;
}

// Matches by pointer identity. An unknown handle gives the empty string, which SetTechnique treats
// as invalid.
std::string PGfxEffect::GetTechniqueName(PGfxHandle technique) const {
  for (const PGfxEffectTechnique &t : file_->techniques)
    if (&t == technique)
      return t.name;
  return {};
}

const std::string &PGfxEffect::TechniqueName() const {
  static const std::string none;
  return technique_ ? static_cast<const PGfxEffectTechnique *>(technique_)->name : none;
}

// A null previous gives the first technique, an unknown one gives null, and otherwise the next one
// in file order comes back.
PGfxHandle PGfxEffect::FindNextValidTechnique(PGfxHandle previous) const {
  const auto &all = file_->techniques;
  std::size_t next = 0;
  if (previous) {
    while (next < all.size() && &all[next] != previous)
      ++next;
    if (next == all.size())
      return nullptr;
    ++next;
  }
  return next < all.size() ? &all[next] : nullptr;
}

HRESULT PGfxEffect::SetTechnique(PGfxHandle technique) {
  // The technique cannot change between Begin and End.
  if (begun_ || GetTechniqueName(technique).empty())
    return D3DERR_INVALIDCALL;
  technique_ = technique;
  return S_OK;
}

const PGfxEffectPass *PGfxEffect::ActivePass() const {
  if (activePass_ < 0 || !technique_)
    return nullptr;
  return &static_cast<const PGfxEffectTechnique *>(technique_)->passes[activePass_];
}

HRESULT PGfxEffect::Begin(std::uint32_t *passes, std::uint32_t flags) {
  PGfxDevice *device = Device();
  if (begun_ || lost_ || !technique_ || !device)
    return D3DERR_INVALIDCALL;
  const auto &technique = *static_cast<const PGfxEffectTechnique *>(technique_);
  saveState_ = !(flags & kPGfxEffectDontSaveState);
  saved_ = std::make_unique<SavedStates>();
  if (saveState_) {
    const PGfxDeviceState &s = device->State();
    // Sets remove duplicates across passes, so each touched state is saved once with its value
    // from before Begin.
    std::set<int> render;
    std::set<std::pair<std::uint32_t, int>> sampler;
    for (const PGfxEffectPass &pass : technique.passes) {
      for (const PGfxEffectStateSetting &st : pass.states)
        render.insert(static_cast<int>(st.state));
      for (const PGfxEffectSamplerSetting &st : pass.samplers)
        for (const Parameter &p : params_)
          if (p.desc.name == st.texture)
            sampler.insert({static_cast<std::uint32_t>(p.textureUnit), static_cast<int>(st.state)});
    }
    for (int r : render)
      saved_->render.push_back({static_cast<PGfxRenderState>(r), s.render[r]});
    for (auto [unit, st] : sampler)
      saved_->sampler.push_back({unit, static_cast<PGfxSamplerState>(st), s.sampler[unit][st]});
    // Every texture unit's current binding is saved, because CommitChanges rebinds all of them.
    for (const Parameter &p : params_)
      if (p.textureUnit >= 0)
        saved_->textures.push_back({static_cast<std::uint32_t>(p.textureUnit), s.texture[p.textureUnit]});
  }
  begun_ = true;
  if (passes)
    *passes = static_cast<std::uint32_t>(technique.passes.size());
  return S_OK;
}

void PGfxEffect::ApplyPassStates() {
  PGfxDevice *device = Device();
  const PGfxEffectPass *pass = ActivePass();
  if (!device || !pass)
    return;
  // An invalid value from the file is refused by the device and leaves that state as it was.
  for (const PGfxEffectStateSetting &st : pass->states)
    device->SetRenderState(st.state, st.value);
  for (const PGfxEffectSamplerSetting &st : pass->samplers)
    for (const Parameter &p : params_)
      if (p.desc.name == st.texture)
        device->SetSamplerState(static_cast<std::uint32_t>(p.textureUnit), st.state, st.value);
}

HRESULT PGfxEffect::BeginPass(std::uint32_t pass) {
  PGfxDevice *device = Device();
  // Only one pass may be open at a time.
  if (!begun_ || activePass_ >= 0 || !device || lost_)
    return D3DERR_INVALIDCALL;
  const auto &technique = *static_cast<const PGfxEffectTechnique *>(technique_);
  if (pass >= technique.passes.size())
    return D3DERR_INVALIDCALL;
  activePass_ = static_cast<std::int32_t>(pass);
  // Pass states come first, then texture bindings, then the device binds this effect for the draws
  // that follow.
  ApplyPassStates();
  CommitChanges();
  device->BindEffectPass(this);
  return S_OK;
}

HRESULT PGfxEffect::CommitChanges() {
  PGfxDevice *device = Device();
  if (activePass_ < 0 || !device)
    return D3DERR_INVALIDCALL;
  // Binds every texture parameter, null ones included, so a cleared parameter also clears its
  // unit.
  for (const Parameter &p : params_)
    if (p.textureUnit >= 0)
      device->SetTexture(static_cast<std::uint32_t>(p.textureUnit), p.value->texture);
  return S_OK;
}

HRESULT PGfxEffect::EndPass() {
  if (activePass_ < 0)
    return D3DERR_INVALIDCALL;
  activePass_ = -1;
  // Unbinds only if the device still has this effect bound, leaving another effect's binding
  // alone.
  if (PGfxDevice *device = Device(); device && device->BoundEffect() == this)
    device->BindEffectPass(nullptr);
  return S_OK;
}

HRESULT PGfxEffect::End() {
  if (!begun_)
    return D3DERR_INVALIDCALL;
  // An open pass is closed first.
  if (activePass_ >= 0)
    EndPass();
  begun_ = false;
  PGfxDevice *device = Device();
  // Writes back render states, then sampler states, then texture bindings.
  if (device && saveState_ && saved_) {
    for (auto [state, value] : saved_->render)
      device->SetRenderState(state, value);
    for (auto [unit, state, value] : saved_->sampler)
      device->SetSamplerState(unit, state, value);
    for (auto [unit, texture] : saved_->textures)
      device->SetTexture(unit, texture);
  }
  saved_.reset();
  return S_OK;
}

// End restores the saved device states. lost_ then blocks Begin and BeginPass until OnResetDevice.
void PGfxEffect::OnLostDevice() {
  if (begun_)
    End();
  lost_ = true;
}

void PGfxEffect::OnResetDevice() { lost_ = false; }
