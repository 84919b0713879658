/*
 * Builds the launcher window and the options dialog from static templates and handles their
 * messages. Each template is made once on first use and kept for the life of the process. The
 * launcher window's buttons end it with their own id, which becomes the result that CPApplication
 * acts on. The options dialog edits working copies kept in a process-wide CPOptionCopies, and only
 * OK writes them into the global settings and saves the file. Both start buttons that choose a
 * screen mode also save the settings before ending the window.
 */
#include "launcher/CPDialogs.h"

#include "launcher/CPWebHost.h"

#include "core/CPLog.h"
#include "core/CPSettings.h"

#include <cstdio>

namespace {

constexpr const char *kDialogFont = "MS Sans Serif";
constexpr const char *kConfigFile = "config.cfg";

PDialogTemplate MakeLauncherWindow() {
  using K = PControlKind;
  PDialogTemplate t;
  t.resourceId = kLauncherWindowId;
  t.style = PDialogStyle::PopupThinBorder;
  t.fontName = kDialogFont;
  t.fontPoints = 8;
  t.cx = 443;
  t.cy = 331;
  // Each entry gives id, kind, text, x, y, width and height, then two flags; the Options and mode
  // buttons carry false in both.
  t.controls = {
      {kIdStartGame, K::PushButton, "Start Game", 7, 310, 90, 14, true, true},
      {kIdOptions, K::PushButton, "Options", 250, 310, 68, 14, false, false},
      {kIdExit, K::PushButton, "Exit", 373, 310, 63, 14, true, true},
      {kIdWebArea, K::BlackRect, "", 7, 7, 429, 298, true, true},
      {kIdStartWindowed, K::PushButton, "Start in windowed mode", 103, 310, 85, 14, false, false},
      {kIdStartFullscreen, K::PushButton, "Start in fullscreen mode", 7, 310, 90, 14, false, false},
  };
  return t;
}

PDialogTemplate MakeOptionsDialog() {
  using K = PControlKind;
  PDialogTemplate t;
  t.resourceId = kOptionsDialogId;
  t.caption = "Options";
  t.style = PDialogStyle::CaptionNoSysMenu;
  t.fontName = kDialogFont;
  t.fontPoints = 8;
  t.cx = 186;
  t.cy = 80;
  t.controls = {
      {kIdOk, K::DefPushButton, "OK", 71, 59, 50, 14, true, true},
      {kIdCancel, K::PushButton, "Cancel", 129, 59, 50, 14, true, true},
      {kIdMotionBlur, K::CheckBox, "Motion Blur", 13, 18, 96, 10, true, true},
      {kIdLensFlare, K::CheckBox, "Lens Flare", 13, 32, 49, 10, false, false},
      {kIdBloom, K::CheckBox, "Bloom", 123, 18, 35, 10, true, true},
      {kIdSmoke, K::CheckBox, "Smoke", 123, 32, 38, 10, false, false},
      {kNoControlId, K::GroupBox, "Video", 7, 7, 172, 47, true, true},
  };
  return t;
}

// A missing settings instance is treated like a failed save.
void SaveSettings() {
  CPSettings *settings = CPSettings::Instance();
  if (settings && settings->Save(kConfigFile))
    return;
  // The dialog goes on as if saved, but the player hears of it.
  GetLog().Print(1, "cannot write %s\n", kConfigFile);
  std::fprintf(stderr, "launcher: cannot write %s; the settings were not saved\n", kConfigFile);
}

// Unchecked gives 0, checked 1; any other state leaves the copy alone.
void CopyCheck(const PDialog &dialog, int id, int &copy) {
  // States other than checked and unchecked, such as an indeterminate box, leave the value as it
  // was.
  int state = dialog.Check(id);
  if (state == kUnchecked)
    copy = 0;
  else if (state == kChecked)
    copy = 1;
}

}  // namespace

// A function-local static builds the template on first use, and later calls return the same
// object.
const PDialogTemplate &LauncherWindowTemplate() {
  static const PDialogTemplate t = MakeLauncherWindow();
  return t;
}

