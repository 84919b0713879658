/*
 * Loads a level from its binary file into the running game, and starts and stops it. LoadLevel
 * checks the file completely first. It then clears the previous level and walks the object records
 * to set start points, gates, checkpoints, enemy sources and scene objects. After that it builds
 * the three paths, the ground, the road physics and the spatial tree, and finally creates the
 * enemy racers and the player. StartLevel resets the race state and puts the AI, physics and
 * level-update tasks into the kernel. StopLevel suspends those tasks and releases what LoadLevel
 * made.
 */
#include "race/CPLevel.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderObject.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPGameData.h"
#include "race/CPAIRoster.h"
#include "race/CPLevelFile.h"
#include "race/CPPhysicData.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceState.h"
#include "race/CPBonuses.h"
#include "race/CPRacer.h"
#include "race/CPShotPool.h"
#include "race/CPSpline.h"
#include "race/CPWeapons.h"
#include "script/CPScriptManager.h"
#include "core/CPSettings.h"
#include "world/CPObjUpdater.h"
#include "world/CPGameObject.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The file stores the inverse of the rotation an object is placed with.
CPQuaternion Placed(const CPVector4 &stored) { return cpm::Quaternion(-stored.x, -stored.y, -stored.z, stored.w); }

// Returns null when the model does not load, and each caller decides what a missing model means.
// The transform is refreshed after position and rotation are set, before the object is used.
CPGameObject *PlaceModel(const std::string &model, const CPLevelObjectRecord &record) {
  CPGameObject *object = CPRacer::LoadObject(model, CPLevel::kModelResourceKind);
  if (!object)
    return nullptr;
  object->ClearShadowFlag();
  object->SetPosition(record.position);
  object->SetRotation(Placed(record.rotation));
  object->UpdateTransform();
  object->SetPassFlag(true);
  return object;
}

std::unique_ptr<CPSpline> BuildPath(const CPLevelPathRecord &record) {
  auto path = std::make_unique<CPSpline>();
  path->SetSegments(record.name, record.closed, record.segments);
  // Nodes are built from the segments here; SetupRace later walks the centre path's nodes.
  path->BuildNodes();
  return path;
}

// Only the names level1 to level10 set a number: "level7" gives 7, while any other name keeps the
// number the level already had.
int LevelNumber(const std::string &name, int current) {
  for (int i = 1; i <= 10; ++i)
    if (name == "level" + std::to_string(i))
      return i;
  return current;
}

std::string EnemyModel(const std::string &level) {
  static const std::map<std::string, std::string> models = {
      {"level3", "subaru"}, {"level5", "subaru"}, {"level4", "celica"}, {"level6", "celica"},
      {"level7", "lister"}, {"level8", "lister"}, {"level2", "viper"},  {"level9", "viper"},
      {"level1", "tvr"},    {"level10", "tvr"},
  };
  auto it = models.find(level);
  // A level name not listed gives an empty string.
  return it == models.end() ? std::string() : it->second;
}

// The mesh visual of a car: its own, else the first one among its parts.
CPRenderObject *CarVisual(CPGameObject *object) {
  // Depth first: the object's own visual, then the whole subtree of child 0 before child 1.
  if (auto *visual = dynamic_cast<CPRenderObject *>(object->GetVisual()))
    return visual;
  for (std::size_t i = 0; i < object->GetChildCount(); ++i)
    if (CPGameObject *child = object->GetChild(i))
      if (CPRenderObject *visual = CarVisual(child))
        return visual;
  return nullptr;
}

// Cars dent: their mesh is drawn from its own vertices, grouped for damage.
void MakeDeformable(CPRacer *racer) {
  if (CPRenderObject *visual = CarVisual(racer)) {
    // The mesh is made non-static before its vertices are grouped into deformation clusters.
    visual->SetStatic(false);
    visual->BuildDeformationClusters();
  }
}

// The ground quad: four vertices at z = -0.6 over the level's extent, the
// detail coordinates repeating every five units.
void SetTerrainQuad(CPGameObject &terrain, float width, float depth) {
  // For the 3000-unit level, x and y are 1500 and the detail coordinates run to 600.
  const float x = width / 2, y = depth / 2, z = CPLevel::kTerrainHeight;
  const float u = 0.2f * width, v = 0.2f * depth;
  std::vector<CPMeshVertex> vertices = {
      {-x, -y, z, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0},
      {x, -y, z, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, u, 0},
      {x, y, z, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, u, v},
      {-x, y, z, 0, 0, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 0, v},
  };
  auto *visual = dynamic_cast<CPRenderObject *>(terrain.GetVisual());
  if (!visual) {
    visual = new CPRenderObject(&terrain);
    terrain.SetVisual(visual);
  }
  visual->SetStatic(false);
  // Two triangles, 0-1-2 and 0-2-3, wound counter-clockwise when seen from above (+z).
  visual->SetMesh(std::move(vertices), {0, 1, 2, 0, 2, 3});
  terrain.SetBoundingBox(CPBoundingBox(CPVector3(0.0f, 0.0f, z), CPVector3(x, y, 0.0f)));
}

