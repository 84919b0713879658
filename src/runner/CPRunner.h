#pragma once

#include <string>
#include <vector>

// What the command line asked for.
struct RunOptions {
  std::string gameFolder = ".";
  bool framesGiven = false;
  long frames = 0;
  double frameSeconds = 1.0 / 60;
  bool help = false;
  // Offscreen pictures of the run: every Nth frame as a PNG, and a video.
  std::string pngFolder;
  long pngEvery = 1;
  std::string videoFile;
  std::vector<std::string> scripts;
};

constexpr long kMaxPasses = 100000;

enum RunStatus { kRunOk = 0, kRunScriptFailed = 1, kRunBadUsage = 2 };

// The name of the PNG of a frame (numbered from 1) inside the folder.
std::string FramePngName(unsigned long long frame);

// Parses the arguments after the program name. False with a one-line reason
// when they are not usable.
bool ParseRunOptions(const std::vector<std::string> &args, RunOptions &options, std::string &why);

const char *RunUsage();

// Starts the engine in the game folder, starts the scripts and runs the task
// loop. Returns the exit status.
int RunEngine(const RunOptions &options);
