// Script functions of the game objects: position, rotation, boxes, the tree,
// flags, activation and the level's push on nearby racers.
#include "race/CPGameObjectFunctions.h"

#include "race/CPLevel.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"
#include "world/CPGameObject.h"
#include "world/CPPhysicDataBase.h"

#include <cstring>
#include <vector>

namespace {

CPGameObject *Object(lua_State *L) { return ObjectArg<CPGameObject>(L, 1); }

void PushVector(lua_State *L, const CPVector3 &v) {
  lua_pushnumber(L, v.x);
  lua_pushnumber(L, v.y);
  lua_pushnumber(L, v.z);
}

int PushObject(lua_State *L, CPGameObject *object) {
  lua_pushlightuserdata(L, static_cast<CPManagedObject *>(object));
  return 1;
}

int GetChildObject(lua_State *L) {
  CPGameObject *object = Object(L);
  const char *name = TextArg(L, 2);
  CPGameObject *found = nullptr;
  if (object && name) {
    std::vector<CPGameObject *> all;
    object->CollectObjects(all);
    for (CPGameObject *o : all)
      if (o->GetName() == name)
        found = o;
  }
  return PushObject(L, found);
}

int SetVisible(lua_State *L) {
  if (CPGameObject *object = Object(L))
    object->SetVisible(BoolArg(L, 2));
  return 0;
}

int SetCollision(lua_State *L) {
  if (CPGameObject *object = Object(L))
    object->SetCollisionFlag(BoolArg(L, 2));
  return 0;
}

int GetParentObject(lua_State *L) {
  CPGameObject *object = Object(L);
  return PushObject(L, object ? object->GetParent() : nullptr);
}

int SetPosition(lua_State *L) {
  if (CPGameObject *object = Object(L)) {
    object->SetPosition(static_cast<float>(NumberArg(L, 2)), static_cast<float>(NumberArg(L, 3)),
                        static_cast<float>(NumberArg(L, 4)));
    object->UpdateTransform();
  }
  return 0;
}

int GetPosition(lua_State *L) {
  CPGameObject *object = Object(L);
  if (!object)
    return 0;
  PushVector(L, object->GetPosition());
  return 3;
}

int SetRotation(lua_State *L) {
  if (CPGameObject *object = Object(L)) {
    const CPMatrix m = cpm::RotationXYZ(static_cast<float>(NumberArg(L, 2)), static_cast<float>(NumberArg(L, 3)),
                                        static_cast<float>(NumberArg(L, 4)));
    object->SetRotation(cpm::QuaternionFromMatrix(m));
    object->UpdateTransform();
  }
  return 0;
}

int GetBBoxInfo(lua_State *L) {
  CPGameObject *object = Object(L);
  if (!object)
    return 0;
  const CPAxisAlignedBox &box = object->GetBoundingBox();
  PushVector(L, box.centre);
  PushVector(L, box.min);
  PushVector(L, box.max);
  return 9;
}

int CheckIntersection(lua_State *L) {
  if (CPLevel *level = CPLevel::Instance())
    level->CheckIntersection(static_cast<float>(NumberArg(L, 1)), static_cast<float>(NumberArg(L, 2)),
                             static_cast<float>(NumberArg(L, 4)));
  return 0;
}

int IsRigid(lua_State *L) {
  CPGameObject *object = Object(L);
  lua_pushboolean(L, object && object->GetPhysicData() && object->GetPhysicData()->HasRigidBody());
  return 1;
}

int FindObject(lua_State *L) {
  CPGameObject *object = Object(L);
  const char *name = TextArg(L, 2);
  return PushObject(L, object && name ? object->FindChild(name) : nullptr);
}

int ActivateObject(lua_State *L) {
  if (CPGameObject *object = Object(L))
    object->Activate(IntArg(L, 2));
  return 0;
}

} // namespace

void RegisterGameObjectFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "game objects",
                           {
                               {"GetChildObject", GetChildObject},
                               {"SetVisible", SetVisible},
                               {"SetCollision", SetCollision},
                               {"GetParentObject", GetParentObject},
                               {"SetPosition", SetPosition},
                               {"GetPosition", GetPosition},
                               {"SetRotation", SetRotation},
                               {"GetBBoxInfo", GetBBoxInfo},
                               {"CheckIntersection", CheckIntersection},
                               {"IsRigid", IsRigid},
                               {"FindObject", FindObject},
                               {"SetObjectVisible", SetVisible},
                               {"ActivateObject", ActivateObject},
                           });
}
