/*
 * Compiles one effect file into a device effect and caches the handles the renderer sets on it.
 * Load parses the name, reads the file or falls back to simple.fx, and compiles through Create. It
 * then looks up the technique and the time, shared, fog and texture handles. The destructor tells
 * the effect manager to forget the effect.
 */
#include "Render/CPEffect.h"

#include "Render/CPEffectManager.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPTokenizer.h"
#include "platform/gfx/PGfxDevice.h"

#include <cstdio>

CPEffect::CPEffect() = default;

CPEffect::~CPEffect() {
  // Runs before the members are destroyed, so the manager can still compare this effect's compiled
  // object with its shared one.
  if (CPEffectManager *manager = CPEffectManager::Instance())
    manager->Forget(this);
}

void CPEffect::OnLostDevice() {
  if (effect_)
    effect_->OnLostDevice();
}

void CPEffect::OnResetDevice() {
  if (effect_)
    effect_->OnResetDevice();
}

bool CPEffect::Create(const std::string &path, const void *bytes, std::size_t size, bool shared) {
  PRender *render = PRender::Instance();
  PGfxDevice *device = render ? render->GetDevice() : nullptr;
  CPEffectManager *manager = CPEffectManager::Instance();
  if (!device) {
    GetLog().Print(0, "Effect \"%s\": no device to compile it on\n", name_.c_str());
    return false;
  }
  std::string errors;
  // The pool is passed only for shared effects, and only when a manager exists.
  HRESULT hr = device->CreateEffect(path, bytes, size, shared && manager ? manager->GetPool() : nullptr, &effect_,
                                    &errors);
  if (FAILED(hr)) {
    DXERROR(hr);
    GetLog().Print(0, "Effect \"%s\" (%s) does not compile:\n%s\n", name_.c_str(), path.c_str(), errors.c_str());
    effect_.reset();
    return false;
  }
  return true;
}

bool CPEffect::Load(const std::string &name) {
  name_ = name;
  CPTokenizer tokens(name, ",", false);
  std::string file, option;
  tokens.NextToken(file);
  bool shared = false;
  while (tokens.NextToken(option))
    if (option == "shared")
      shared = true;

  const std::string path = "Data\\Effects\\" + file;
  CPFileReader reader(path, false);
  if (SUCCEEDED(reader.Load())) {
    if (!Create(path, reader.Data(), reader.Size(), shared))
      return false;
  } else {
    // A missing file falls back to simple.fx, which is never pooled. If that file is missing too,
    // Load still returns true with no effect compiled.
    shared = false;
    const std::string fallback = std::string("Data\\Effects") + "\\simple.fx";
    CPFileReader simple(fallback, false);
    if (FAILED(simple.Load()))
      return true;
    if (!Create(fallback, simple.Data(), simple.Size(), false))
      return false;
  }

  CPEffectManager *manager = CPEffectManager::Instance();
  // Only the first shared effect to load becomes the manager's shared effect.
  if (shared && manager && !manager->GetSharedEffect())
    manager->SetSharedEffect(effect_.get());
  effect_->SetTechnique(effect_->FindNextValidTechnique(nullptr));
  time_ = effect_->GetParameterByName("time");
  for (int p = 0; p < kSharedParameterCount; ++p)
    shared_[p] = effect_->GetParameterByName(CPEffectManager::SharedParameterName(p));
  fog_ = effect_->GetParameterByName("g_vFog");
  fogColor_ = effect_->GetParameterByName("g_vFogColor");
  // Cleared first so that a reload does not append to the old handles. The walk stops at the first
  // missing index, so tex0, tex1 and tex3 give two handles.
  textureHandles_.clear();
  for (int n = 0;; ++n) {
    char parameter[16];
    std::snprintf(parameter, sizeof parameter, "tex%d", n);
    PGfxHandle handle = effect_->GetParameterByName(parameter);
    if (!handle)
      break;
    textureHandles_.push_back(handle);
  }
  return true;
}
