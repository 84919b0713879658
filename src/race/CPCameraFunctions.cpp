/*
 * Registers the Lua functions of the "cameras" family in the main script table, letting scripts
 * read and set the level's game camera and its view modes. Each binding looks up the current level
 * and its camera on every call; when either is missing it does nothing, and getters then return no
 * values (ChangeGameCamera pushes -1 instead). Setters that move the camera set its `changed` flag
 * so the next camera Update re-places it.
 */
#include "race/CPLevelFunctions.h"

#include "Render/PRender.h"
#include "race/CPCamera.h"
#include "race/CPLevel.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

#include <cstdlib>

namespace {

CPCamera *GameCamera() {
  CPLevel *level = CPLevel::Instance();
  return level ? level->camera.Get() : nullptr;
}

int SetDefaultCamera(lua_State *) {
  // A fixed camera at the origin looking along +x with z up, handed to render slot 19; with no
  // renderer it is deleted again.
  auto *camera = new CPPerspectiveCamera(1.2217305f, 1.0f, 1000.0f);
  camera->SetEye(CPVector3(0, 0, 0));
  camera->SetTarget(CPVector3(1, 0, 0));
  camera->SetUp(CPVector3(0, 0, 1));
  camera->Update();
  if (PRender *render = PRender::Instance())
    render->SetCameraSlot(19, camera);
  else
    delete camera;
  return 0;
}

int SetFOV(lua_State *L) {
  if (CPCamera *camera = GameCamera())
    camera->SetFOV(static_cast<float>(NumberArg(L, 1)));
  return 0;
}

int SetCameraPos(lua_State *L) {
  if (CPCamera *camera = GameCamera()) {
    // Sets the followed point; the camera's Update builds the view from it.
    camera->position = CPVector3(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    camera->changed = true;
  }
  return 0;
}

int SetCameraZAngle(lua_State *L) {
  if (CPCamera *camera = GameCamera()) {
    // Heading in radians, the same value Orbit and Update turn.
    camera->heading = static_cast<float>(NumberArg(L, 1));
    camera->changed = true;
  }
  return 0;
}

int GetCameraPositions(lua_State *L) {
  CPCamera *camera = GameCamera();
  if (!camera)
    return 0;
  const CPVector3 eye = camera->GetMainCamera()->GetEye();
  // Six numbers, eye first; the second triple is the free target in free mode, else the followed
  // point.
  const CPVector3 at = camera->freeMode ? camera->freeTarget : camera->position;
  for (float v : {eye.x, eye.y, eye.z, at.x, at.y, at.z})
    lua_pushnumber(L, v);
  return 6;
}

int GetCameraZAngle(lua_State *L) {
  CPCamera *camera = GameCamera();
  if (!camera)
    return 0;
  lua_pushnumber(L, camera->heading);
  return 1;
}

int ChangeGameCamera(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  if (!level) {
    lua_pushnumber(L, -1);
    return 1;
  }
  // Steps the mode 0, 1, 2 and back to 0, then returns the mode the level now holds.
  level->SetCameraMode((level->cameraMode + 1) % 3);
  lua_pushnumber(L, level->cameraMode);
  return 1;
}

int SetCamera(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  CPCamera *camera = GameCamera();
  if (!level || !camera)
    return 0;
  const bool flag = BoolArg(L, 1);
  // Timer, random orbit sign of ±1 and heading restore happen only on a real change; calling again
  // with the same flag only re-rolls the pitch.
  if (level->viewFlag != flag) {
    level->viewFlag = flag;
    level->viewTimer = 0.0f;
    level->viewSign = std::rand() % 2 == 0 ? -1.0f : 1.0f;
    if (!flag)
      camera->heading = level->storedHeading;
  }
  // One call in four takes the low angle; the other -1.5707964, if passed on to Orbit, is clamped
  // there to a lift of 1.45.
  camera->pitch = std::rand() % 4 == 0 ? -0.2617994f : -1.5707964f;
  camera->changed = true;
  return 0;
}

int SetCameraPlayer(lua_State *L) {
  if (CPLevel *level = CPLevel::Instance())
    level->SetCameraMode(BoolArg(L, 1) ? 1 : 0);
  return 0;
}

int GetCameraPlayer(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  if (!level)
    return 0;
  lua_pushnumber(L, level->cameraMode);
  return 1;
}

template <int Mode> int GetFov(lua_State *L) {
  CPLevel *level = CPLevel::Instance();
  if (!level)
    return 0;
  // Reads preset 0 or 1 by template argument, exposed to scripts as GetFov1 and GetFov2.
  lua_pushnumber(L, level->cameraPresets[Mode].fov);
  return 1;
}

} // namespace

void RegisterCameraFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "cameras",
                           {
                               {"ChangeGameCamera", ChangeGameCamera},
                               {"SetFOV", SetFOV},
                               {"SetCamera", SetCamera},
                               {"SetDefaultCamera", SetDefaultCamera},
                               {"SetCameraPos", SetCameraPos},
                               {"SetCameraZAngle", SetCameraZAngle},
                               {"GetCameraPositions", GetCameraPositions},
                               {"GetCameraZAngle", GetCameraZAngle},
                               {"SetCameraPlayer", SetCameraPlayer},
                               {"GetCameraPlayer", GetCameraPlayer},
                               {"GetFov1", GetFov<0>},
                               {"GetFov2", GetFov<1>},
                           });
}
