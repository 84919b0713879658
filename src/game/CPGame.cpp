/*
 * Runs the game: GameMain starts the engine, loads the bindings, opens the host window and an
 * audio device, plays the intro unless a race was asked for, and adds the player-controls task and
 * the scripts to the kernel. The race script is then told to wait for the menus or to start its
 * one race. Frames run while the main menu, or that one race, is still running. One listener
 * serves the whole game: it makes the music follow window focus and passes Escape to the race
 * scripts while a level exists.
 */
#include "game/CPGame.h"

#include "core/CPFileWriter.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "game/CPIntroVideo.h"
#include "game/CPPlayerControls.h"
#include "gamedata/CPInputManager.h"
#include "host/CPHost.h"
#include "launcher/CPStartup.h"
#include "platform/audio/PAudioDevice.h"
#include "platform/input/PInput.h"
#include "race/CPLevel.h"
#include "script/CPScriptManager.h"
#include "Sound/CNSoundManager.h"
#include "Sound/PMusic.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kEscapeKey = 1;

// True while the script is still a kernel task and is neither finished nor killable; a null script
// counts as not running.
bool Running(const CPKernel &kernel, const CPLuaScript *script) {
  return script && kernel.Contains(script) && !script->IsFinished() && !script->CanKill();
}

} // namespace


// Stops at the first unusable argument with `why` set and `options` partly filled; a second --race
// replaces the first.
bool ParseGameOptions(const std::vector<std::string> &args, GameOptions &options, std::string &why) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--race") {
      // The level is optional: the sample circuit by default.
      if (i + 1 < args.size() && args[i + 1].rfind("-", 0) != 0)
        options.race = args[++i];
      else
        options.race = "demo";
      // The next argument is the level unless it starts with '-', so "--race --help" races on demo
      // and also sets help; only an empty argument, as in --race "", reaches this error.
      if (options.race.empty()) {
        why = "--race needs a level name";
        return false;
      }
    } else {
      // A stray word ends up here too: "--race a b" takes a as the level and then fails on b.
      why = "unknown argument " + arg;
      return false;
    }
  }
  return true;
}

const char *GameUsage() {
  return "usage: vbrally [--race [LEVEL]]\n"
         "Velbrook Rally in a window, in the game folder (the current directory): the main\n"
         "menu, the shop, races against the computer, their results.\n"
         "\n"
         "  --race [LEVEL]  straight into a race on Data\\Levels\\LEVEL.lvl (default: demo),\n"
         "                  without the menus; the game ends when the race is left\n"
         "  --help          show this text\n"
         "\n"
         "Keys: the bindings of Actions.cfg (written with the defaults when missing):\n"
         "arrows or W A S D drive, Space handbrake, Left Shift or N nitro, Left Ctrl or F\n"
         "fire, M drops a mine, Q and E change the weapon, Escape leaves the race (for the\n"
         "menu). A game controller drives with its left stick and triggers.\n";
}

const std::vector<std::string> &GameScripts() {
  static const std::vector<std::string> names = {"startup", "title", "menu", kMenuScript, kHudScript,
                                                 kRaceMessagesScript};
  return names;
}

const std::vector<std::string> &RaceOnlyScripts() {
  static const std::vector<std::string> names = {"startup", kHudScript, kRaceMessagesScript};
  return names;
}

void MusicFollowsFocus(const PInputEvent &event) {
  PMusic *music = PMusic::Instance();
  if (!music)
    return;
  if (event.type == PInputEvent::FocusLost)
    music->Pause();
  else if (event.type == PInputEvent::FocusGained)
    music->Resume();
}

