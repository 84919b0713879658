#include "game/CPGame.h"

#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "gamedata/CPInputManager.h"
#include "host/CPHost.h"
#include "launcher/CPStartup.h"
#include "script/CPScriptManager.h"

#include <cstdio>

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
