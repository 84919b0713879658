/*
 * Runs the launcher from start to end. LauncherMain starts the UI and creates the single
 * CPApplication, which registers itself as the instance. Run starts the engine, shows the modal
 * launcher window, tears down the web view, and then starts the game or opens the statistics page
 * according to the window's result. After Run, LauncherMain marks shutdown, deletes the instance
 * and stops the UI.
 */
#include "launcher/CPApplication.h"

#include "launcher/CPDialogs.h"
#include "launcher/CPPortal.h"
#include "launcher/CPStartup.h"
#include "launcher/CPWebHost.h"

#include "core/CPPath.h"
#include "core/CPShutdown.h"

#include "platform/PShell.h"
#include "platform/PUI.h"

#include <cstdio>
#include <sys/stat.h>

CPApplication *CPApplication::instance_ = nullptr;

CPApplication::CPApplication() { instance_ = this; }

CPApplication::~CPApplication() {
  if (instance_ == this)
    instance_ = nullptr;
}

// Any result other than the three start buttons, including Exit and closing the window, opens the
// statistics page.
std::string CPApplication::TargetFor(int windowResult) {
  switch (windowResult) {
  case kIdStartGame:
  case kIdStartWindowed:
  case kIdStartFullscreen:
    return GameExecutable();
  default:
    return StatisticsAddress();
  }
}

std::string CPApplication::GameProgram() {
  struct stat st {};
  // The game folder's executable is preferred; lstat accepts even a dangling symlink.
  if (::lstat(ResolvePath(GameExecutable()).c_str(), &st) == 0)
    return GameExecutable();
  std::string folder = OwnProgramFolder();
  std::string native = folder + "/vbrally";
  if (!folder.empty() && ::stat(native.c_str(), &st) == 0)
    return native;
  return GameExecutable();
}

void CPApplication::Run() {
  StartEngine();

  PUI &ui = GetUI();
  // Blocks until a handler ends the dialog, and that handler's id becomes the result.
  int result = ui.RunModal(LauncherWindowTemplate(), LauncherWindowProc, nullptr);

  // The browser is closed and released before EndWebViews, while the web view machinery still
  // exists.
  if (CPWebHost *host = CPWebHost::Instance()) {
    host->CloseBrowser();
    host->Release();
  }
  ui.EndWebViews();

  std::string target = TargetFor(result);
  std::string why;
  // Nothing here can stop the launcher from ending normally; the player is told.
  bool game = target == GameExecutable();
  if (game)
    target = GameProgram();
  // The game is started as a program and the statistics address is opened; a failure is only
  // reported on stderr.
  bool started = game ? ShellStart(target, &why) : ShellOpen(target, &why);
  if (!started)
    std::fprintf(stderr, "launcher: could not start %s: %s\n", target.c_str(), why.c_str());
}

int LauncherMain() {
  StartUI();
  // The constructor stores the object in instance_, which Instance() then returns.
  new CPApplication;
  CPApplication::Instance()->Run();
  // Set before the application is destroyed, so code running during teardown can see that the
  // program is ending.
  ShuttingDown = true;
  if (CPApplication *app = CPApplication::Instance())
    delete app;
  StopUI();
  return 0;
}