// A racer with the model's visual and boxes, placed 2 units above its start.
CPRacer *MakeRacer(const std::string &name, const std::string &model, const CPLevel::SpawnPoint &at) {
  auto *racer = new CPRacer;
  // The loaded object is a template. Its contents are copied, its physics data moves to the racer
  // with the owner switched, and the template is deleted. Without the model, the racer still
  // exists bare at its start.
  if (CPGameObject *tree = CPRacer::LoadObject(model, CPLevel::kModelResourceKind)) {
    racer->CopyFrom(tree);
    if (std::unique_ptr<CPPhysicDataBase> physics = tree->TakePhysicData()) {
      if (auto *data = dynamic_cast<CPPhysicData *>(physics.get()))
        data->SetOwner(racer);
      racer->SetPhysicData(std::move(physics));
    }
    delete tree;
  }
  racer->SetName(name);
  racer->carModelName = model;
  racer->SetPosition(at.position + CPVector3(0.0f, 0.0f, 2.0f));
  racer->SetRotation(at.rotation);
  racer->UpdateTransform();
  racer->Activate(200);
  return racer;
}

} // namespace

bool CPLevel::LoadLevel(const std::string &name, bool single, bool time) {
  // Everything that can fail is checked before DetachRacers and ReleaseContent. A rejected name,
  // an unreadable file or a missing record therefore leaves the current level untouched.
  if (!AcceptScriptFileName("InitLevel", name))
    return false;
  const std::string path = "Data\\Levels\\" + name + ".lvl";
  CPFileReader reader(path, false);
  CPLevelFile file;
  if (reader.Load() != 0) {
    GetLog().Print(0, "%s: the level file does not read\n", path.c_str());
    return false;
  }
  if (!file.Read(reader))
    return false;
  if (const std::vector<std::string> missing = file.MissingRecords(); !missing.empty()) {
    std::string names;
    for (const std::string &m : missing)
      names += (names.empty() ? "\"" : ", \"") + m + "\"";
    GetLog().Print(0, "%s: the level has no %s record\n", path.c_str(), names.c_str());
    return false;
  }

  DetachRacers();
  ReleaseContent();
  singleMode = single;
  timeMode = time;
  levelNumber = LevelNumber(name, levelNumber);
  // Every level is 3000 by 3000 units; the terrain quad and GetLevelSize read these values.
  width = depth = 3000.0f;
  SetUpRenderer();
  CPRaceState &state = CPRaceState::Get();
  // The transport count set from script is clamped at zero. It decides how many AI slots the
  // roster creates and whether its extra slots are active.
  transports = std::max(0, state.transports);
  if (CPAIRoster *roster = CPAIRoster::Instance()) {
    roster->Clear();
    roster->Create(transports);
    roster->SetExtraSlotsActive(transports > 0);
  }
  ghost_.reset();
  // In time mode, a ghost car is loaded from the stored record's car name plus "_.rdf", for
  // example "viper_.rdf". When no car is recorded yet, there is no ghost.
  if (timeMode && levelNumber >= 1 && levelNumber <= CPGameData::kLevelRecords)
    if (const CPGameData *data = CPGameData::Instance())
      if (const std::string &car = data->levelRecords[static_cast<std::size_t>(levelNumber - 1)].carName; !car.empty())
        ghost_.reset(CPRacer::LoadObject(car + "_.rdf", kModelResourceKind));

  camera = new CPCamera;
  camera->targetDistance = 7.0f;
  camera->distance = 7.0f;
  camera->changed = true;

  CPVector3 leftPole{0.0f}, rightPole{0.0f};
  std::vector<CPGameObject *> sceneObjects;
  for (const CPLevelObjectRecord &record : file.objects) {
    std::string base = LevelBaseName(record.name);
    // Record roles are tested in order. Records starting with "che" only get their base renamed
    // and fall through to the tests below.
    if (base == "player") {
      playerStart = {record.position, Placed(record.rotation)};
      continue;
    }
    if (base.rfind("enemy", 0) == 0) {
      // Enemy start points are kept only outside time mode, so a time trial gets no enemy racers.
      if (!timeMode)
        spawnPoints.push_back({record.position, Placed(record.rotation)});
      continue;
    }
    if (base.rfind("che", 0) == 0) {
      if (singleMode)
        continue;
      base = LevelModelName(record.name);
      // Drops the ".rdf" that LevelModelName appends.
      base.resize(base.size() - 4);
    }
    if (base.rfind("chk", 0) == 0) {
      // Reads the gate number from the digits and dashes after "chk", and the model from past the
      // character that ends them. For example, "chk12_gate" gives gate 12 with model "gate.rdf".
      std::size_t end = 3;
      while (end < base.size() && (base[end] == '-' || (base[end] >= '0' && base[end] <= '9')))
        ++end;
      const int number = std::atoi(base.substr(3, end - 3).c_str());
      const std::string model = end + 1 <= base.size() ? base.substr(std::min(end + 1, base.size())) : "";
      if (CPGameObject *gate = PlaceModel(model + ".rdf", record)) {
        // Gates are placed hidden and indexed by number, so a later record with the same number
        // replaces the map entry.
        gate->SetVisible(false);
        gateObjects_.push_back(gate);
        gates[number] = gate;
      }
      continue;
    }
    if (base.rfind("src", 0) == 0) {
      // Keyed by the record's full name past its fourth character: "src_east" gives "east".
      enemySources[record.name.size() > 4 ? record.name.substr(4) : std::string()] = record.position;
      continue;
    }
    const std::string model = base + ".rdf";
    // The two start poles are not placed as objects; only their positions are kept, for the start
    // line.
    if (model == "stolb_start_left.rdf") {
      leftPole = record.position;
      continue;
    }
    if (model == "stolb_start_right.rdf") {
      rightPole = record.position;
      continue;
    }
    const bool checkpoint = model == "checkpoint.rdf" || model == "checkpoint_a.rdf";
    CPGameObject *object = PlaceModel(model, record);
    if (checkpoint) {
      Checkpoint c;
      c.object = object;
      c.position = record.position;
      CPTokenizer tokens(record.name, ",", true);
      std::string token;
      tokens.NextToken(token);
      // The second comma-separated field plus 9 becomes the seconds allowed after passing this
      // checkpoint, so a field of "20" gives 29. The checkpoint is recorded even when its model
      // did not load, with a null object.
      if (tokens.NextToken(token))
        c.radius = std::strtof(token.c_str(), nullptr) + 9.0f;
      checkpoints.push_back(c);
    }
    if (!object)
      continue;
    object->Activate(200);
    object->SetCollisionFlag(true);
    AddObject(object);
    sceneObjects.push_back(object);
    // Blue arrows act as boost pads: BoostPads fills the nitro of any car inside their boxes.
    if (model == "arrow_blue.rdf" || model == "arrow_blue_b.rdf")
      arrows.push_back(object);
  }

  // These dereferences rely on MissingRecords having confirmed all three paths above.
  SetPaths(BuildPath(*file.FindPath("c_path")), BuildPath(*file.FindPath("left")),
           BuildPath(*file.FindPath("right")));
  levelMesh_.reset(CPRacer::LoadObject(name + ".rdf", kLevelMeshResourceKind));
  CPPhysicWorld *world = CPPhysicWorld::Instance();
  // The ground is built only when g_plane is non-zero.
  if (g_plane != 0.0f)
    BuildTerrain(name);

  // The road's collision geometry: never drawn, fixed at the origin.
  roadPhysics_.reset(CPRacer::LoadObject("road_phys" + std::to_string(levelNumber) + ".rdf", kRoadResourceKind));
  if (roadPhysics_) {
    roadPhysics_->SetVisible(false);
    roadPhysics_->SetPosition(CPVector3(0.0f));
    roadPhysics_->SetRotation(cpm::QuaternionIdentity());
    roadPhysics_->UpdateTransform();
    if (world)
      world->AddStatic(roadPhysics_.get());
  }

  // Scene objects go into the static layer only when g_static is set and the renderer opens the
  // layer. The layer is closed only if it was opened.
  PRender *render = g_static != 0 ? PRender::Instance() : nullptr;
  const bool staticLayer = render && render->BeginStaticLayer();
  BuildTree(sceneObjects);
  if (staticLayer)
    render->EndStaticLayer();
  loadedCarName = playerCarName;

  const std::string enemyModel = singleMode ? playerCarName : EnemyModel(name);
  // Each enemy is named model plus its 1-based index, for example "viper1", and loads
  // "viper1_enemy.rdf". GiveLanes uses the same index as the AI driver slot.
  for (std::size_t i = 0; i < spawnPoints.size(); ++i) {
    const std::string racerName = enemyModel + std::to_string(i + 1);
    racerNames.push_back(racerName);
    CPRacer *racer = MakeRacer(racerName, racerName + "_enemy.rdf", spawnPoints[i]);
    if (world && racer->GetPhysicData())
      world->AddCar(racer, true, true);
    MakeDeformable(racer);
    AddRacer(racer);
    GiveLanes(i);
    ReadCameraPresets(racer->GetDescription(), true);
  }

  // In rolling mode the player's car is an enemy's model, driven like one.
  const bool rolling = g_rolling != 0;
  CPRacer *player = MakeRacer(playerCarName, playerCarName + (rolling ? "_enemy.rdf" : ".rdf"), playerStart);
  player->type = state.playerType | CPRacer::kPlayer;
  MakeDeformable(player);
  if (world && player->GetPhysicData())
    world->AddCar(player, true, true, true);
  SetPlayer(player);
  // In rolling mode the player joins racers_. UpdateRace then drives it in its racer loop instead
  // of the fixed-step player update.
  if (rolling) {
    racerNames.push_back(playerCarName);
    AddRacer(player);
    GiveLanes(racers_.size() - 1);
  }
  camera->heading = CPCamera::CarHeading(player->GetRotation());
  camera->headingLead = -1.5707964f;
  ReadCameraPresets(player->GetDescription(), false);
  followedRacer = player;

  // The start line runs from the right pole to the left. CountLaps measures the player's distance
  // to this line through the poles' midpoint.
  startLine = leftPole - rightPole;
  startMidpoint = (leftPole + rightPole) * 0.5f;
  firstNode = GetCentrePath()->GetFirstNode();
  state.CurrentRoundTime() = 0.0f;
  state.currentRound = 1;
  if (CPShotPool *pool = CPShotPool::Instance())
    pool->LoadTypesOnce();
  EquipLevelRacers(*this);
  return true;
}

