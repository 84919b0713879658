#pragma once

#include "core/CPManagedObject.h"
#include "core/CPSmartPointer.h"
#include "platform/gfx/PGfxTypes.h"
#include "gamedata/CPGameData.h"
#include "race/CPCamera.h"
#include "race/CPLevelFlare.h"
#include "world/CPMath.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

class CPGameObject;
class CPLevelBranch;
class CPObjUpdater;
class CPRacer;
class CPSpline;
struct CPPathNode;
struct CPRayQuery;

// The single live level: its objects, its racers, the player's racer and
// the spatial tree of its static objects. It owns the objects and racers
// handed to it.
class CPLevel : public CPManagedObject {
public:
  // The priority of the per-frame update that applies the race rules.
  static constexpr int kUpdatePriority = 500;
  CPLevel();
  ~CPLevel() override;

  std::uint32_t GetMemorySize() const override { return sizeof(CPLevel); }
  std::string GetTypeName() const override { return "CPLevel"; }

  static CPLevel *Instance() { return instance_; }

  void AddObject(CPGameObject *object);
  void AddRacer(CPRacer *racer);
  // Takes the racer out of the race; the level still owns it.
  void RemoveRacer(CPRacer *racer);
  void SetPlayer(CPRacer *player);
  // Builds and splits the tree over the given objects (not taken).
  void BuildTree(const std::vector<CPGameObject *> &objects);

  const std::vector<CPGameObject *> &Objects() const { return objects_; }
  const std::vector<CPRacer *> &Racers() const { return racers_; }
  CPRacer *GetPlayer() const;
  CPLevelBranch *GetTree() const { return tree_.get(); }
  // The drawn level ("<name>.rdf"); in the scene from StartLevel to StopLevel.
  CPGameObject *GetLevelMesh() const { return levelMesh_.get(); }
  // The ground quad of the `plane` setting, or null.
  CPGameObject *GetTerrain() const { return terrain_.get(); }
  // What is drawn besides the tree and the racers: the ground, and the level
  // mesh while it is in the scene.
  std::vector<CPGameObject *> SceneObjects() const;

  // The tree (when `quadlevels` is 0) and, near the player, the level's
  // objects; the query's end point is written. Whether anything was hit.
  bool RayTest(CPRayQuery &query);
  // The same, testing the player's racer too.
  bool RayTestWithPlayer(CPRayQuery &query);
  // The racers in order until one is hit, else the player's racer.
  bool RayTestRacers(CPRayQuery &query);

  // The level's one lens flare, replacing (and destroying) the one before,
  // with the world point of its source.
  void SetLensFlare(std::unique_ptr<CPLevelFlare> flare, const CPVector3 &point);
  CPLevelFlare *GetLensFlare() const { return lensFlare_.get(); }
  const CPVector3 &GetFlarePoint() const { return flarePoint_; }
  // Once a frame with the `lensflare` setting on: whether the source is in
  // sight and where, then the flare's own update.
  void UpdateLensFlare();

  // Pushes Moonward racers within radius of (x, y) against their motion.
  void CheckIntersection(float x, float y, float radius);

  // The paths along the road: the centre "c_path" and the lanes "left" and
  // "right", owned by the level.
  void SetPaths(std::unique_ptr<CPSpline> centre, std::unique_ptr<CPSpline> left, std::unique_ptr<CPSpline> right);
  CPSpline *GetCentrePath() const { return centrePath_.get(); }
  CPSpline *GetLeftPath() const { return leftPath_.get(); }
  CPSpline *GetRightPath() const { return rightPath_.get(); }

  // Reads "Data\Levels\<name>.lvl" and builds the level from it: scene
  // objects, checkpoints, gates, enemy sources, start line, the three paths,
  // the enemies and the player. False, with a log line and the level as it
  // was, when the name leaves the folder, the file does not read or a record
  // the race needs is missing.
  bool LoadLevel(const std::string &name, bool singleMode, bool timeMode);
  // Puts the AI roster and the physics world to work and tells the menu.
  void StartLevel();
  // Takes the roster, the physics world and the updater off work and
  // releases the content.
  void StopLevel();