const PDialogTemplate &OptionsDialogTemplate() {
  static const PDialogTemplate t = MakeOptionsDialog();
  return t;
}

CPOptionCopies &OptionCopies() {
  static CPOptionCopies copies;
  return copies;
}

std::intptr_t LauncherWindowProc(PDialog &dialog, PMessage message, int id) {
  switch (message) {
  case PMessage::InitDialog:
    dialog.SetText(kGameTitle);
    dialog.Center();
    // The web views start before CPWebHost is created in the black rectangle; Run ends them after
    // the window closes.
    dialog.Ui().BeginWebViews();
    CPWebHost::Create(dialog, kIdWebArea);
    break;
  case PMessage::Command:
    switch (id) {
    case kIdStartGame:
      dialog.End(kIdStartGame);
      break;
    case kIdOptions:
      // The options dialog runs as a child; its result is ignored and the launcher window stays
      // open.
      dialog.RunChild(OptionsDialogTemplate(), OptionsDialogProc);
      break;
    case kIdExit:
      dialog.End(kIdExit);
      break;
    case kIdStartWindowed:
      // The chosen screen mode is written to the settings file before the window ends.
      g_fullScreen = 0;
      SaveSettings();
      dialog.End(kIdStartWindowed);
      break;
    case kIdStartFullscreen:
      g_fullScreen = 1;
      SaveSettings();
      dialog.End(kIdStartFullscreen);
      break;
    default:
      break;
    }
    break;
  case PMessage::Close:
    // Closing the window answers the same result as Exit.
    dialog.End(kIdExit);
    break;
  }
  return 0;
}

std::intptr_t OptionsDialogProc(PDialog &dialog, PMessage message, int id) {
  // The copies survive between openings, but bloom and blur are reloaded from the globals each
  // time the dialog opens.
  CPOptionCopies &copies = OptionCopies();
  switch (message) {
  case PMessage::InitDialog:
    copies.bloom = g_bloom;
    copies.blur = g_blur;
    dialog.SetCheck(kIdMotionBlur, g_blur ? kChecked : kUnchecked);
    dialog.SetCheck(kIdBloom, g_bloom ? kChecked : kUnchecked);
    // Motion blur can only be changed while bloom is on.
    dialog.Enable(kIdMotionBlur, g_bloom != 0);
    dialog.SetCheck(kIdLensFlare, g_lensflare ? kChecked : kUnchecked);
    dialog.SetCheck(kIdSmoke, g_dust ? kChecked : kUnchecked);
    dialog.Center();
    return 1;
  case PMessage::Command:
    switch (id) {
    case kIdMotionBlur:
      CopyCheck(dialog, id, copies.blur);
      break;
    case kIdLensFlare:
      CopyCheck(dialog, id, copies.lensflare);
      break;
    case kIdSmoke:
      CopyCheck(dialog, id, copies.smoke);
      break;
    case kIdBloom:
      // Toggling bloom also enables or disables the motion blur box, so the dialog keeps following
      // that rule while it is open.
      if (dialog.Check(id) == kUnchecked) {
        copies.bloom = 0;
        dialog.Enable(kIdMotionBlur, false);
      } else if (dialog.Check(id) == kChecked) {
        copies.bloom = 1;
        dialog.Enable(kIdMotionBlur, true);
      }
      break;
    case kIdOk:
      // Only bloom and blur are written to the globals before saving.
      g_bloom = copies.bloom;
      g_blur = copies.blur;
      SaveSettings();
      dialog.End(kIdOk);
      break;
    case kIdCancel:
      // Cancel writes nothing back, but the working copies keep the edits made in this opening.
      dialog.End(kIdCancel);
      break;
    default:
      break;
    }
    return 1;
  case PMessage::Close:
    // Closing answers kOptionsClosed, which is distinct from OK and Cancel.
    dialog.End(kOptionsClosed);
    return 1;
  }
  // Messages that are not handled answer 0.
  return 0;
}
