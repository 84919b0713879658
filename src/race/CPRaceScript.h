#pragma once

#include "world/CPMath.h"

#include <lua.hpp>

class CPCar;
class CPGameObject;
class CPLevel;
class CPRacer;
class PRigidBody;

// What the race's script functions share: the live level and its player,
// the car and body of an object, and how vectors go to and from scripts.
namespace race_script {

CPLevel *Level();
// The level's player, when there is a live level with a live player.
CPRacer *Player();
CPCar *CarOf(const CPGameObject *object);
PRigidBody *BodyOf(const CPGameObject *object);
// The object's rotation applied to (0, -1, 0), where cars face.
CPVector3 Forward(const CPGameObject &object);

void PushVector(lua_State *L, const CPVector3 &v);
// Arguments first..first+2 as a vector; false, and a line in the log naming
// the function, when one is not finite.
bool VectorArg(lua_State *L, int first, const char *function, CPVector3 &out);

} // namespace race_script
