#include "launcher/CPStartup.h"

#include "DynamicSky/CPSkyscape.h"
#include "Render/CPAnimation.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/CPResourceManager.h"
#include "Render/PAVIPlayer.h"
#include "Render/PRender.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "Sound/CNSoundManager.h"
#include "Sound/PMusic.h"
#include "gamedata/CPGameData.h"
#include "interface/CPFontManager.h"
#include "interface/CPInterfaceFunctions.h"
#include "interface/CPLensFlare.h"
#include "interface/CPRaceHud.h"
#include "race/CPAIFunctions.h"
#include "race/CPCarFunctions.h"
#include "race/CPGameObjectFunctions.h"
#include "race/CPAIRoster.h"
#include "race/CPLevelFunctions.h"
#include "race/CPRacer.h"
#include "race/CPPhysicData.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceFunctions.h"
#include "race/CPObjectSounds.h"
#include "race/CPShotPool.h"
#include "race/CPWeaponFunctions.h"
#include "script/CPScriptManager.h"

#include <filesystem>
#include <new>

namespace {

constexpr const char *kParticleTypes = "Data\\Effects\\particles.txt";

} // namespace

void StartEngine(std::FILE *logEcho) {
  CPLog &log = GetLog();
  if (logEcho)
    log.SetEcho(logEcho);

  // A failed allocation leaves that manager absent; the rest are still made.
  if (auto *settings = new (std::nothrow) CPSettings) {
    // The player's earlier choices survive the launcher's own saves.
    settings->Load("config.cfg");
  }
  (void)new (std::nothrow) CPKernel;
  (void)new (std::nothrow) CPScriptManager;
  // The renderer's script functions are there before the scripts compile;
  // the host sets the renderer on its device later.
  RegisterRenderFunctions();
  // Every renderer the host makes builds its level skies as skyscapes.
  RegisterSky();
  (void)new (std::nothrow) CPMaterialManager;
  (void)new (std::nothrow) CPResourceManager;
  RegisterResourceFunctions();
  // Racers' shadows take their materials from the material manager.
  CPRacer::SetMaterialSource(
      [](int type, const std::string &effect, const std::string &texture) -> CPManagedObject * {
        CPMaterialManager *materials = CPMaterialManager::Instance();
        return materials ? materials->GetMaterial(type, effect, {texture}) : nullptr;
      });
  // The host puts it to work with its frames. A game without particle types
  // (a bare script folder) starts without them, quietly.
  if (auto *particles = new (std::nothrow) CPParticleEffectsManager) {
    std::error_code error;
    if (std::filesystem::is_regular_file(ResolvePath(kParticleTypes), error))
      particles->LoadTypes(kParticleTypes);
  }
  // The host hands the sound manager its output device later.
  (void)new (std::nothrow) CNSoundManager;
  (void)new (std::nothrow) PMusic;
  // Moves positioned sounds with their game objects once there are any.
  (void)new (std::nothrow) CPObjectSounds;
  // One player for each of the textures "video" and "video1".
  (void)new (std::nothrow) PAVIPlayer;
  (void)new (std::nothrow) PAVIPlayer1;
  RegisterVideoFunctions();
  (void)new (std::nothrow) CPAnimationManager;
  (void)new (std::nothrow) CPGameData;
  // The race's families, in the order scripts expect them.
  RegisterBonusFunctions();
  RegisterWeaponFunctions();
  RegisterAIFunctions();
  RegisterGameObjectFunctions();
  RegisterCarFunctions();
  RegisterLevelFunctions();
  RegisterCameraFunctions();
  RegisterRaceFunctions();
  RegisterRaceDemoFunctions();
  // Models load through the resource manager, their physics records become
  // the race's physics data.
  CPPhysicData::InstallFactory();
  CPRacer::SetObjectLoader([](const std::string &name, int kind) -> CPGameObject * {
    CPResourceManager *resources = CPResourceManager::Instance();
    return resources ? resources->LoadObject(name, kind) : nullptr;
  });
  // The drivers and the physics live across levels; StartLevel puts them to work.
  (void)new (std::nothrow) CPAIRoster;
  (void)new (std::nothrow) CPPhysicWorld;
  // Interfaces rasterise their fonts when a label first needs them.
  if (auto *fonts = new (std::nothrow) CPFontManager)
    fonts->LoadFontList();
  RegisterInterfaceFunctions();
  // The shot pool runs the weapons, pick-ups and shots of a started level.
  (void)new (std::nothrow) CPShotPool;
  RegisterLensFlareFunctions();
  RegisterRaceHudFunctions();

  // Neither result stops the start-up.
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->LoadScriptList("Data\\Scripts\\list.dat");
  if (CPGameData *data = CPGameData::Instance())
    data->LoadStrings("Data\\strings.txt");
}
