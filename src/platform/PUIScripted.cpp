#include "platform/PUIScripted.h"

#include <algorithm>

PScriptedUI &PScriptedUI::Click(int id) {
  steps_.push_back({Step::ClickStep, id, {}});
  return *this;
}

PScriptedUI &PScriptedUI::Command(int id) {
  steps_.push_back({Step::CommandStep, id, {}});
  return *this;
}

PScriptedUI &PScriptedUI::Close() {
  steps_.push_back({Step::CloseStep, 0, {}});
  return *this;
}

PScriptedUI &PScriptedUI::Escape() { return Command(kIdCancel); }

PScriptedUI &PScriptedUI::Inspect(std::function<void(PDialog &)> look) {
  steps_.push_back({Step::InspectStep, 0, std::move(look)});
  return *this;
}

int PScriptedUI::RunModal(const PDialogTemplate &tmpl, PDialogProc proc, PDialog *owner) {
  if (std::find(failing_.begin(), failing_.end(), tmpl.resourceId) != failing_.end())
    return kDialogFailed;
  PDialog dialog(*this, tmpl, owner, std::move(proc));
  Snapshot snap;
  snap.resourceId = tmpl.resourceId;
  snap.initAnswer = dialog.Send(PMessage::InitDialog);
  while (!dialog.Ended()) {
    if (steps_.empty()) {
      dialog.Send(PMessage::Close);
      break;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    switch (step.kind) {
    case Step::ClickStep:
      if (!dialog.Click(step.id))
        ++refusedClicks;
      break;
    case Step::CommandStep:
      dialog.Send(PMessage::Command, step.id);
      break;
    case Step::CloseStep:
      dialog.Send(PMessage::Close);
      break;
    case Step::InspectStep:
      step.look(dialog);
      break;
    }
  }
  snap.caption = dialog.Text();
  snap.windowRect = dialog.WindowRect();
  snap.ended = dialog.Ended();
  snap.result = dialog.Ended() ? dialog.Result() : kDialogFailed;
  dialogs.push_back(snap);
  return snap.result;
}

std::shared_ptr<PWebView> PScriptedUI::CreateWebView(PDialog &dialog, int controlId) {
  auto view = PUI::CreateWebView(dialog, controlId);
  webViews.push_back(view);
  return view;
}
