/*
 * Plays the intro in the host's frame loop, noting any key, mouse or pad press through a temporary
 * listener, and stops a video that was cut short.
 */
#include "game/CPIntroVideo.h"

#include "Render/PAVIPlayer.h"
#include "core/CPLog.h"
#include "host/CPHost.h"
#include "platform/input/PInput.h"

bool PlayIntroVideo(CPHost &host, const char *name) {
  PAVIPlayer *player = PAVIPlayer::Instance();
  if (!player || !player->PlayFullScreen(name, false))
    return false;
  player->SetLoop(false);
  if (!player->RunOnKernel())
    return false;
  bool skipped = false;
  host.SetEventListener([&skipped](const PInputEvent &event) {
    skipped |= event.type == PInputEvent::KeyDown || event.type == PInputEvent::MouseDown ||
               event.type == PInputEvent::PadButtonDown;
  });
  host.Run([&] { return !skipped && player->IsRunning(); });
  // Cleared because the listener refers to the local `skipped`, which ends with this call.
  host.SetEventListener({});
  if (player->IsRunning())
    player->Stop();
  if (skipped)
    GetLog().Print(0, "Game: the intro was skipped\n");
  return skipped;
}
