/*
 * The racer game object together with its shadow. The loader and material source are process-wide
 * function slots that other managers fill. CreateShadow needs them. It loads the shadow
 * description, gives it a material made from the car's shadow texture, and keeps the shadow as a
 * non-colliding, visible object that the racer owns. Setting the slots after shadows were made
 * does not change those shadows.
 */
#include "race/CPRacer.h"

#include "core/CPLog.h"
#include "world/CPCarBase.h"
#include "world/CPPhysicDataBase.h"
#include "world/CPVisual.h"

namespace {

// Function-local statics, so every racer shares one loader and one material source.
CPRacer::ObjectLoader &Loader() {
  static CPRacer::ObjectLoader loader;
  return loader;
}

CPRacer::MaterialSource &Materials() {
  static CPRacer::MaterialSource source;
  return source;
}

} // namespace

CPRacer::CPRacer() : CPGameObject("PLAYER") {}

CPRacer::~CPRacer() = default;

void CPRacer::SetObjectLoader(ObjectLoader loader) { Loader() = std::move(loader); }

CPGameObject *CPRacer::LoadObject(const std::string &name, int kind) {
  return Loader() ? Loader()(name, kind) : nullptr;
}
void CPRacer::SetMaterialSource(MaterialSource source) { Materials() = std::move(source); }

bool CPRacer::CreateShadow() {
  if (!Loader()) {
    GetLog().Print(0, "CreateShadow: no resource manager to load %s\n", kShadowDescription);
    return false;
  }
  // The shadow is owned by the racer. On any failure before the final move, the previous shadow is
  // kept.
  std::unique_ptr<CPGameObject> shadow(Loader()(kShadowDescription, kShadowResourceKind));
  if (!shadow) {
    GetLog().Print(0, "CreateShadow: %s did not load for %s\n", kShadowDescription, GetName().c_str());
    return false;
  }
  if (CPVisual *visual = shadow->GetVisual()) {
    if (Materials()) {
      // A racer without a car asks for a material with an empty texture name.
      const std::string texture = GetCar() ? GetCar()->GetShadowModelName() : std::string();
      visual->SetMaterial(Materials()(kShadowResourceKind, kShadowEffect, texture));
    }
    visual->SetStatic(false);
  }
  shadow->SetPhysicData(nullptr);
  shadow->SetVisible(true);
  shadow->SetPassFlag(true);
  // This replaces and destroys any shadow made before.
  shadow_ = std::move(shadow);
  return true;
}
