#pragma once

#include <string>

// The launcher run: engine start-up, the launcher window, then the game or
// the statistics page. Exactly one exists while the program runs.
class CPApplication {
public:
  CPApplication();
  virtual ~CPApplication();
  CPApplication(const CPApplication &) = delete;
  CPApplication &operator=(const CPApplication &) = delete;

  static CPApplication *Instance() { return instance_; }

  void Run();

  // What each window result starts.
  static const char *GameExecutable() { return "objects\\vbrally.exe"; }
  static std::string TargetFor(int windowResult);
  // The game that "Start Game" starts: the game folder's own executable,
  // else the native game built beside the launcher, when either exists.
  static std::string GameProgram();

private:
  static CPApplication *instance_;
};

// The program entry's sequence; answers 0 in every case.
int LauncherMain();