void CPLevel::BuildTerrain(const std::string &name) {
  // The ground's mesh is replaced by the level-sized quad and textured with the level's color and
  // detail maps.
  terrain_.reset(CPRacer::LoadObject("land.rdf", kTerrainResourceKind));
  if (!terrain_) {
    GetLog().Print(0, "%s: no land.rdf for the ground\n", name.c_str());
    return;
  }
  SetTerrainQuad(*terrain_, width, depth);
  const std::vector<std::string> textures = {name + "\\color.dds", name + "\\detail1.dds"};
  // The renderer stands in for what is missing without a word.
  for (const std::string &file : {"Data\\Textures\\" + textures[0], "Data\\Textures\\" + textures[1],
                                  std::string("Data\\Effects\\terrain2.fx")}) {
    std::error_code error;
    // The error_code overload reports a filesystem error as a missing file instead of throwing.
    if (!std::filesystem::is_regular_file(ResolvePath(file), error))
      GetLog().Print(0, "%s: the ground's %s is missing; a stand-in is drawn\n", name.c_str(), file.c_str());
  }
  if (CPMaterialManager *materials = CPMaterialManager::Instance())
    terrain_->GetVisual()->SetMaterial(materials->GetMaterial(kTerrainResourceKind, "terrain2.fx", textures));
  // Physics data is dropped before the physics world takes the object as its ground.
  terrain_->SetPhysicData(nullptr);
  terrain_->SetVisible(true);
  terrain_->SetPassFlag(true);
  terrain_->SetPosition(CPVector3(0.0f));
  terrain_->SetRotation(cpm::QuaternionIdentity());
  terrain_->UpdateTransform();
  if (CPPhysicWorld *world = CPPhysicWorld::Instance())
    world->SetGround(terrain_.get());
}

