#pragma once

#include "platform/PUI.h"

#include <cstdint>

// The launcher window (resource 101) and the options dialog (resource 105).

constexpr const char *kGameTitle = "Velbrook Rally";

constexpr int kLauncherWindowId = 101;
constexpr int kOptionsDialogId = 105;

// Launcher window controls; the buttons' ids are the window's results.
constexpr int kIdStartGame = 1000;
constexpr int kIdOptions = 1001;
constexpr int kIdExit = 1002;
constexpr int kIdStartWindowed = 1003;
constexpr int kIdStartFullscreen = 1004;
constexpr int kIdWebArea = 1026;

// Options dialog controls.
constexpr int kIdMotionBlur = 1007;
constexpr int kIdLensFlare = 1008;
constexpr int kIdBloom = 1009;
constexpr int kIdSmoke = 1010;
// What closing the options dialog answers.
constexpr int kOptionsClosed = 1002;

const PDialogTemplate &LauncherWindowTemplate();
const PDialogTemplate &OptionsDialogTemplate();

std::intptr_t LauncherWindowProc(PDialog &dialog, PMessage message, int id);
std::intptr_t OptionsDialogProc(PDialog &dialog, PMessage message, int id);

// The options dialog's working copies; they keep their values between
// openings for the life of the process.
struct CPOptionCopies {
  int bloom = 0;
  int blur = 0;
  int lensflare = 0;
  int smoke = 0;
};
CPOptionCopies &OptionCopies();
