#include "host/CPRaceView.h"

#include "Render/CPRenderList.h"
#include "Render/PRender.h"
#include "Render/PRenderWorld.h"
#include "race/CPCamera.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "world/CPLevelBranch.h"

#include <algorithm>

namespace {

// The field of view the camera presets start with.
constexpr float kDefaultFov = 50.0f;

bool Live(const CPManagedObject *object) { return object && CPManagedObject::IsLive(object); }

} // namespace

void CPRaceView::Update() {
  submitted_ = 0;
  CPLevel *level = CPLevel::Instance();
  PRender *render = PRender::Instance();
  if (!Live(level) || !level->camera.Get() || !render)
    return;
  CPCamera &camera = *level->camera.Get();
  // A camera no preset has set up yet would see nothing at all.
  if (camera.targetFov <= 0.0f)
    camera.SetFOV(kDefaultFov);
  CPPerspectiveCamera *view = camera.GetMainCamera();
  render->SetCameraSlot(cameraSlot_, view);
  CPRenderList *list = render->GetRenderList();
  if (!list)
    return;
  if (CPLevelBranch *tree = level->GetTree()) {
    const int before = render->GetSubmittedObjects();
    tree->Draw(CPCameraFrustum(*view));
    submitted_ += render->GetSubmittedObjects() - before;
  }
  for (CPGameObject *object : level->SceneObjects()) {
    list->AddTree(object);
    ++submitted_;
  }
  auto draw = [&](CPRacer *racer) {
    if (!Live(racer))
      return;
    list->AddTree(racer);
    if (CPGameObject *shadow = racer->GetShadow())
      list->AddTree(shadow);
    ++submitted_;
  };
  for (CPRacer *racer : level->Racers())
    draw(racer);
  // In rolling mode the player is one of the racers.
  CPRacer *player = race_script::Player();
  const auto &racers = level->Racers();
  if (std::find(racers.begin(), racers.end(), player) == racers.end())
    draw(player);
}