// Tries Actions.cfg, then writes DefaultActionsText there and tries once more; a failed write is
// only logged, so the second load reads whatever file remains.
bool LoadGameControls() {
  CPInputManager *actions = CPInputManager::Instance();
  if (!actions)
    return false;
  if (actions->LoadActions(CPInputManager::kActionsFile))
    return true;
  GetLog().Print(1, "Game: no usable %s; writing the default controls\n", CPInputManager::kActionsFile);
  const char *text = DefaultActionsText();
  CPFileWriter writer(CPInputManager::kActionsFile, false);
  writer.Write(text, std::strlen(text));
  if (FAILED(writer.Save()))
    GetLog().Print(1, "Game: %s could not be written\n", CPInputManager::kActionsFile);
  if (actions->LoadActions(CPInputManager::kActionsFile))
    return true;
  GetLog().Print(0, "Game: no controls could be loaded; the keyboard does not drive\n");
  return false;
}

int GameMain(const GameOptions &options) {
  StartEngine();
  // Without an input manager there is nothing to bind keys to.
  if (!CPInputManager::Instance())
    (void)new CPInputManager;
  // The result is not checked: without bindings the game still runs, and CPPlayerControls still
  // reads a controller's stick and triggers.
  LoadGameControls();

  CPHost host;
  CPHostOptions hostOptions;
  hostOptions.window = true;
  std::string why;
  if (!host.Open(hostOptions, why)) {
    std::fprintf(stderr, "vbrally: cannot start the game: %s\n", why.c_str());
    return 1;
  }
  // No sound card never stops the game: the device then renders nowhere.
  std::unique_ptr<PAudioDevice> audio = PAudioDevice::OpenDefault();
  // `audio` keeps the device until GameMain returns; the sound manager is only handed its address.
  if (CNSoundManager *sound = CNSoundManager::Instance(); sound && audio)
    sound->SetDevice(audio.get());
  // The menus open after the intro; a race asked for directly has none.
  if (options.race.empty())
    PlayIntroVideo(host);

  CPKernel *kernel = CPKernel::Instance();
  CPScriptManager *scripts = CPScriptManager::Instance();
  if (kernel) {
    kernel->AddTask(new CPPlayerControls);
  }

  // A copy, so the race script added below never changes the shared lists.
  std::vector<std::string> names = options.race.empty() ? GameScripts() : RaceOnlyScripts();
  names.push_back(kRaceScript);
  CPLuaScript *race = nullptr, *menu = nullptr;
  for (const std::string &name : names) {
    CPLuaScript *script = scripts ? scripts->FindScript(name) : nullptr;
    if (!script) {
      GetLog().Print(1, "Game: no script \"%s\" in Data\\Scripts\\list.dat\n", name.c_str());
      continue;
    }
    if (!kernel || !kernel->AddTask(script))
      continue;
    if (name == kRaceScript)
      race = script;
    if (name == kMenuScript)
      menu = script;
  }
  // Only a direct race needs its script; the menu game goes on without one, and the loop above
  // only logs it.
  if (!options.race.empty() && !race) {
    std::fprintf(stderr, "vbrally: no race script \"%s\" in Data\\Scripts\\list.dat\n", kRaceScript);
    return 1;
  }
  // Alone the race script races once; with the menus it waits for them.
  if (race)
    CPScriptManager::PostToObject(race, options.race.empty() ? "menus" : "start_race", options.race);

  // Replaces whatever listener the intro left; the lambda refers to GameMain's locals, which last
  // as long as the host runs.
  host.SetEventListener([&](const PInputEvent &event) {
    MusicFollowsFocus(event);
    if (event.type != PInputEvent::KeyDown || event.code != kEscapeKey || !scripts)
      return;
    // During a race Escape leaves it; elsewhere the menus decide.
    if (CPLevel::Instance())
      scripts->PostToCategory(kRaceCategory, "escape", "");
  });
  // The game lasts as long as the main menu (its "Exit" ends it), or the one
  // race asked for on the command line.
  CPLuaScript *whole = options.race.empty() ? menu : race;
  // Run goes on while this is true. With no script to wait for (no kernel, or no main menu
  // started), it stays true, and only the host can end the frames.
  host.Run([&] { return !whole || (kernel && Running(*kernel, whole)); });
  GetLog().Print(0, "Game: the player quit after %llu frames\n", static_cast<unsigned long long>(host.FrameCount()));
  return 0;
}
