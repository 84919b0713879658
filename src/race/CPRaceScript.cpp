/*
 * Helpers shared by the race's script functions. Level and Player return only live objects, and a
 * stale instance comes back as null. CarOf and BodyOf reach a game object's car and rigid body
 * through casts and give null at any missing link. Forward gives the unit facing direction.
 * PushVector and VectorArg move three-number vectors between C++ and Lua, and VectorArg refuses
 * values a float cannot hold.
 */
#include "race/CPRaceScript.h"

#include "core/CPLog.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPPhysicData.h"
#include "race/CPRacer.h"
#include "script/CPScriptArgs.h"

#include <cmath>

namespace race_script {

CPLevel *Level() {
  CPLevel *level = CPLevel::Instance();
  return CPManagedObject::IsLive(level) ? level : nullptr;
}

CPRacer *Player() {
  CPLevel *level = Level();
  CPRacer *player = level ? level->GetPlayer() : nullptr;
  return CPManagedObject::IsLive(player) ? player : nullptr;
}

// The cast gives null when the object's car is not a CPCar.
CPCar *CarOf(const CPGameObject *object) { return object ? dynamic_cast<CPCar *>(object->GetCar()) : nullptr; }

PRigidBody *BodyOf(const CPGameObject *object) {
  auto *data = object ? dynamic_cast<CPPhysicData *>(object->GetPhysicData()) : nullptr;
  return data ? data->GetRigidBody() : nullptr;
}

// A rotation that shrinks the axis to nothing gives a zero vector instead of dividing by zero.
CPVector3 Forward(const CPGameObject &object) {
  const CPVector3 f = object.GetRotation() * CPVector3(0, -1, 0);
  const float len = glm::length(f);
  return len > 1e-6f ? f / len : CPVector3(0.0f);
}

void PushVector(lua_State *L, const CPVector3 &v) {
  lua_pushnumber(L, v.x);
  lua_pushnumber(L, v.y);
  lua_pushnumber(L, v.z);
}

bool VectorArg(lua_State *L, int first, const char *function, CPVector3 &out) {
  const double x = NumberArg(L, first), y = NumberArg(L, first + 1), z = NumberArg(L, first + 2);
  // The 3.0e38 bound keeps each double inside float range. A finite double such as 1e39 would
  // become infinity when cast to float.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::abs(x) > 3.0e38 || std::abs(y) > 3.0e38 ||
      std::abs(z) > 3.0e38) {
    GetLog().Print(0, "%s refused (%g, %g, %g): not a finite number\n", function, x, y, z);
    return false;
  }
  out = CPVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  return true;
}

} // namespace race_script
