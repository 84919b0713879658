/*
 * Runs the race each frame once the level is loaded: lap counting, placings, checkpoints, boosts,
 * per-racer state and the ghost replay. SetupRace flattens the centre path into nodeRing.
 * CountLaps turns each racer's nearest ring node into progress and laps, and TakePlaceSlot and
 * Finish record the order. DecideOutcome turns the first three slots into a result sent to the
 * scripts. UpdateRace is the per-frame entry that calls all of these, then the registered frame
 * and racer hooks.
 */
#include "race/CPLevel.h"

#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "gamedata/CPGameData.h"
#include "race/CPAIRoster.h"
#include "race/CPCar.h"
#include "race/CPRaceState.h"
#include "race/CPRacer.h"
#include "race/CPSpline.h"
#include "race/CPWeapons.h"
#include "script/CPScriptManager.h"
#include "world/CPGameObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Gives null for objects that are no longer live, so stale pointers held in lists are skipped.
template <class T> T *Live(T *object) { return CPManagedObject::IsLive(object) ? object : nullptr; }

// One sixtieth of a second: the player's fixed update step.
constexpr float kPlayerStep = 0.016666668f;
// Thirty degrees in radians. A steering arrow shows once the node ahead lies further than this
// from the car's heading.
constexpr float kArrowAngle = 0.5235988f;

std::vector<CPLevel::FrameHook> &FrameHooks() {
  // Shared by every level for the program's lifetime; hooks run in the order they were added.
  static std::vector<CPLevel::FrameHook> hooks;
  return hooks;
}

std::vector<CPLevel::RacerHook> &RacerHooks() {
  static std::vector<CPLevel::RacerHook> hooks;
  return hooks;
}

void Send(const char *script, const char *function, const std::string &arguments = "") {
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToScript(script, function, arguments);
}

void ShowMessage(const char *key) { Send("game_interface", "show_message", key); }
void GameOver() { Send("jeep", "game_over"); }

// "time,<text of the key>,<seconds truncated to tenths>".
std::string TimeBonus(const char *key, float seconds) {
  // For example, 3.47 seconds becomes "time,<text>,3.400000": the value is truncated to tenths,
  // not rounded, then printed with %f. Without game data the text part is empty.
  std::string text;
  if (CPGameData *data = CPGameData::Instance())
    text = data->GetString(key);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, ",%f", static_cast<double>(std::trunc(seconds * 10.0f) / 10.0f));
  return "time," + text + buffer;
}

CPCar *CarOf(const CPRacer *racer) { return racer ? dynamic_cast<CPCar *>(racer->GetCar()) : nullptr; }

// The car's nose points along its local -y axis.
CPVector3 Forward(const CPRacer &racer) { return racer.GetRotation() * CPVector3(0.0f, -1.0f, 0.0f); }

CPLevelRecord *LevelRecord(int levelNumber) {
  CPGameData *data = CPGameData::Instance();
  if (!data || levelNumber < 1 || levelNumber > CPGameData::kLevelRecords)
    return nullptr;
  return &data->levelRecords[static_cast<std::size_t>(levelNumber - 1)];
}

} // namespace

void CPLevel::AddFrameHook(FrameHook hook) { FrameHooks().push_back(std::move(hook)); }
void CPLevel::AddRacerHook(RacerHook hook) { RacerHooks().push_back(std::move(hook)); }

int CPLevel::RacerIndex(const CPRacer *racer) const {
  for (std::size_t i = 0; i < racers_.size(); ++i)
    if (racers_[i] == racer)
      return static_cast<int>(i);
  return -1;
}

