#include "host/CPRaceView.h"

#include "Render/CPRenderList.h"
#include "Render/PRender.h"
#include "Render/PRenderWorld.h"
#include "core/CPKernel.h"
#include "platform/physics/PPhysics.h"
#include "race/CPAIRoster.h"
#include "race/CPCamera.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "world/CPLevelBranch.h"

namespace {

bool Live(const CPManagedObject *object) { return object && CPManagedObject::IsLive(object); }

// The field of view the camera presets start with.
constexpr float kDefaultFov = 50.0f;

void FollowPlayer(CPCamera &camera, CPRacer &player, float dt) {
  float steering = 0.0f, forward = 0.0f;
  const CPVector3 ahead = race_script::Forward(player);
  if (CPCar *car = race_script::CarOf(&player)) {
    steering = car->GetSteering();
    if (PRigidBody *body = car->GetBody())
      forward = glm::dot(body->GetVelocity(), ahead);
  }
  // A camera no preset has set up yet would see nothing at all.
  if (camera.targetFov <= 0.0f)
    camera.SetFOV(kDefaultFov);
  if (!camera.freeMode) {
    camera.position = player.GetPosition();
    camera.chaseDirection = ahead;
    camera.changed = true;
  }
  camera.Update(dt, steering, forward);
}

// Enemies the race has not handed to a driver yet drive on their lanes.
void SeatDrivers(const CPLevel &level) {
  CPAIRoster *roster = CPAIRoster::Instance();
  if (!roster)
    return;
  const auto &racers = level.Racers();
  for (std::size_t i = 0; i < racers.size() && i < roster->GetDriverCount(); ++i) {
    AI_Vehicle *driver = roster->GetDriver(static_cast<int>(i));
    if (driver && !driver->GetRacer() && Live(racers[i]) && driver->GetPath(AI_Vehicle::kCentre))
      roster->Drive(static_cast<int>(i), racers[i], CPVector3(0.0f), 0.0f, nullptr, 0.0f, 0.0f);
  }
}

} // namespace

void CPRaceView::Update() {
  submitted_ = 0;
  CPLevel *level = CPLevel::Instance();
  PRender *render = PRender::Instance();
  if (!Live(level) || !level->camera.Get())
    return;
  CPCamera &camera = *level->camera.Get();
  CPRacer *player = race_script::Player();
  const CPKernel *kernel = CPKernel::Instance();
  if (player)
    FollowPlayer(camera, *player, kernel ? kernel->GetFrameTime() : 0.0f);
  SeatDrivers(*level);
  if (!render)
    return;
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
  draw(player);
}
