// Script functions of the video players.
#include "Render/PAVIPlayer.h"
#include "core/CPPath.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

namespace {

// A video file name from a script: a plain name in "Data\Video".
const char *VideoName(lua_State *L, const char *what) {
  // Argument 1 is the file name; null when TextArg gives none or AcceptScriptFileName refuses it
  // under the function name in `what`, and callers then do nothing.
  const char *name = TextArg(L, 1);
  if (!name || !AcceptScriptFileName(what, name))
    return nullptr;
  return name;
}

int PlayFirst(lua_State *L, const char *what, bool noSound) {
  PAVIPlayer *player = PAVIPlayer::Instance();
  const char *name = VideoName(L, what);
  // Each failure (no player, refused name, Play failing) returns no results to the script and
  // leaves the loop setting and the kernel untouched.
  if (!player || !name || !player->Play(name, noSound))
    return 0;
  // The second argument can only turn looping on; a false flag keeps whatever loop setting an
  // earlier play left.
  if (BoolArg(L, 2))
    player->SetLoop(true);
  player->RunOnKernel();
  return 0;
}

int PlayVideo(lua_State *L) { return PlayFirst(L, "PlayVideo", false); }

int PlayVideoNoSound(lua_State *L) { return PlayFirst(L, "PlayVideoNoSound", true); }

int PlayVideo1(lua_State *L) {
  PAVIPlayer1 *player = PAVIPlayer1::Instance();
  const char *name = VideoName(L, "PlayVideo1");
  if (!player || !name || !player->Play(name))
    return 0;
  // The second player always loops; no script flag is read for it.
  player->SetLoop(true);
  player->RunOnKernel();
  return 0;
}

int StopVideo(lua_State *) {
  // Stop is called only while the task runs, so stopping a player that is idle or never started
  // does nothing.
  if (PAVIPlayer *player = PAVIPlayer::Instance(); player && player->IsRunning())
    player->Stop();
  return 0;
}

int StopVideo1(lua_State *) {
  if (PAVIPlayer1 *player = PAVIPlayer1::Instance(); player && player->IsRunning())
    player->Stop();
  return 0;
}

} // namespace

void RegisterVideoFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "video",
                           {
                               {"PlayVideo", PlayVideo},
                               {"PlayVideoNoSound", PlayVideoNoSound},
                               {"PlayVideo1", PlayVideo1},
                               {"StopVideo", StopVideo},
                               {"StopVideo1", StopVideo1},
                           });
}
