// Script functions of the rendering family that load models and start their
// vertex animations.
#include "Render/CPAnimatedObject.h"
#include "Render/CPResourceManager.h"
#include "core/CPPath.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"
#include "world/CPGameObject.h"

namespace {

// Argument 1 names a description file and argument 2 is the kind passed to LoadObject. The loaded
// object is pushed as light userdata, or nil when there is no manager, no name, the name is
// refused or loading fails.
int LoadRenderObject(lua_State *L) {
  const char *name = TextArg(L, 1);
  const int kind = IntArg(L, 2);
  CPResourceManager *resources = CPResourceManager::Instance();
  CPGameObject *object = nullptr;
  if (resources && name && AcceptScriptFileName("LoadRenderObject", name))
    object = resources->LoadObject(name, kind);
  if (object)
    lua_pushlightuserdata(L, object);
  else
    lua_pushnil(L);
  return 1;
}

// The object and clip name every start takes first.
CPAnimationRequest Request(lua_State *L) {
  const char *clip = TextArg(L, 2);
  CPAnimationRequest request;
  // A missing clip argument becomes an empty name, not a null pointer.
  request.clip = clip ? clip : "";
  return request;
}

// Arguments are the object, clip, loop limit and target object; speed and report frame stay as the
// request was constructed.
int StartAnimation(lua_State *L) {
  CPAnimationRequest request = Request(L);
  request.loopLimit = IntArg(L, 3);
  request.target = ObjectArg<CPGameObject>(L, 4);
  StartAnimation(ObjectArg<CPGameObject>(L, 1), request, false);
  return 0;
}

// Arguments are the object, clip, speed, loop limit, frame to report and target object.
int SetAnimation(lua_State *L) {
  CPAnimationRequest request = Request(L);
  request.speed = static_cast<float>(NumberArg(L, 3));
  request.loopLimit = IntArg(L, 4);
  request.reportFrame = IntArg(L, 5);
  request.target = ObjectArg<CPGameObject>(L, 6);
  StartAnimation(ObjectArg<CPGameObject>(L, 1), request, false);
  return 0;
}

} // namespace

// The loader goes into the System table and both animation starters into the Main table.
void RegisterResourceFunctions() {
  CPScriptTables &tables = ScriptTables();
  tables.AddFamily(ScriptTable::System, "render object loading", {{"LoadRenderObject", LoadRenderObject}});
  tables.AddFamily(ScriptTable::Main, "vertex animation",
                   {{"SetAnimation", SetAnimation}, {"StartAnimation", StartAnimation}});
}
