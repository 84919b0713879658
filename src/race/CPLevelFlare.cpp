/*
 * Decides each frame whether the level's lens-flare source is in sight and where it falls on the
 * screen. SightFlare is a pure test on one projected point. UpdateLensFlare gives it the stored
 * flare point, the renderer's projection of that point and the camera's look direction. It then
 * passes the result to the flare before letting the flare update.
 */
#include "race/CPLevelFlare.h"

#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "race/CPLevel.h"

#include <cmath>

namespace {

// A zero vector stays zero rather than turning into NaN.
CPVector3 Direction(const CPVector3 &v) {
  const float length = glm::length(v);
  return length > 0.0f ? v / length : CPVector3(0.0f);
}

} // namespace

CPFlareSight SightFlare(const CPVector3 &point, const CPVector3 &screen, const CPVector3 &viewDirection,
                        int screenWidth, int screenHeight) {
  CPFlareSight sight;
  // A point on the camera's plane projects to infinity or NaN: off the screen.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y))
    return sight;
  // Pixel columns run from 0 to width - 1, so on an 800-wide screen x = 800.0 is already off it. A
  // point whose z is zero, negative or NaN also counts as off the screen.
  if (screen.x < 0.0f || screen.x >= static_cast<float>(screenWidth) || screen.y < 0.0f ||
      screen.y >= static_cast<float>(screenHeight) || !(point.z > 0.0f))
    return sight;
  sight.onScreen = true;
  sight.visible = glm::dot(Direction(point), Direction(viewDirection)) >= 0.0f;
  // Truncation toward zero: a projection at 412.9 lands on pixel 412.
  sight.x = static_cast<int>(screen.x);
  sight.y = static_cast<int>(screen.y);
  return sight;
}

void CPLevel::SetLensFlare(std::unique_ptr<CPLevelFlare> flare, const CPVector3 &point) {
  lensFlare_ = std::move(flare);
  flarePoint_ = point;
}

void CPLevel::UpdateLensFlare() {
  if (!lensFlare_ || g_lensflare == 0)
    return;
  const CPPerspectiveCamera *view = camera ? camera->GetMainCamera() : nullptr;
  if (!view)
    view = CPPerspectiveCamera::GetCurrent();
  const PRender *render = PRender::Instance();
  if (!render || !view) {
    // The flare's own Update still runs after the source is hidden, so it is called even without a
    // renderer or camera.
    lensFlare_->SetSourceVisible(false);
  } else {
    const CPFlareSight sight = SightFlare(flarePoint_, render->WorldToScreen(flarePoint_),
                                          view->GetTarget() - view->GetEye(), g_screenWidth, g_screenHeight);
    lensFlare_->SetSourceVisible(sight.visible);
    if (sight.onScreen)
      lensFlare_->SetSource(sight.x, sight.y);
  }
  lensFlare_->Update();
}
