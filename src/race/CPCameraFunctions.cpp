#include "race/CPLevelFunctions.h"

#include "Render/PRender.h"
#include "race/CPCamera.h"
#include "race/CPLevel.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

namespace {

CPCamera *GameCamera() {
  CPLevel *level = CPLevel::Instance();
  return level ? level->camera.Get() : nullptr;
}

int SetDefaultCamera(lua_State *) {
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
    camera->position = CPVector3(NumberArg(L, 1), NumberArg(L, 2), NumberArg(L, 3));
    camera->changed = true;
  }
  return 0;
}

int SetCameraZAngle(lua_State *L) {
  if (CPCamera *camera = GameCamera()) {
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

} // namespace

void RegisterCameraFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "cameras",
                           {
                               {"SetDefaultCamera", SetDefaultCamera},
                               {"SetFOV", SetFOV},
                               {"SetCameraPos", SetCameraPos},
                               {"SetCameraZAngle", SetCameraZAngle},
                               {"GetCameraPositions", GetCameraPositions},
                               {"GetCameraZAngle", GetCameraZAngle},
                           });
}
