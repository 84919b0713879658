// Script functions of the player and the cars.
#include "race/CPCarFunctions.h"

#include "core/CPLog.h"
#include "gamedata/CPGameData.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

#include <cmath>

using namespace race_script;

namespace {

// The live-tuning cursor shared by Pup, Pdown and Tune; those functions keep it within
// 0..CPCar::kTuningFields-1, so it picks one of the nineteen fields.
int g_tuningIndex = 0;

// A function-local static, so the view exists on first use; it holds an empty function until
// SetCameraViewSource fills it.
CPCameraView &CameraView() {
  static CPCameraView view;
  return view;
}

// Live racers come first, then the player is appended whenever Player() returns one; without a
// level the list is empty.
std::vector<CPGameObject *> RacersAndPlayer() {
  std::vector<CPGameObject *> out;
  if (CPLevel *level = Level()) {
    for (CPRacer *r : level->Racers())
      if (CPManagedObject::IsLive(r))
        out.push_back(r);
    if (CPRacer *p = Player())
      out.push_back(p);
  }
  return out;
}

int SetPlayerName(lua_State *L) {
  const char *name = TextArg(L, 1);
  if (CPGameData *data = CPGameData::Instance(); data && name)
    data->playerName = name;
  return 0;
}

// With an argument it pushes that racer's car model name, or an empty string when the argument is
// not a racer; without one it pushes the stored player name.
int GetPlayerName(lua_State *L) {
  if (!lua_isnoneornil(L, 1)) {
    CPRacer *racer = ObjectArg<CPRacer>(L, 1);
    lua_pushstring(L, racer ? racer->carModelName.c_str() : "");
    return 1;
  }
  CPGameData *data = CPGameData::Instance();
  lua_pushstring(L, data ? data->playerName.c_str() : "");
  return 1;
}

// Six or more arguments read the application point from 1..3 and the impulse from 4..6; otherwise
// arguments 1..3 are the impulse, applied at the body's position; a failed read applies nothing.
int PlayerApplyImpulse(lua_State *L) {
  CPRacer *player = Player();
  PRigidBody *body = BodyOf(player);
  if (!body)
    return 0;
  CPVector3 at = body->GetPosition(), impulse;
  if (lua_gettop(L) >= 6) {
    if (!VectorArg(L, 1, "PlayerApplyImpulse", at) || !VectorArg(L, 4, "PlayerApplyImpulse", impulse))
      return 0;
  } else if (!VectorArg(L, 1, "PlayerApplyImpulse", impulse)) {
    return 0;
  }
  body->ApplyImpulse(impulse, at);
  return 0;
}

// A locked player passes 0, which stops any burn; nothing happens once the level has finished.
int PlayerNitro(lua_State *L) {
  const double amount = NumberArg(L, 1);
  CPRacer *player = Player();
  CPCar *car = CarOf(player);
  if (!car || Level()->finished)
    return 0;
  car->Nitro(player->locked ? 0.0f : static_cast<float>(amount));
  return 0;
}

int GetPlayerSpeed(lua_State *L) {
  CPLevel *level = Level();
  lua_pushnumber(L, level ? level->playerSpeed : 0.0);
  return 1;
}

int InitPlayer(lua_State *) {
  if (CPGameData *data = CPGameData::Instance())
    data->LoadPlayer();
  return 0;
}

// Scripts drive with a negative number: the car's own controls count forward
// as positive.
int SetCarParams(lua_State *L) {
  CPCar *car = CarOf(ObjectArg<CPGameObject>(L, 1));
  if (car)
    car->SetControls(static_cast<float>(-NumberArg(L, 2)), static_cast<float>(NumberArg(L, 3)));
  return 0;
}

// PushVector leaves the three components on the stack, hence three results; without a player,
// none.
int GetPlayerPosition(lua_State *L) {
  CPRacer *player = Player();
  if (!player)
    return 0;
  PushVector(L, player->GetPosition());
  return 3;
}

// Forward means the velocity is at most a right angle (1.5707964 radians) from the camera's
// eye-to-target direction; with no player or camera view it returns nothing.
int IsPlayerMoveForward(lua_State *L) {
  CPRacer *player = Player();
  CPVector3 eye, lookAt;
  if (!player || !CameraView() || !CameraView()(eye, lookAt))
    return 0;
  const PRigidBody *body = BodyOf(player);
  const CPVector3 v = body ? body->GetVelocity() : CPVector3(0.0f);
  const CPVector3 view = lookAt - eye;
  const float lv = glm::length(v), lw = glm::length(view);
  // A car standing still moves neither way; it counts as forward.
  bool forward = true;
  if (lv > 1e-6f && lw > 1e-6f)
    forward = std::acos(std::clamp(glm::dot(v, view) / (lv * lw), -1.0f, 1.0f)) <= 1.5707964f;
  lua_pushboolean(L, forward);
  return 1;
}

int StopPlayerCar(lua_State *) {
  if (PRigidBody *body = BodyOf(Player()))
    body->ApplyImpulse(-4.0f * body->GetVelocity(), body->GetPosition());
  return 0;
}

int GetPlayerDirection(lua_State *L) {
  CPRacer *player = Player();
  if (!player)
    return 0;
  PushVector(L, Forward(*player));
  return 3;
}

int GetPlayerMass(lua_State *L) {
  // No argument means the player; otherwise the given object, which returns nothing if it has no
  // body.
  CPGameObject *object = lua_isnoneornil(L, 1) ? Player() : ObjectArg<CPGameObject>(L, 1);
  PRigidBody *body = BodyOf(object);
  if (!body)
    return 0;
  lua_pushnumber(L, body->GetMass());
  return 1;
}

int LockPlayers(lua_State *L) {
  const bool flag = BoolArg(L, 1);
  // Every entry came from a racer list, which is what the cast relies on.
  for (CPGameObject *o : RacersAndPlayer())
    static_cast<CPRacer *>(o)->locked = flag;
  return 0;
}

int LockPlayer(lua_State *L) {
  if (CPRacer *player = Player())
    player->locked = BoolArg(L, 1);
  return 0;
}

int ThrowPlayer(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  PRigidBody *body = BodyOf(racer);
  // Only racers of the kSunward type are thrown.
  if (!racer || !body || !racer->HasType(CPRacer::kSunward))
    return 0;
  const CPVector3 f = Forward(*racer);
  const float m = body->GetMass();
  const bool truck = racer->carModelName == "zil_130_";
  // The upward impulse scales with mass: a 1000-unit body gets 62500 applied 1 unit behind its
  // position, while the "zil_130_" truck gets 31250 applied 2 units behind.
  body->ApplyImpulse(CPVector3(0, 0, m * (truck ? 31.25f : 62.5f)), racer->GetPosition() - (truck ? 2.0f : 1.0f) * f);
  return 0;
}

int ApplyImpulse(lua_State *L) {
  CPGameObject *object = ObjectArg<CPGameObject>(L, 1);
  PRigidBody *body = BodyOf(object);
  CPVector3 impulse;
  if (body && VectorArg(L, 2, "ApplyImpulse", impulse))
    body->ApplyImpulse(impulse, body->GetPosition());
  return 0;
}

int Clone(lua_State *L) {
  CPGameObject *object = ObjectArg<CPGameObject>(L, 1);
  if (!object)
    return 0;
  auto *copy = new CPGameObject(object->GetName());
  copy->CopyFrom(object);
  // The copy goes to the script as light userdata, which Lua's collector never frees.
  lua_pushlightuserdata(L, static_cast<CPManagedObject *>(copy));
  return 1;
}

int GetObjectSpeed(lua_State *L) {
  const PRigidBody *body = BodyOf(ObjectArg<CPGameObject>(L, 1));
  const CPVector3 v = body ? body->GetVelocity() : CPVector3(0.0f);
  const float speed = glm::length(v);
  // Speeds under 1e-6 are reported as exactly 0, as is an object without a body.
  lua_pushnumber(L, speed < 1e-6f ? 0.0 : speed);
  return 1;
}

// Only the first five racers are checked; the result is the number 1 if any of them is live,
// carries the given type bit and has damage below 100, else 0.
int SideLeft(lua_State *L, int bit) {
  int left = 0;
  if (CPLevel *level = Level()) {
    const auto &racers = level->Racers();
    for (std::size_t i = 0; i < racers.size() && i < 5; ++i)
      if (CPManagedObject::IsLive(racers[i]) && racers[i]->HasType(bit) && racers[i]->damage < 100.0f)
        left = 1;
  }
  lua_pushnumber(L, left);
  return 1;
}

int IsLightLeft(lua_State *L) { return SideLeft(L, CPRacer::kSunward); }
int IsDarkLeft(lua_State *L) { return SideLeft(L, CPRacer::kMoonward); }

int IsPlayerMovingBackwards(lua_State *L) {
  CPLevel *level = Level();
  CPRacer *player = Player();
  const CPSpline *path = level ? level->GetCentrePath() : nullptr;
  const PRigidBody *body = BodyOf(player);
  bool backwards = false;
  if (path && body) {
    // The nearest centre-path node (searched with 20) gives the track direction from its centre to
    // its ahead point, flipped on reversed levels.
    if (const CPPathNode *node = path->Nearest(player->GetPosition(), 20.0f)) {
      CPVector3 along = node->ahead - node->centre;
      if (level->reversed)
        along = -along;
      // Backwards needs motion against that direction and a speed above 1: velocity (-3,0,0)
      // against direction (1,0,0) gives dot -3 and speed 3, so true.
      backwards = glm::dot(body->GetVelocity(), along) < 0.0f && glm::length(body->GetVelocity()) > 1.0f;
    }
  }
  lua_pushboolean(L, backwards);
  return 1;
}

int IsInGloom(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  lua_pushboolean(L, racer && racer->inGloom);
  return 1;
}

int GetPlayerSlide(lua_State *L) {
  // Always 1, whatever the car is doing.
  lua_pushnumber(L, 1.0);
  return 1;
}

int GetNitro(lua_State *L) {
  CPCar *car = CarOf(Player());
  if (!car)
    return 0;
  lua_pushnumber(L, car->GetNitro());
  return 1;
}

int IsNitro(lua_State *L) {
  CPCar *car = CarOf(Player());
  lua_pushboolean(L, car && car->IsNitro());
  return 1;
}

int SetBrake(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  const bool flag = BoolArg(L, 2);
  // Locked racers ignore the brake.
  if (!racer || racer->locked)
    return 0;
  // A slowed racer only shows or hides its rear flares; its car's brake state is left as it was.
  if (racer->slowed) {
    for (const char *name : {"lflarerear", "rflarerear"})
      if (CPGameObject *flare = racer->FindChild(name))
        flare->SetVisible(flag);
    return 0;
  }
  if (CPCar *car = CarOf(racer))
    car->SetBrake(flag);
  return 0;
}

int Jump(lua_State *L) {
  PRigidBody *body = BodyOf(ObjectArg<CPGameObject>(L, 1));
  CPVector3 v;
  if (body && VectorArg(L, 2, "Jump", v))
    body->SetVelocity(v);
  return 0;
}

int Spawn(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  CPCar *car = CarOf(racer);
  CPLevel *level = Level();
  if (!car || racer->locked)
    return 0;
  // The others list includes this racer too; without a level the path is null and the direction is
  // not reversed; the result of Respawn is dropped.
  car->Respawn(level ? level->GetCentrePath() : nullptr, level && level->reversed, RacersAndPlayer());
  return 0;
}

int Pup(lua_State *) {
  // Moves the cursor up one field, stopping at 0.
  g_tuningIndex = std::max(0, g_tuningIndex - 1);
  return 0;
}

int Pdown(lua_State *) {
  // Moves the cursor down one field, stopping at 18, so Pdown at 18 stays at 18.
  g_tuningIndex = std::min(CPCar::kTuningFields - 1, g_tuningIndex + 1);
  return 0;
}

// Adds sign times that field's step to the player's car's selected field; for example, Pleft
// subtracts one step and Pright adds one.
int Tune(float sign) {
  if (CPCar *car = CarOf(Player()))
    if (float *field = car->TuningField(g_tuningIndex))
      *field += sign * CPCar::TuningStep(g_tuningIndex);
  return 0;
}

int Pleft(lua_State *) { return Tune(-1.0f); }
int Pright(lua_State *) { return Tune(1.0f); }

} // namespace