void CPLevel::SetUpRenderer() {
  // The level light is reset to one near-white directional light pointing straight down (-z). This
  // happens even when there is no renderer to apply it.
  light = PGfxLight();
  light.type = PGfxLightDirectional;
  light.diffuse = light.specular = {0.99609375f, 0.99609375f, 0.99609375f, 0.0f};
  light.direction = {0.0f, 0.0f, -1.0f};
  light.range = 10000.0f;
  PRender *render = PRender::Instance();
  if (!render)
    return;
  render->SetAmbientColor(0xFF7F7F7Fu);
  render->SetSecondaryColor(0.5f, 0.5f, 0.5f);
  render->SetLevelLight(&light);
  // Render states are reset only when a device exists.
  if (render->GetDevice())
    render->ResetRenderStates();
  render->LoadSky(levelNumber);
}

void CPLevel::GiveLanes(std::size_t index) {
  CPAIRoster *roster = CPAIRoster::Instance();
  // Racers past the roster's driver count get no lanes.
  if (!roster || index >= roster->GetDriverCount())
    return;
  const int slot = static_cast<int>(index);
  // Lane 0 is the centre path, 1 the right path and 2 the left; each starts at its path's first
  // node.
  roster->SetPath(slot, 0, GetCentrePath(), GetCentrePath()->GetFirstNode());
  roster->SetPath(slot, 2, GetLeftPath(), GetLeftPath()->GetFirstNode());
  roster->SetPath(slot, 1, GetRightPath(), GetRightPath()->GetFirstNode());
}

