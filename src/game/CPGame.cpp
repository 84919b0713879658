#include "game/CPGame.h"

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "gamedata/CPInputManager.h"
#include "host/CPHost.h"
#include "Sound/CNSoundManager.h"
#include "launcher/CPStartup.h"
#include "platform/audio/PAudioDevice.h"
#include "script/CPScriptManager.h"

#include <cstdio>
#include <memory>

const std::vector<std::string> &GameScripts() {
  static const std::vector<std::string> names = {"startup", "title", "menu"};
  return names;
}

int GameMain() {
  StartEngine();
  if (CPInputManager *actions = CPInputManager::Instance())
    actions->LoadActions(CPInputManager::kActionsFile);

  CPHost host;
  CPHostOptions options;
  options.window = true;
  std::string why;
  if (!host.Open(options, why)) {
    std::fprintf(stderr, "vbrally: cannot start the game: %s\n", why.c_str());
    return 1;
  }
  // No sound card never stops the game: the device then renders nowhere.
  std::unique_ptr<PAudioDevice> audio = PAudioDevice::OpenDefault();
  if (CNSoundManager *sound = CNSoundManager::Instance(); sound && audio)
    sound->SetDevice(audio.get());

  CPKernel *kernel = CPKernel::Instance();
  CPScriptManager *scripts = CPScriptManager::Instance();
  for (const std::string &name : GameScripts()) {
    CPLuaScript *script = scripts ? scripts->FindScript(name) : nullptr;
    if (!script) {
      GetLog().Print(1, "Game: no script \"%s\" in Data\\Scripts\\list.dat\n", name.c_str());
      continue;
    }
    if (kernel)
      kernel->AddTask(script);
  }
  host.Run();
  GetLog().Print(0, "Game: the player quit after %llu frames\n", static_cast<unsigned long long>(host.FrameCount()));
  return 0;
}
