// Script functions of the rendering family that act on the renderer.
#include "Render/CPRenderList.h"
#include "Render/CPTextureManager.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"
#include "world/CPGameObject.h"

namespace {

// NumberArg narrowed to float.
float FloatArg(lua_State *L, int index) { return static_cast<float>(NumberArg(L, index)); }

int GetTextureSize(lua_State *L) {
  const char *path = TextArg(L, 1);
  // Both sizes start at zero, and the script receives zeros when the path does not name a game
  // file. A null path is not logged.
  std::uint32_t width = 0, height = 0;
  const std::string file = ScriptGameFile(path);
  if (!file.empty())
    GetImageFileSize(file, &width, &height);
  else if (path)
    GetLog().Print(0, "GetTextureSize: \"%s\" is not a readable file of the game folder\n", path);
  lua_pushnumber(L, width);
  lua_pushnumber(L, height);
  return 2;
}

int DrawDynamicObject(lua_State *L) {
  CPGameObject *object = ObjectArg<CPGameObject>(L, 1);
  PRender *render = PRender::Instance();
  // AddTree also adds the object's visible descendants and honours the list's pass-only mode.
  if (object && render && render->GetRenderList())
    render->GetRenderList()->AddTree(object);
  return 0;
}

int SetFade(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->SetFade(FloatArg(L, 1));
  return 0;
}

int SetMotionBlur(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->SetMotionBlur(FloatArg(L, 1));
  return 0;
}

int DrawLine(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->AddDebugLine(PRender::kDebugLineColor, CPVector3(FloatArg(L, 1), FloatArg(L, 2), FloatArg(L, 3)),
                         CPVector3(FloatArg(L, 4), FloatArg(L, 5), FloatArg(L, 6)));
  return 0;
}

int SetRadialBlur(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->SetRadialBlur(FloatArg(L, 1));
  return 0;
}

int SetLightCoeff(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->SetLightCoeff(FloatArg(L, 1));
  return 0;
}

int SetPTransformation(lua_State *L) {
  CPGameObject *object = ObjectArg<CPGameObject>(L, 1);
  if (!object)
    return 0;
  // Arguments 2–4 give the translation and 5–7 the yaw, pitch and roll. The rotation is the first
  // operand of the product.
  object->SetLocalTransform(cpm::Multiply(cpm::RotationYawPitchRoll(FloatArg(L, 5), FloatArg(L, 6), FloatArg(L, 7)),
                                          cpm::Translation(FloatArg(L, 2), FloatArg(L, 3), FloatArg(L, 4))));
  return 0;
}

// A loaded level has its light registered; the level's camera is the
// current one.
int CheckVisible(lua_State *L) {
  CPGameObject *object = ObjectArg<CPGameObject>(L, 1);
  PRender *render = PRender::Instance();
  CPPerspectiveCamera *camera = CPPerspectiveCamera::GetCurrent();
  bool visible = false;
  if (object && render && render->GetLevelLight() && camera) {
    // Updated first, so the box test uses the camera's present state. False is returned when the
    // object, renderer, level light or camera is missing.
    camera->Update();
    const CPAxisAlignedBox &box = object->GetBoundingBox();
    visible = camera->IsBoxVisible(box.min, box.max);
  }
  lua_pushboolean(L, visible);
  return 1;
}

// Logs under the caller's name and returns null when there is no level light.
PGfxLight *LevelLight(const char *function) {
  PRender *render = PRender::Instance();
  PGfxLight *light = render ? render->GetLevelLight() : nullptr;
  if (!light)
    GetLog().Print(0, "%s: there is no level light without a level\n", function);
  return light;
}

int GetLight(lua_State *L) {
  const PGfxLight *light = LevelLight("GetLight");
  if (!light)
    return 0;
  // Pushes 15 numbers: diffuse, specular and ambient as r, g, b, a, then the direction's x, y, z.
  // Nothing is pushed without a light.
  for (const PGfxColorValue *c : {&light->diffuse, &light->specular, &light->ambient})
    for (float v : {c->r, c->g, c->b, c->a})
      lua_pushnumber(L, v);
  for (float v : {light->direction.x, light->direction.y, light->direction.z})
    lua_pushnumber(L, v);
  return 15;
}

int SetLight(lua_State *L) {
  PGfxLight *light = LevelLight("SetLight");
  if (!light)
    return 0;
  int i = 1;
  // Arguments 1–12 are read in GetLight's order, so GetLight's results can be passed straight
  // back.
  for (PGfxColorValue *c : {&light->diffuse, &light->specular, &light->ambient})
    for (float *v : {&c->r, &c->g, &c->b, &c->a})
      *v = FloatArg(L, i++);
  light->direction = {FloatArg(L, 13), FloatArg(L, 14), FloatArg(L, 15)};
  // A light was found through this instance, so it is not null here.
  PRender::Instance()->LevelLightChanged();
  return 0;
}

int InitWarning(lua_State *L) {
  if (PRender *render = PRender::Instance())
    render->DrawLoadingScreen(IntArg(L, 1));
  return 0;
}

} // namespace

// Adds the twelve functions to the main table under the "rendering" family.
void RegisterRenderFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "rendering",
                           {
                               {"GetTextureSize", GetTextureSize},
                               {"SetPTransformation", SetPTransformation},
                               {"DrawDynamicObject", DrawDynamicObject},
                               {"SetFade", SetFade},
                               {"SetMotionBlur", SetMotionBlur},
                               {"CheckVisible", CheckVisible},
                               {"GetLight", GetLight},
                               {"SetLight", SetLight},
                               {"DrawLine", DrawLine},
                               {"SetRadialBlur", SetRadialBlur},
                               {"SetLightCoeff", SetLightCoeff},
                               {"InitWarning", InitWarning},
                           });
}