void CPLevel::StartLevel() {
  // Resets every per-race counter so that each start begins from the same state.
  placeSlots[0] = placeSlots[1] = placeSlots[2] = -1;
  raceOver = finished = false;
  currentCheckpoint = previousCheckpoint = -1;
  checkpointsPassed = 0;
  checkpointTime = 0.0f;
  levelFailedSent = false;
  raceStarted = false;
  trafficActive = true;
  fixedRemainder = 0.0f;
  raceClock = sampleClock = 0.0f;
  ghostSamples.clear();
  ghostCursor = 0;
  boostCooldown = 0.0f;
  finishOrder.clear();
  for (CPRacer *racer : racers_)
    if (IsLive(racer))
      racer->lapEnds.clear(), racer->finishPlace = 0;
  if (CPRacer *player = GetPlayer())
    player->lapEnds.clear(), player->finishPlace = 0;
  // The race clock allows 600 seconds before level_failed is posted.
  levelTime = 600.0f;
  if (CPKernel *kernel = CPKernel::Instance()) {
    for (CPTaskBase *task : {static_cast<CPTaskBase *>(CPAIRoster::Instance()),
                             static_cast<CPTaskBase *>(CPPhysicWorld::Instance())}) {
      if (!task)
        continue;
      // Suspended tasks are resumed. A task is added only if it could not be resumed and is not
      // already in the kernel.
      if (!kernel->ContinueTask(task) && !kernel->Contains(task))
        kernel->AddTask(task);
    }
    // The updater is made once and calls CPLevel::Update each time the kernel runs it; StopLevel
    // destroys it.
    if (!updater_) {
      updater_ = std::make_unique<CPObjUpdater>(this, &CPLevel::Update);
      updater_->SetPriority(kUpdatePriority);
    }
    if (!kernel->Contains(updater_.get()))
      kernel->AddTask(updater_.get());
  }
  if (CPScriptManager *scripts = CPScriptManager::Instance()) {
    char money[32];
    const CPGameData *data = CPGameData::Instance();
    // Money is sent with two decimals, so 1234.5 is sent as "1234.50", before the interface is
    // initialised.
    std::snprintf(money, sizeof money, "%.2f", data ? static_cast<double>(data->GetMoney()) : 0.0);
    scripts->PostToScript("gamemenu", "set_money", money);
    scripts->PostToScript("gamemenu", "init_game_interface", "");
  }
  if (levelMesh_) {
    levelMesh_->Activate(200);
    levelMeshInScene_ = true;
  }
  CPRaceState::Get().CurrentRoundTime() = 0.0f;
  // SetupRace builds the node ring from the loaded paths, so it needs a completed LoadLevel.
  SetupRace();
}

void CPLevel::StopLevel() {
  // Tasks are suspended, not removed, so StartLevel can resume them.
  if (CPKernel *kernel = CPKernel::Instance())
    for (CPTaskBase *task : {static_cast<CPTaskBase *>(CPAIRoster::Instance()),
                             static_cast<CPTaskBase *>(CPPhysicWorld::Instance())})
      if (task)
        kernel->SuspendTask(task);
  if (updater_)
    updater_->Kill();
  updater_.reset();
  raceStarted = false;
  if (levelMesh_)
    levelMesh_->Deactivate();
  levelMeshInScene_ = false;
  CPRaceState::Get().levelStarted = false;
  nodeRing.clear();
  if (CPShotPool *pool = CPShotPool::Instance())
    pool->Clear();
  BonusList().clear();
  if (CPAIRoster *roster = CPAIRoster::Instance())
    roster->Clear();
  // Racers leave the physics world before ReleaseContent frees the level's objects.
  DetachRacers();
  ReleaseContent();
}

void CPLevel::DetachRacers() {
  CPPhysicWorld *world = CPPhysicWorld::Instance();
  if (!world)
    return;
  for (CPRacer *racer : Racers())
    if (CPManagedObject::IsLive(racer))
      world->RemoveBody(racer);
  if (CPRacer *player = GetPlayer())
    world->RemoveBody(player);
}
