#pragma once

#include "platform/PUI.h"
#include "platform/PWebView.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A dialog driver for tests: plays queued steps into whichever dialog is
// running (nested dialogs included) and records what every dialog looked
// like. With no steps left, a dialog gets a close request.
class PScriptedUI : public PUI {
public:
  struct Snapshot {
    int resourceId = 0;
    std::string caption;
    PRect windowRect;
    int result = 0;
    bool ended = false;
    std::intptr_t initAnswer = 0;
  };

  const char *Name() const override { return "scripted"; }

  // As the user would: refused (and counted) for hidden or disabled controls.
  PScriptedUI &Click(int id);
  // A raw command message, as a program may send to any control.
  PScriptedUI &Command(int id);
  PScriptedUI &Close();
  // The Escape key: command 2 to the dialog.
  PScriptedUI &Escape();
  PScriptedUI &Inspect(std::function<void(PDialog &)> look);

  // Dialogs with this resource id cannot be created.
  void FailToCreate(int resourceId) { failing_.push_back(resourceId); }
  void SetScreenSize(PSize size) { screen_ = size; }
  void SetBaseUnits(PBaseUnits units) { base_ = units; }

  int RunModal(const PDialogTemplate &tmpl, PDialogProc proc, PDialog *owner) override;
  std::shared_ptr<PWebView> CreateWebView(PDialog &dialog, int controlId) override;
  PBaseUnits BaseUnits(const PDialogTemplate &) const override { return base_; }
  PSize ScreenSize() const override { return screen_; }
  bool Init() override {
    ++inits;
    return true;
  }
  void Shutdown() override { ++shutdowns; }
  void BeginWebViews() override { ++webViewBegins; }
  void EndWebViews() override { ++webViewEnds; }

  std::vector<Snapshot> dialogs;  // in the order they ended
  std::vector<std::shared_ptr<PWebView>> webViews;
  int refusedClicks = 0;
  int inits = 0, shutdowns = 0, webViewBegins = 0, webViewEnds = 0;

private:
  struct Step {
    enum Kind { ClickStep, CommandStep, CloseStep, InspectStep } kind;
    int id = 0;
    std::function<void(PDialog &)> look;
  };
  std::deque<Step> steps_;
  std::vector<int> failing_;
  PSize screen_{1024, 768};
  PBaseUnits base_{};
};