int CPLevel::NearestRingNode(const CPVector3 &at) const {
  // Only x and y count. Because the search starts from a squared distance of 100000, a position
  // more than about 316 units from every node gives -1.
  int best = -1;
  float bestD = 100000.0f;
  for (std::size_t i = 0; i < nodeRing.size(); ++i) {
    const float dx = nodeRing[i]->centre.x - at.x, dy = nodeRing[i]->centre.y - at.y;
    if (const float d = dx * dx + dy * dy; d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Turns a jump across the ring's seam into a short step. With 101 ring entries (100 distinct
// nodes), going from index 99 to 1 gives -98, which becomes +2. Steps smaller than 15 either way
// pass unchanged.
int CPLevel::WrapSteps(int d) const {
  const int n = static_cast<int>(nodeRing.size());
  if (d <= -15)
    d += n - 1;
  if (d >= 15)
    d -= n - 1;
  return d;
}

void CPLevel::SetupRace() {
  nodeRing.clear();
  // The first node closes the ring a second time, so a lap is N - 1 steps.
  if (const CPPathNode *first = GetCentrePath() ? GetCentrePath()->GetFirstNode() : nullptr) {
    // Follows prev when reversed. An open path stops at its end without the closing entry.
    const CPPathNode *n = first;
    do {
      nodeRing.push_back(n);
      n = reversed ? n->prev : n->next;
    } while (n && n != first);
    if (n == first)
      nodeRing.push_back(first);
  }
  CPRacer *player = GetPlayer();
  playerNode = player ? NearestRingNode(player->GetPosition()) : -1;
  // The start node is the ring node nearest the midpoint between the poles.
  startNode = NearestRingNode(startMidpoint);
  for (int i = 0; i < kTrackedRacers; ++i) {
    racerNodes[i] = -1;
    racerLapProgress[i] = 0;
    // The player's slot is left at -1; only live AI racers among the first kTrackedRacers get a
    // starting node.
    if (static_cast<std::size_t>(i) < racers_.size() && IsLive(racers_[i]) && !racers_[i]->HasType(CPRacer::kPlayer))
      racerNodes[i] = NearestRingNode(racers_[i]->GetPosition());
  }
  playerLapProgress = 0;
  // The start line is flattened so that CountLaps' lap test works in the ground plane.
  startLine.z = 0.0f;
}

void CPLevel::Update() {
  const CPKernel *kernel = CPKernel::Instance();
  UpdateRace(kernel ? kernel->GetFrameTime() : 0.0f);
}

void CPLevel::UpdateRace(float dt) {
  CPRaceState &state = CPRaceState::Get();
  // The outcome is decided first, from the places taken in earlier frames.
  if (!raceOver)
    DecideOutcome();

  // The checkpoint countdown runs outside single mode, in a started and unfinished race, once a
  // first checkpoint is passed. When it runs out, the race is lost.
  if (state.levelStarted && currentCheckpoint != -1 && !finished && !raceOver && !singleMode) {
    checkpointTime -= dt;
    if (checkpointTime <= 0.0f) {
      Send("game_interface", "checkpoint", "timeout!,1");
      ShowMessage("lost!");
      GameOver();
      finished = raceOver = true;
      checkpointTime = 0.0f;
    }
  }

  if (g_rolling != 0)
    DirectCamera(dt);

  raceClock += dt;
  levelTime -= dt;
  CountLaps();
  if (raceStarted) {
    state.CurrentRoundTime() += dt;
    state.raceTime += dt;
  }
  // level_failed is posted only once, when the level clock runs out.
  if (levelTime < 0.0f && !levelFailedSent) {
    levelTime = 0.0f;
    if (CPScriptManager *scripts = CPScriptManager::Instance())
      scripts->PostToCategory("main", "level_failed", "");
    levelFailedSent = true;
  }

  if (g_rolling == 0) {
    // Accumulates frame time and steps the player in fixed 1/60 s steps. A 0.04 s frame gives two
    // steps and carries about 0.0067 s into the next frame.
    fixedRemainder += dt;
    CPRacer *player = GetPlayer();
    while (fixedRemainder >= kPlayerStep) {
      if (player)
        UpdateRacer(*player, kPlayerStep);
      fixedRemainder -= kPlayerStep;
    }
  }
  FollowPlayer(dt);

  CPAIRoster *roster = CPAIRoster::Instance();
  for (std::size_t i = 0; i < racers_.size(); ++i) {
    // With traffic off, only the first kTrackedRacers are updated.
    if (!trafficActive && i >= static_cast<std::size_t>(kTrackedRacers))
      break;
    CPRacer *racer = Live(racers_[i]);
    if (!racer)
      continue;
    if (roster) {
      const AI_Vehicle *driver = roster->GetDriver(static_cast<int>(i));
      // A driver slot that holds another racer is rebound to this one before the update.
      if (driver && driver->GetRacer() != racer)
        roster->Drive(static_cast<int>(i), racer, CPVector3(0.0f), 0.0f, nullptr, 0.0f, 0.0f);
    }
    UpdateRacer(*racer, dt);
    if (i < static_cast<std::size_t>(kTrackedRacers))
      state.racerPositions[std::to_string(i)] = CPVector2(racer->GetPosition());
  }

  BoostPads(dt);
  if (!singleMode)
    PassCheckpoints();
  if (timeMode)
    SampleGhost();
  ReplayGhost();
  UpdateLensFlare();

  // Hooks run last, so they see this frame's results.
  for (const FrameHook &hook : FrameHooks())
    hook(*this, dt);
}

void CPLevel::DecideOutcome() {
  // A second or third place finishes only when placeToFinish reaches the bound. For second place,
  // placeToFinish 0 loses and 1 finishes.
  auto decide = [&](const char *place, int bound) {
    Send("game_interface", "place", place);
    raceOver = true;
    ShowMessage(placeToFinish < bound ? "lost!" : "finish!");
    GameOver();
    finished = true;
  };
  if (placeSlots[0] == kPlayerSlot) {
    if (timeMode) {
      CPLevelRecord *record = LevelRecord(levelNumber);
      const std::vector<float> &times = CPRaceState::Get().RoundTimes();
      // currentRound has already moved past the lap just driven, and rounds are 1-based, so round
      // 2 reads times[0].
      const int previous = CPRaceState::Get().currentRound - 2;
      const float last = previous >= 0 && previous < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(previous)] : 0.0f;
      const float best = record ? record->bestTime : 0.0f;
      // A zero best time means no record yet. A record is replaced only by a strictly faster time,
      // together with the car and the ghost samples that drove it.
      if (best != 0.0f && best <= last) {
        ShowMessage("lost!");
      } else {
        if (record) {
          record->bestTime = last;
          record->carName = playerCarName;
          record->samples = ghostSamples;
        }
        ShowMessage("finish!");
      }
      GameOver();
    } else {
      Send("game_interface", "place", "1st");
      // A first place sends its message only when placeToFinish is non-negative; raceOver is set
      // either way.
      if (placeToFinish >= 0) {
        ShowMessage("finish!");
        GameOver();
      }
    }
    raceOver = finished = true;
  } else if (placeSlots[1] == kPlayerSlot) {
    decide("2nd", 1);
  } else if (placeSlots[2] == kPlayerSlot) {
    decide("3rd", 2);
  }
  // All three places taken without the player counts as a loss.
  if (!raceOver && placeSlots[0] != -1 && placeSlots[1] != -1 && placeSlots[2] != -1) {
    raceOver = true;
    ShowMessage("lost!");
    GameOver();
    finished = true;
  }
}

// placeSlots hold the first three finishers in order, each as kPlayerSlot or a racer index. A
// repeat finisher or a fourth one is ignored.
void CPLevel::TakePlaceSlot(int who) {
  for (int slot : placeSlots)
    if (slot == who)
      return;
  for (int &slot : placeSlots)
    if (slot == -1) {
      slot = who;
      return;
    }
}

void CPLevel::Finish(CPRacer *racer) {
  // finishPlace is 1-based and set once; a racer already placed is not counted again.
  if (!racer || racer->finishPlace != 0)
    return;
  finishOrder.push_back(racer);
  racer->finishPlace = static_cast<int>(finishOrder.size());
}

void CPLevel::CountLaps() {
  const int n = static_cast<int>(nodeRing.size());
  if (n == 0)
    return;
  CPRaceState &state = CPRaceState::Get();
  // The thresholds keep a lap from counting again while a racer waits at the
  // start node on a short ring.
  const int playerLap = std::max(n - 20, n / 2);
  // With 101 ring entries the player needs 81 steps and an AI racer 51. On a 60-entry ring the
  // player needs 40 and an AI racer 30.
  const int racerLap = std::max(n - 50, n / 2);

  if (CPRacer *player = GetPlayer()) {
    const int g = NearestRingNode(player->GetPosition());
    if (g >= 0) {
      if (g != playerNode) {
        // A racer's first node adds no progress. After that, each change adds the wrapped step
        // count, which is negative when driving backwards.
        const int d = playerNode < 0 ? 0 : WrapSteps(g - playerNode);
        playerLapProgress += d;
        state.raceProgress += d;
        playerNode = g;
      }
      if (playerLapProgress >= playerLap && g == startNode) {
        const CPVector3 along = glm::length(CPVector2(startLine)) > 1e-6f
                                    ? glm::normalize(CPVector3(startLine.x, startLine.y, 0.0f))
                                    : CPVector3(1.0f, 0.0f, 0.0f);
        CPVector3 offset = startMidpoint - player->GetPosition();
        offset.z = 0.0f;
        // The lap counts only when the player is within 2 units of the line through the poles,
        // measured in the ground plane. If both poles are at the same place, the line is taken
        // along x.
        if (glm::length(glm::cross(offset, along)) <= 2.0f) {
          player->lapEnds.push_back(raceClock);
          state.currentRound += 1;
          state.CurrentRoundTime() = 0.0f;
          playerLapProgress = 0;
          // Progress is reset to whole laps: with 101 entries, starting round 3 gives 200.
          state.raceProgress = (n - 1) * (state.currentRound - 1);
          // With 3 rounds, the player finishes when currentRound becomes 4.
          if (state.numRounds < state.currentRound) {
            TakePlaceSlot(kPlayerSlot);
            Finish(player);
          } else if (state.numRounds == state.currentRound) {
            ShowMessage("posledniy_krug!");
          } else {
            ShowMessage("krug_proiden!");
          }
        }
      }
      // In round 1, while progress is still under 70, standing on the start node holds the race
      // progress at 0.
      if (playerLapProgress < playerLap && g == startNode && playerLapProgress < 70 && state.currentRound == 1)
        state.raceProgress = 0;
    }
  }

  for (int i = 0; i < kTrackedRacers && static_cast<std::size_t>(i) < racers_.size(); ++i) {
    CPRacer *racer = Live(racers_[static_cast<std::size_t>(i)]);
    if (!racer || racer->HasType(CPRacer::kPlayer))
      continue;
    const int b = NearestRingNode(racer->GetPosition());
    if (b < 0)
      continue;
    const std::string key = std::to_string(i);
    if (b != racerNodes[i]) {
      const int d = racerNodes[i] < 0 ? 0 : WrapSteps(b - racerNodes[i]);
      state.racerProgress[key].progress += d;
      racerLapProgress[i] += d;
      racerNodes[i] = b;
    }
    // AI laps count only at the start node, without the start-line distance test that the player
    // gets.
    if (b != startNode)
      continue;
    CPRacerProgress &entry = state.racerProgress[key];
    if (racerLapProgress[i] >= racerLap) {
      entry.laps += 1;
      entry.progress = (n - 1) * (entry.laps - 1);
      racer->lapEnds.push_back(raceClock);
      if (state.numRounds < entry.laps) {
        TakePlaceSlot(i);
        Finish(racer);
      }
      racerLapProgress[i] = 0;
    }
    // An AI racer's progress is held at 0 at the start node while it is early in its first lap.
    if (entry.laps == 1 && entry.progress < 70)
      entry.progress = 0;
  }
}

void CPLevel::UpdateRacer(CPRacer &racer, float dt) {
  if (racer.timeBonus > 0.0f)
    racer.timeBonus = std::max(0.0f, racer.timeBonus - dt);
  const bool isPlayer = &racer == GetPlayer();
  // A racer is marked dead only once, on the first frame it is destroyed. The player's defeat
  // message follows 3 seconds later.
  if (racer.IsDestroyed() && !racer.dead) {
    racer.dead = true;
    racer.deadTime = 0.0f;
    if (isPlayer) {
      ShowMessage("proigrish!");
      GameOver();
    }
  } else if (racer.dead) {
    racer.deadTime += dt;
    if (isPlayer && racer.deadTime >= 3.0f && racer.deadTime <= 20.0f) {
      Send("main", "defeat");
      // Setting 666 puts the time past the 20-second window, so defeat is sent only once.
      racer.deadTime = 666.0f;
    }
  }

  if (isPlayer) {
    if (const CPCar *car = CarOf(&racer)) {
      // Drift time builds while the car slides. A slide longer than 0.5 s earns a time bonus when
      // it ends.
      if (car->GetSlideState() > 0.0f) {
        racer.driftTime += dt;
      } else {
        if (racer.driftTime > 0.5f)
          Send("game_interface", "bonus_points2", TimeBonus("drift_time", racer.driftTime));
        racer.driftTime = 0.0f;
      }
    }
    int side = 0;
    if (playerNode >= 0 && nodeRing.size() > 1) {
      // Looks 4 nodes ahead, wrapping over the N - 1 distinct nodes, so on a 101-entry ring node
      // 98 looks at node 2.
      const std::size_t ahead = (static_cast<std::size_t>(playerNode) + 4) % (nodeRing.size() - 1);
      const CPVector2 to = CPVector2(nodeRing[ahead]->centre) - CPVector2(racer.GetPosition());
      const CPVector2 fwd(Forward(racer));
      if (glm::length(to) > 1e-6f && glm::length(fwd) > 1e-6f) {
        const float cosine = glm::dot(glm::normalize(to), glm::normalize(fwd));
        // The side is 1 when the target lies counter-clockwise of the heading (positive cross
        // product), -1 when clockwise, and 0 within 30 degrees. The side is sent every frame.
        if (std::acos(std::clamp(cosine, -1.0f, 1.0f)) > kArrowAngle)
          side = fwd.x * to.y - fwd.y * to.x > 0.0f ? 1 : -1;
      }
    }
    Send("game_interface", "update_arrows", std::to_string(side));
  }

  for (const RacerHook &hook : RacerHooks())
    hook(*this, racer, dt);
}

void CPLevel::FollowPlayer(float dt) { FollowCamera(dt); }

void CPLevel::BoostPads(float dt) {
  boostCooldown = std::max(0.0f, boostCooldown - dt);
  CPRacer *player = GetPlayer();
  for (CPGameObject *arrow : arrows) {
    if (!Live(arrow))
      continue;
    const CPAxisAlignedBox &box = arrow->GetBoundingBox();
    if (player && box.Contains(player->GetPosition())) {
      if (CPCar *car = CarOf(player)) {
        // The sound plays only when the pad actually adds nitro and at least 2 s have passed since
        // the last one. The fill itself happens on every frame spent inside the box.
        if (car->nitro < 100.0f && boostCooldown == 0.0f) {
          PlayRaceSound("fast");
          boostCooldown = 2.0f;
        }
        car->nitro = 100.0f;
      }
    }
    // AI racers are filled on any pad they stand on, without sound.
    for (CPRacer *racer : racers_)
      if (Live(racer) && box.Contains(racer->GetPosition()))
        if (CPCar *car = CarOf(racer))
          car->nitro = 100.0f;
  }
}

void CPLevel::PassCheckpoints() {
  CPRacer *player = GetPlayer();
  if (!player || finished)
    return;
  const CPVector3 &at = player->GetPosition();
  for (std::size_t i = 0; i < checkpoints.size(); ++i) {
    // The current checkpoint is skipped, so standing inside it does not count it again.
    if (static_cast<int>(i) == currentCheckpoint)
      continue;
    CPGameObject *object = Live(checkpoints[i].object);
    if (!object || !object->GetBoundingBox().Contains(at))
      continue;
    const int count = static_cast<int>(checkpoints.size());
    checkpointsPassed += 1;
    // Time left on the clock is sent as a bonus before the clock is reset to this checkpoint's
    // allowance.
    if (checkpointTime > 0.0f)
      Send("game_interface", "bonus_points", TimeBonus("bonus_time", checkpointTime));
    checkpointTime = checkpoints[i].radius;
    // The message ends in ",0" for the race's first checkpoint and ",1" after. It is left out in
    // round 3 on the pass that completes a full set plus one.
    if (!(CPRaceState::Get().currentRound == 3 && checkpointsPassed == count + 1))
      Send("game_interface", "checkpoint", currentCheckpoint == -1 ? "checkpoint!,0" : "checkpoint!,1");
    previousCheckpoint = currentCheckpoint;
    currentCheckpoint = static_cast<int>(i);
    // After a full set the count starts again at 1.
    if (checkpointsPassed > count)
      checkpointsPassed = 1;
    return;
  }
}

void CPLevel::SampleGhost() {
  CPRacer *player = GetPlayer();
  // A sample is taken at most every 0.05 s of race time.
  if (!player || raceClock - sampleClock <= 0.05f)
    return;
  CPGhostSample sample;
  const CPVector3 &p = player->GetPosition();
  const CPQuaternion &q = player->GetRotation();
  sample.position[0] = p.x, sample.position[1] = p.y, sample.position[2] = p.z;
  sample.rotation[0] = q.x, sample.rotation[1] = q.y, sample.rotation[2] = q.z, sample.rotation[3] = q.w;
  sample.clock = raceClock;
  ghostSamples.push_back(sample);
  sampleClock = raceClock;
}

void CPLevel::ReplayGhost() {
  const CPLevelRecord *record = LevelRecord(levelNumber);
  if (!ghost_ || !record || record->samples.empty())
    return;
  const std::vector<CPGhostSample> &samples = record->samples;
  const int last = static_cast<int>(samples.size()) - 1;
  ghostCursor = std::clamp(ghostCursor, 0, last);
  // The cursor only moves forward, to the first sample at or after the race clock, and is clamped
  // to the record's range.
  while (samples[static_cast<std::size_t>(ghostCursor)].clock < raceClock && ghostCursor < last)
    ++ghostCursor;
  const CPGhostSample &to = samples[static_cast<std::size_t>(ghostCursor)];
  // Before the second sample or after the last one there is nothing to blend, so the ghost stays
  // where it was.
  if (to.clock < raceClock || ghostCursor == 0)
    return;
  const CPGhostSample &from = samples[static_cast<std::size_t>(ghostCursor - 1)];
  const float span = to.clock - from.clock;
  // Linear blend: with samples at 1.0 s and 1.1 s and the clock at 1.04, f is 0.4. The rotation is
  // taken from the later sample without blending.
  const float f = span > 0.0f ? (raceClock - from.clock) / span : 1.0f;
  const CPVector3 a(from.position[0], from.position[1], from.position[2]);
  const CPVector3 b(to.position[0], to.position[1], to.position[2]);
  ghost_->SetPosition(a + (b - a) * f);
  ghost_->SetRotation(cpm::Quaternion(to.rotation[0], to.rotation[1], to.rotation[2], to.rotation[3]));
  ghost_->UpdateTransform();
}