// Replaces any earlier source; IsPlayerMoveForward reads the new one on its next call.
void SetCameraViewSource(CPCameraView source) { CameraView() = std::move(source); }

int GetTuningIndex() { return g_tuningIndex; }

void RegisterCarFunctions() {
  // Every function is listed under the same script name it is registered with, so renaming an
  // entry changes what the scripts must call.
  ScriptTables().AddFamily(ScriptTable::Main, "player and cars",
                           {
                               {"SetPlayerName", SetPlayerName},
                               {"GetPlayerName", GetPlayerName},
                               {"PlayerApplyImpulse", PlayerApplyImpulse},
                               {"PlayerNitro", PlayerNitro},
                               {"GetPlayerSpeed", GetPlayerSpeed},
                               {"InitPlayer", InitPlayer},
                               {"SetCarParams", SetCarParams},
                               {"GetPlayerPosition", GetPlayerPosition},
                               {"IsPlayerMoveForward", IsPlayerMoveForward},
                               {"StopPlayerCar", StopPlayerCar},
                               {"GetPlayerDirection", GetPlayerDirection},
                               {"GetPlayerMass", GetPlayerMass},
                               {"LockPlayers", LockPlayers},
                               {"LockPlayer", LockPlayer},
                               {"ThrowPlayer", ThrowPlayer},
                               {"ApplyImpulse", ApplyImpulse},
                               {"Clone", Clone},
                               {"GetObjectSpeed", GetObjectSpeed},
                               {"IsLightLeft", IsLightLeft},
                               {"IsDarkLeft", IsDarkLeft},
                               {"IsPlayerMovingBackwards", IsPlayerMovingBackwards},
                               {"IsInGloom", IsInGloom},
                               {"GetPlayerSlide", GetPlayerSlide},
                               {"GetNitro", GetNitro},
                               {"IsNitro", IsNitro},
                               {"SetBrake", SetBrake},
                               {"Jump", Jump},
                               {"Spawn", Spawn},
                               {"Pup", Pup},
                               {"Pdown", Pdown},
                               {"Pleft", Pleft},
                               {"Pright", Pright},
                           });
}