  // One frame of the race of dt seconds: outcome, checkpoint timer, clocks,
  // laps and places, the player's and the racers' updates, camera, boost
  // pads, checkpoints, ghost. The updater runs it with the kernel's frame.
  void Update();
  void UpdateRace(float dt);
  // The node ring, the start node and every racer's node, from the centre
  // path; the lap counters back to 0.
  void SetupRace();
  // The racer update's part of the race: timers, destruction, drift and the
  // direction hint for the player, then the racer hooks.
  void UpdateRacer(CPRacer &racer, float dt);

  // Work of the race's other parts run inside the level's frame. Frame hooks
  // run once a frame after the racers' updates (shots in flight); racer hooks
  // in every racer's update (pickups, firing). They live for the process.
  using FrameHook = std::function<void(CPLevel &, float dt)>;
  using RacerHook = std::function<void(CPLevel &, CPRacer &, float dt)>;
  static void AddFrameHook(FrameHook hook);
  static void AddRacerHook(RacerHook hook);

  // The ring index of the node nearest to the point in the xy plane; -1 with
  // an empty ring.
  int NearestRingNode(const CPVector3 &at) const;
  // A step of d nodes corrected for the ring's seam.
  int WrapSteps(int d) const;
  CPObjUpdater *GetUpdater() const { return updater_.get(); }
  CPGameObject *GetGhost() const { return ghost_.get(); }
  // The index of the racer in the racer list; -1 when it is not there.
  int RacerIndex(const CPRacer *racer) const;

  struct Checkpoint {
    CPGameObject *object = nullptr; // null when its model did not load
    CPVector3 position{0.0f};
    float radius = 9.0f;
  };
  struct SpawnPoint {
    CPVector3 position{0.0f};
    CPQuaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  static constexpr int kModelResourceKind = 20;
  static constexpr int kRoadResourceKind = 19;
  static constexpr int kLevelMeshResourceKind = 0;
  static constexpr int kTerrainResourceKind = 17;
  static constexpr float kTerrainHeight = -0.6f;

  int levelNumber = 0;
  float levelTime = 0.0f;
  std::string playerCarName = "zil_130_";
  std::string loadedCarName;
  bool singleMode = false, timeMode = false;
  std::vector<Checkpoint> checkpoints;
  std::vector<CPGameObject *> arrows;
  std::map<int, CPGameObject *> gates;
  std::map<std::string, CPVector3> enemySources;
  std::vector<SpawnPoint> spawnPoints;
  SpawnPoint playerStart;
  std::vector<std::string> racerNames;
  // From the right start pole to the left one, and the point between them.
  CPVector3 startLine{0.0f}, startMidpoint{0.0f};
  const CPPathNode *firstNode = nullptr;
  // The game camera, new with every load.
  CPSmartPointer<CPCamera> camera;
  // The level's directional light; the renderer adds it to every frame and
  // the sky sets its direction and colour.
  PGfxLight light;

  // Camera presets of the three camera modes, from the cars' descriptions.
  struct CameraPreset {
    float distance = 7.0f, height = 2.0f, angle = 0.0f;
    float angleDivisor = 0.0f, distanceDivisor = 0.0f, blur = 0.0f, fov = 50.0f;
  };
  CameraPreset cameraPresets[3];
  // The values of the mode in use, which the camera follow reads.
  CameraPreset activeCamera;
  int cameraMode = 0;
  CPRacer *followedRacer = nullptr;
  // The roaming views' state (SetCamera).
  bool viewFlag = false;
  float viewTimer = 0.0f, viewSign = 1.0f;
  float storedHeading = 0.0f;
  // The camera director of the `rolling` mode: its clock, its view index and,
  // while one of its roaming views is on, that view's elevation (-pi/2 looks
  // straight down on the car).
  float directorTimer = 0.0f;
  int directorView = 0;
  bool roaming = false;
  float roamPitch = -1.5707964f;
  // Every 1.5 s of `rolling` mode: a new roaming view or a new chase mode.
  void DirectCamera(float dt);
  // A player's description fills modes 0, 1 and 2; an enemy's its chase
  // values into mode 1.
  void ReadCameraPresets(const tinyxml2::XMLDocument &description, bool enemy);
  // Makes the mode's presets active: camera mode, free mode, blur centre,
  // for modes 0 and 1 the heading from the player's car, and the player's
  // engine volume for the mode.
  void SetCameraMode(int mode);
  // One frame of the camera following the followed racer.
  void FollowCamera(float dt);

