// Script functions of the AI drivers, the enemies and the paths.
#include "race/CPAIFunctions.h"

#include "gamedata/CPGameData.h"
#include "platform/physics/PPhysics.h"
#include "race/CPCar.h"
#include "race/CPLevel.h"
#include "race/CPRaceScript.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"
#include "world/CPRayQuery.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

using namespace race_script;

namespace {

constexpr float kPi = 3.14159265f;

// A single table shared by the process and created on first use. SetEnemyData writes it and
// GetEnemyData reads it.
std::unordered_map<std::string, CPEnemyData> &EnemyTable() {
  static std::unordered_map<std::string, CPEnemyData> table;
  return table;
}

const CPSpline *CentrePath() {
  CPLevel *level = Level();
  return level ? level->GetCentrePath() : nullptr;
}

// Maps an angle into [0, 2 pi). fmod keeps the sign of its input, so a negative result gets 2 pi
// added: -pi/2 becomes 3 pi/2.
float Normalised(float a) {
  a = std::fmod(a, 2.0f * kPi);
  if (a < 0.0f)
    a += 2.0f * kPi;
  // A tiny negative angle rounds up to 2 pi itself.
  return a >= 2.0f * kPi ? 0.0f : a;
}

// The angle from the x axis in the ground plane, taken from the x and y of Forward.
float Heading(const CPGameObject &o) {
  const CPVector3 f = Forward(o);
  return std::atan2(f.y, f.x);
}

// A racer from an object argument or, given a car id ("zil_130"), the racer
// driving that model: the first in the level's racers, then the player.
CPRacer *RacerArg(lua_State *L, int index) {
  if (lua_isuserdata(L, index))
    return ObjectArg<CPRacer>(L, index);
  const char *id = TextArg(L, index);
  CPLevel *level = Level();
  if (!id || !level)
    return nullptr;
  // Matching is by model name, so when several racers drive that model the first live one in the
  // list wins.
  const std::string model = CPCar::ModelNameForCarId(id);
  for (CPRacer *r : level->Racers())
    if (CPManagedObject::IsLive(r) && r->carModelName == model)
      return r;
  CPRacer *player = Player();
  return player && player->carModelName == model ? player : nullptr;
}

// Answers nil on every call.
int GetAICount(lua_State *L) {
  lua_pushnil(L);
  return 1;
}

int GetEnemyData(lua_State *L) {
  const char *type = TextArg(L, 1);
  // operator[] adds a default entry for a type not seen before, so such a type answers 0, an empty
  // text, 0 and two empty texts. A missing type argument is looked up under an empty name.
  const CPEnemyData &d = EnemyTable()[type ? type : ""];
  lua_pushnumber(L, d.value1);
  lua_pushstring(L, d.text1.c_str());
  lua_pushnumber(L, d.value2);
  lua_pushstring(L, d.text2.c_str());
  lua_pushstring(L, d.text3.c_str());
  return 5;
}

int CrossPlayerRay(lua_State *L) {
  CPVector3 origin, d;
  // The origin is read from argument 1 on and the direction from argument 4 on. If either vector
  // cannot be read, the call returns no results.
  if (!VectorArg(L, 1, "CrossPlayerRay", origin) || !VectorArg(L, 4, "CrossPlayerRay", d))
    return 0;
  const float length = glm::length(d);
  // A direction shorter than 1e-6 gives a zero unit vector instead of dividing by almost nothing.
  const CPVector3 unit = length > 1e-6f ? d / length : CPVector3(0.0f);
  bool free = false;
  if (CPLevel *level = Level()) {
    CPRayQuery query(origin, d, length, Player());
    // RayTest reports a hit, so free is its negation. Without a level the ray counts as blocked.
    free = !level->RayTest(query);
  }
  lua_pushboolean(L, free);
  // Answers the boolean and then three numbers: the full direction when the ray is clear, or its
  // unit direction when it is blocked.
  PushVector(L, free ? d : unit);
  return 4;
}

int AddEnemy(lua_State *L) {
  TextArg(L, 1);
  NumberArg(L, 2);
  NumberArg(L, 3);
  return 0;
}

// The player's distance from a source point lies in (25, 40).
bool InRing(const CPSourcePoint &p, const CPVector3 &player) {
  const float d = glm::length(CPVector3(p.position[0], p.position[1], p.position[2]) - player);
  return d > 25.0f && d < 40.0f;
}

// The choice whose range holds a draw of rand() % 100; "" when none does.
std::string Draw(const std::vector<CPChoice> &choices) {
  // r lies in [0, 99]. A choice with lower 20 and upper 50 wins 30 draws in a hundred. Choices are
  // tried in order, so where ranges overlap the earlier one takes the draw.
  const int r = std::rand() % 100;
  for (const CPChoice &c : choices)
    if (r >= c.lower && r < c.upper)
      return c.name;
  return "";
}

int GetPositionForEnemy(lua_State *L) {
  CPLevel *level = Level();
  CPRacer *player = Player();
  if (!level || !player)
    return 0;
  // The size the caller asks for, at least 4 so the draws below are defined.
  const float s = std::max(4.0f, static_cast<float>(NumberArg(L, 2)));
  // Anchored mode needs at least five arguments with a non-nil third. The candidate is then
  // arguments 4 and 5, each plus 2.
  const bool anchored = lua_gettop(L) >= 5 && !lua_isnil(L, 3);
  const CPVector3 p = player->GetPosition();
  bool valid = false;
  CPVector3 c(0.0f);
  // Two tries at most. When both fail, the last candidate is still returned, together with false.
  for (int attempt = 0; attempt < 2 && !valid; ++attempt) {
    if (anchored) {
      c = CPVector3(static_cast<float>(NumberArg(L, 4)) + 2.0f, static_cast<float>(NumberArg(L, 5)) + 2.0f, 0.0f);
    } else if (level->playerSpeed > 2.0f && std::rand() % 5 > 0) {
      // a lies in [0, s/4), so the local offset is (a − s/8, −s/2). With s = 40, the sideways part
      // runs from −5 to just under 5 and the forward part is −20 along the local y axis.
      const float a = static_cast<float>(std::rand() % static_cast<int>(s * 0.25f));
      CPVector3 off = player->GetRotation() * CPVector3(a - s * 0.125f, -s * 0.5f, 0.0f);
      // z is dropped before normalising, so the point lies exactly s/2 from the player in the
      // ground plane, whatever the car's tilt.
      off.z = 0.0f;
      const float len = glm::length(off);
      c = p + (len > 1e-6f ? off / len : CPVector3(0.0f)) * (s * 0.5f);
    } else {
      // Otherwise the point lies on an edge of a square of side s centred on the player. side
      // picks an x or a y edge, sign picks which of the pair, and along gives the place on that
      // edge in [−s/2, s/2).
      const int side = std::rand();
      const float sign = std::rand() % 2 == 0 ? 1.0f : -1.0f;
      const float along = static_cast<float>(std::rand() % static_cast<int>(s)) - s * 0.5f;
      c = p + (side % 2 == 0 ? CPVector3(sign * s * 0.5f, along, 0.0f) : CPVector3(along, sign * s * 0.5f, 0.0f));
    }
    // A point is valid when it lies at least 20 units inside the level's half width and half
    // depth, measured from the origin.
    valid = std::abs(c.x) <= level->width * 0.5f - 20.0f && std::abs(c.y) <= level->depth * 0.5f - 20.0f;
  }
  lua_pushboolean(L, valid);
  lua_pushnumber(L, c.x);
  lua_pushnumber(L, c.y);
  return 3;
}

int GetEnemyType(lua_State *L) {
  const char *source = TextArg(L, 1);
  const bool flag = BoolArg(L, 2);
  CPGameData *data = CPGameData::Instance();
  CPRacer *player = Player();
  if (!data || !player)
    return 0;
  const CPVector3 at = player->GetPosition();
  std::vector<const CPSourcePoint *> near;
  if (source) {
    // Sources is searched by name with equal_range. Only points whose flag matches argument 2 and
    // that lie in the 25 to 40 ring around the player count.
    auto [from, to] = data->Sources().equal_range(source);
    for (auto it = from; it != to; ++it)
      if (it->second.flag == flag && InRing(it->second, at))
        near.push_back(&it->second);
  }
  if (!near.empty()) {
    // One near point is picked at random. The answer is its drawn choice, true, and the point's x
    // and y.
    const CPSourcePoint &p = *near[static_cast<std::size_t>(std::rand()) % near.size()];
    lua_pushstring(L, Draw(p.choices).c_str());
    lua_pushboolean(L, true);
    lua_pushnumber(L, p.position[0]);
    lua_pushnumber(L, p.position[1]);
    return 4;
  }
  // With no near point, argument 1 is read again, now as a 1-based mission number. Out of range
  // gives an empty type. The answer then ends with false and the player's x and y.
  const int n = IntArg(L, 1);
  const auto &missions = data->Missions();
  const std::string type =
      n >= 1 && static_cast<std::size_t>(n) <= missions.size() ? Draw(missions[static_cast<std::size_t>(n - 1)].firstChoices) : "";
  lua_pushstring(L, type.c_str());
  lua_pushboolean(L, false);
  lua_pushnumber(L, at.x);
  lua_pushnumber(L, at.y);
  return 4;
}

int IsEnemySourceNear(lua_State *L) {
  // Here the flag is argument 1 and the source name argument 2, the reverse of GetEnemyType.
  const bool flag = BoolArg(L, 1);
  const char *source = TextArg(L, 2);
  CPGameData *data = CPGameData::Instance();
  CPRacer *player = Player();
  bool near = false;
  if (data && player && source) {
    auto [from, to] = data->Sources().equal_range(source);
    // The loop stops at the first matching point in the ring.
    for (auto it = from; it != to && !near; ++it)
      near = it->second.flag == flag && InRing(it->second, player->GetPosition());
  }
  lua_pushboolean(L, near);
  return 1;
}

// Each racer as {across, ahead}: metres to the player's right and ahead.
int GetAIPositions(lua_State *L) {
  CPLevel *level = Level();
  CPRacer *player = Player();
  lua_newtable(L);
  if (!level || !player)
    return 1;
  // right is f turned a quarter turn clockwise in the ground plane: facing +y, right is +x.
  const CPVector3 f = Forward(*player), right(f.y, -f.x, 0.0f);
  int i = 0;
  for (CPRacer *r : level->Racers()) {
    if (!CPManagedObject::IsLive(r) || r == player)
      continue;
    const CPVector3 d = r->GetPosition() - player->GetPosition();
    lua_newtable(L);
    lua_pushnumber(L, glm::dot(d, right));
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, glm::dot(d, f));
    lua_rawseti(L, -2, 2);
    // Each inner table is popped into the outer table at ++i, so entries run from 1 with no gaps
    // even where racers are skipped.
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int GetSplineLinePoint(lua_State *L) {
  const CPSpline *path = CentrePath();
  const CPPathNode *node = path ? path->GetFirstNode() : nullptr;
  const int n = IntArg(L, 1);
  // A positive n walks prev links and a negative n walks next links from the first node. n = 0
  // gives the first node, and walking off an open end gives no results.
  for (int i = 0; node && i < std::abs(n); ++i)
    node = n > 0 ? node->prev : node->next;
  if (!node)
    return 0;
  PushVector(L, node->centre);
  return 3;
}

int GetSplineLineCount(lua_State *L) {
  // Always answers 1.
  lua_pushnumber(L, 1);
  return 1;
}

int GetClosestLineCenter(lua_State *L) {
  const CPSpline *path = CentrePath();
  const CPPathNode *first = path ? path->GetFirstNode() : nullptr;
  if (!first)
    return 0;
  const float x = static_cast<float>(NumberArg(L, 1)), y = static_cast<float>(NumberArg(L, 2));
  const int k = IntArg(L, 4);
  // The search starts at the node before the first one, or at the last node when the first has no
  // prev. It walks prev links at most once around the path and keeps the first centre within 20
  // units of (x, y) in the plane.
  const CPPathNode *start = first->prev ? first->prev : path->GetNodes().back().get();
  const CPPathNode *found = nullptr;
  const CPPathNode *n = start;
  for (std::size_t i = 0; n && i < path->GetNodes().size(); ++i, n = n->prev)
    if (std::hypot(n->centre.x - x, n->centre.y - y) <= 20.0f) {
      found = n;
      break;
    }
  // Then it moves k steps along next links (k > 0) or prev links (k < 0), stopping at an open end
  // instead of failing.
  for (int i = 0; found && i < std::abs(k); ++i) {
    const CPPathNode *step = k > 0 ? found->next : found->prev;
    if (!step)
      break;
    found = step;
  }
  if (!found)
    return 0;
  lua_pushnumber(L, found->centre.x);
  lua_pushnumber(L, found->centre.y);
  // Answers x, y, a fixed 0.5, and the node's angle less a quarter turn.
  lua_pushnumber(L, 0.5);
  lua_pushnumber(L, CPSpline::Angle(*found) - kPi * 0.5f);
  return 4;
}

int ActivateAbilitiesAI(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  if (!racer)
    return 0;
  lua_pushnumber(L, racer->abilityCount);
  return 1;
}

int GetPlayerSpeedAI(lua_State *L) {
  CPCar *car = CarOf(ObjectArg<CPRacer>(L, 1));
  if (!car)
    return 0;
  lua_pushnumber(L, car->GetSpeed());
  return 1;
}

int PlayerNitroAI(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  CPCar *car = CarOf(racer);
  if (!car)
    return 0;
  // With only the racer given, the call is Nitro(0). With more arguments, the two numbers are
  // read, the brake is set, and an unlocked racer gets throttle 0 with its current steering kept.
  if (lua_gettop(L) < 2) {
    car->Nitro(0.0f);
    return 0;
  }
  NumberArg(L, 2);
  NumberArg(L, 3);
  car->SetBrake(true);
  if (!racer->locked)
    car->SetControls(0.0f, car->GetSteering());
  return 0;
}

int SetAbilitiesCountAI(lua_State *L) {
  if (CPRacer *racer = ObjectArg<CPRacer>(L, 1))
    racer->abilityCount = IntArg(L, 2);
  return 0;
}

int GetPlayerDirectionAI(lua_State *L) {
  CPRacer *racer = ObjectArg<CPRacer>(L, 1);
  if (!racer)
    return 0;
  PushVector(L, Forward(*racer));
  return 3;
}

int GetPlayerSplineAngle(lua_State *L) {
  // The path cursor lives in statics across calls. It restarts at the first node when argument 1
  // is true or the level's centre path has changed, and NearestPoint is handed it as its starting
  // point.
  static const CPPathNode *cursor = nullptr;
  static const CPSpline *cursorPath = nullptr;
  const CPSpline *path = CentrePath();
  CPRacer *player = Player();
  if (!path || !player || !path->GetFirstNode())
    return 0;
  if (BoolArg(L, 1) || cursorPath != path) {
    cursor = path->GetFirstNode();
    cursorPath = path;
  }
  const float angle = path->NearestPoint(player->GetPosition(), 20.0f, cursor);
  // Both answers lie in [0, 2 pi): first the player's heading, then the path angle from
  // NearestPoint.
  lua_pushnumber(L, Normalised(Heading(*player)));
  lua_pushnumber(L, Normalised(angle));
  return 2;
}

int Nearest(lua_State *L, int side) {
  CPVector3 at;
  CPLevel *level = Level();
  if (!level || !VectorArg(L, 1, side == CPRacer::kSunward ? "GetNearestSunwardPlayer" : "GetNearestMoonwardPlayer", at))
    return 0;
  const bool traffic = BoolArg(L, 4);
  std::vector<CPRacer *> candidates;
  const auto &racers = level->Racers();
  // Only the first 5 racers of the level are scanned, or the first 20 when argument 4 asks for
  // traffic. With traffic on, traffic racers count whatever their side.
  for (std::size_t i = 0; i < racers.size() && i < (traffic ? 20u : 5u); ++i)
    if (CPRacer *r = racers[i]; CPManagedObject::IsLive(r) &&
                                ((r->HasType(side) && r->damage < 100.0f) || (traffic && r->HasType(CPRacer::kTraffic))))
      candidates.push_back(r);
  if (CPRacer *p = Player(); p && p->HasType(side))
    candidates.push_back(p);
  CPRacer *best = nullptr;
  // A racer 10000 or more away is never chosen.
  float bestD = 10000.0f;
  for (CPRacer *r : candidates)
    if (const float d = glm::length(r->GetPosition() - at); d < bestD) {
      best = r;
      bestD = d;
    }
  if (!best)
    return 0;
  PushVector(L, best->GetPosition());
  // Answers x, y and z, then the racer as light userdata cast to CPManagedObject, then its
  // distance.
  lua_pushlightuserdata(L, static_cast<CPManagedObject *>(best));
  lua_pushnumber(L, bestD);
  return 5;
}

int GetNearestSunwardPlayer(lua_State *L) { return Nearest(L, CPRacer::kSunward); }
int GetNearestMoonwardPlayer(lua_State *L) { return Nearest(L, CPRacer::kMoonward); }

int GetAIDamage(lua_State *L) {
  // Takes either a racer object or a car id, through RacerArg.
  CPRacer *racer = RacerArg(L, 1);
  if (!racer)
    return 0;
  lua_pushnumber(L, racer->damage);
  return 1;
}

} // namespace

// Replaces any earlier data stored for the type.
void SetEnemyData(const std::string &type, const CPEnemyData &data) { EnemyTable()[type] = data; }

void RegisterAIFunctions() {
  ScriptTables().AddFamily(ScriptTable::Main, "AI drivers and paths",
                           {
                               {"GetAICount", GetAICount},
                               {"GetEnemyData", GetEnemyData},
                               {"CrossPlayerRay", CrossPlayerRay},
                               {"AddEnemy", AddEnemy},
                               {"GetPositionForEnemy", GetPositionForEnemy},
                               {"GetEnemyType", GetEnemyType},
                               {"IsEnemySourceNear", IsEnemySourceNear},
                               {"GetAIPositions", GetAIPositions},
                               {"GetSplineLinePoint", GetSplineLinePoint},
                               {"GetSplineLineCount", GetSplineLineCount},
                               {"GetClosestLineCenter", GetClosestLineCenter},
                               {"ActivateAbilitiesAI", ActivateAbilitiesAI},
                               {"GetPlayerSpeedAI", GetPlayerSpeedAI},
                               {"PlayerNitroAI", PlayerNitroAI},
                               {"SetAbilitiesCountAI", SetAbilitiesCountAI},
                               {"GetPlayerDirectionAI", GetPlayerDirectionAI},
                               {"GetPlayerSplineAngle", GetPlayerSplineAngle},
                               {"GetNearestSunwardPlayer", GetNearestSunwardPlayer},
                               {"GetNearestMoonwardPlayer", GetNearestMoonwardPlayer},
                               {"GetAIDamage", GetAIDamage},
                           });
}