  // Race state the cars and their drivers read.
  bool reversed = false;    // the race runs the centre path backwards
  bool finished = false;    // the player's run has ended
  bool damageMessage = false; // a damage message is to be shown
  float playerSpeed = 0.0f; // the player's car, stored each frame
  float width = 0.0f, depth = 0.0f;

  // The race rules' state, reset by StartLevel.
  static constexpr int kPlayerSlot = 10;
  static constexpr int kTrackedRacers = 5;
  int placeSlots[3] = {-1, -1, -1};
  bool raceOver = false;
  int placeToFinish = 0;
  int currentCheckpoint = -1, previousCheckpoint = -1;
  int checkpointsPassed = 0;
  float checkpointTime = 0.0f;
  bool levelFailedSent = false;
  float raceClock = 0.0f, sampleClock = 0.0f;
  std::vector<CPGhostSample> ghostSamples;
  int ghostCursor = 0;
  float boostCooldown = 0.0f;
  std::vector<const CPPathNode *> nodeRing;
  int startNode = 0;
  int playerNode = -1, playerLapProgress = 0;
  int racerNodes[kTrackedRacers] = {-1, -1, -1, -1, -1};
  int racerLapProgress[kTrackedRacers] = {};
  bool raceStarted = false;
  bool trafficActive = true;
  float fixedRemainder = 0.0f;
  // The number of transports the load made driver slots for.
  int transports = 0;
  // The shown numbered gate (ShowCheckPoint); null when none is shown.
  CPGameObject *shownCheckpoint = nullptr;
  // Every racer that completed its rounds, the player included, in order.
  std::vector<CPRacer *> finishOrder;

private:
  // The level light, the renderer's level defaults and the level's sky.
  void SetUpRenderer();
  // Loads "land.rdf" as one quad over the level, textured for the level,
  // and makes it the physics world's ground.
  void BuildTerrain(const std::string &name);
  void ReleaseContent();
  // Gives AI driver slot `index` the three paths.
  void GiveLanes(std::size_t index);
  void DecideOutcome();
  void CountLaps();
  void PassCheckpoints();
  void SampleGhost();
  void ReplayGhost();
  void BoostPads(float dt);
  void FollowPlayer(float dt);
  void Finish(CPRacer *racer);
  void TakePlaceSlot(int who);
  void DetachRacers();
  bool LevelRayTest(CPRayQuery &query, bool withPlayer);

  static CPLevel *instance_;
  std::vector<CPGameObject *> objects_;
  std::vector<CPRacer *> racers_;
  CPRacer *player_ = nullptr;
  std::unique_ptr<CPLevelBranch> tree_;
  std::unique_ptr<CPSpline> centrePath_, leftPath_, rightPath_;
  std::vector<CPGameObject *> gateObjects_;
  std::unique_ptr<CPLevelFlare> lensFlare_;
  CPVector3 flarePoint_{0.0f};
  std::unique_ptr<CPObjUpdater> updater_;
  std::unique_ptr<CPGameObject> ghost_;
  std::unique_ptr<CPGameObject> roadPhysics_;
  std::unique_ptr<CPGameObject> levelMesh_;
  bool levelMeshInScene_ = false;
  std::unique_ptr<CPGameObject> terrain_;
  std::vector<CPRacer *> removedRacers_;
};
