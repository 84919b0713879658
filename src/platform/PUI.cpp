/*
 * Holds the backend-independent dialog model and picks the UI backend. A PDialog copies its
 * template and keeps one ControlState per template control, in the same order, so a control's
 * state sits at its template entry's index. Each setter changes that state first and then calls a
 * backend hook so the backend can mirror the change. The active PUI is picked on first use, and
 * StartUI drops to text mode when the picked backend's Init fails.
 */
#include "platform/PUI.h"

#include "platform/PWebView.h"

#include "core/CPStringUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

PDialog::PDialog(PUI &ui, const PDialogTemplate &tmpl, PDialog *owner, PDialogProc proc)
    : ui_(ui), tmpl_(tmpl), owner_(owner), proc_(std::move(proc)), text_(tmpl.caption),
      base_(ui.BaseUnits(tmpl)) {
  // states_ must stay the same length and order as tmpl_.controls, since State finds an entry by
  // the template control's index.
  states_.reserve(tmpl_.controls.size());
  for (auto &c : tmpl_.controls)
    states_.push_back({kUnchecked, c.enabled, c.visible});
}

PDialog::~PDialog() = default;

void PDialog::SetText(const std::string &text) {
  text_ = text;
  CaptionChanged();
}

// Rounds to the nearest pixel. With the default base units of 6 by 13, 10 units are (60+2)/4 = 15
// pixels across and (130+4)/8 = 16 pixels down.
int PDialog::DialogToPixelsX(int units) const { return (units * base_.x + 2) / 4; }
int PDialog::DialogToPixelsY(int units) const { return (units * base_.y + 4) / 8; }

PSize PDialog::ClientSize() const {
  return {DialogToPixelsX(tmpl_.cx), DialogToPixelsY(tmpl_.cy)};
}

PRect PDialog::WindowRect() const {
  PSize client = ClientSize();
  PSize frame = ui_.FrameSize(tmpl_);
  return {x_, y_, x_ + client.cx + frame.cx, y_ + client.cy + frame.cy};
}

void PDialog::MoveWindow(int x, int y) {
  x_ = x;
  y_ = y;
  Moved();
}

void PDialog::Center() {
  PRect r = WindowRect();
  PSize screen = ui_.ScreenSize();
  // A 300 by 200 window on a 1024 by 768 screen moves to 362, 284.
  MoveWindow((screen.cx - r.Width()) / 2, (screen.cy - r.Height()) / 2);
}

void PDialog::End(int result) {
  // Only the first End counts; later calls keep its result and do not call Finished again.
  if (ended_)
    return;
  ended_ = true;
  result_ = result;
  Finished();
}

const PControlTemplate *PDialog::Control(int id) const {
  // Controls without an id all carry kNoControlId, so a lookup of it would otherwise match the
  // first of them.
  if (id == kNoControlId)
    return nullptr;
  for (auto &c : tmpl_.controls)
    if (c.id == id)
      return &c;
  return nullptr;
}

PDialog::ControlState *PDialog::State(int id) {
  return const_cast<ControlState *>(static_cast<const PDialog *>(this)->State(id));
}

const PDialog::ControlState *PDialog::State(int id) const {
  const PControlTemplate *c = Control(id);
  // Pointer difference within tmpl_.controls gives the index into the parallel states_.
  return c ? &states_[static_cast<std::size_t>(c - tmpl_.controls.data())] : nullptr;
}

bool PDialog::HasControl(int id) const { return Control(id) != nullptr; }

int PDialog::Check(int id) const {
  auto *s = State(id);
  return s ? s->check : kUnchecked;
}

void PDialog::SetCheck(int id, int state) {
  if (auto *s = State(id)) {
    s->check = state;
    ControlChanged(id);
  }
}

// Unlike SetCheck, calls no hook, because the backend's widget already shows the state the user
// set.
void PDialog::NoteCheck(int id, int state) {
  if (auto *s = State(id))
    s->check = state;
}

bool PDialog::Enabled(int id) const {
  auto *s = State(id);
  return s && s->enabled;
}

void PDialog::Enable(int id, bool on) {
  if (auto *s = State(id)) {
    s->enabled = on;
    ControlChanged(id);
  }
}

bool PDialog::Visible(int id) const {
  auto *s = State(id);
  return s && s->visible;
}

void PDialog::Show(int id, bool on) {
  if (auto *s = State(id)) {
    s->visible = on;
    ControlChanged(id);
  }
}

PRect PDialog::ControlRect(int id) const {
  const PControlTemplate *c = Control(id);
  if (!c)
    return {};
  int left = DialogToPixelsX(c->x), top = DialogToPixelsY(c->y);
  return {left, top, left + DialogToPixelsX(c->cx), top + DialogToPixelsY(c->cy)};
}

std::shared_ptr<PWebView> PDialog::CreateWebView(int controlId) {
  if (!HasControl(controlId))
    return nullptr;
  return ui_.CreateWebView(*this, controlId);
}

int PDialog::RunChild(const PDialogTemplate &tmpl, PDialogProc proc) {
  return ui_.RunModal(tmpl, std::move(proc), this);
}

std::intptr_t PDialog::Send(PMessage message, int id) {
  return proc_ ? proc_(*this, message, id) : 0;
}

bool PDialog::Click(int id) {
  const PControlTemplate *c = Control(id);
  if (!c || !Visible(id) || !Enabled(id))
    return false;
  // Black rectangles and group boxes are static and take no clicks.
  if (c->kind == PControlKind::BlackRect || c->kind == PControlKind::GroupBox)
    return false;
  // An indeterminate box (2) also becomes checked; only a checked one clears.
  if (c->kind == PControlKind::CheckBox)
    SetCheck(id, Check(id) == kChecked ? kUnchecked : kChecked);
  Send(PMessage::Command, id);
  return true;
}

int PDialog::FindByText(const std::string &text) const {
  std::string want = text;
  Trim(want);
  ToLower(want);
  for (auto &c : tmpl_.controls) {
    bool pressable = c.kind == PControlKind::PushButton || c.kind == PControlKind::DefPushButton ||
                     c.kind == PControlKind::CheckBox;
    // The first pressable control with an id whose text matches wins; the trimmed, lowered search
    // text must equal the lowered text exactly.
    if (pressable && c.id != kNoControlId && Lowered(c.text) == want)
      return c.id;
  }
  return kNoControlId;
}

PUI::~PUI() = default;

std::shared_ptr<PWebView> PUI::CreateWebView(PDialog &, int controlId) {
  return std::make_shared<PWebView>(controlId);
}

PBaseUnits PUI::BaseUnits(const PDialogTemplate &) const { return {}; }

PSize PUI::FrameSize(const PDialogTemplate &tmpl) const {
  // A thin border; a caption bar adds its height.
  return tmpl.style == PDialogStyle::PopupThinBorder ? PSize{2, 2} : PSize{6, 25};
}

PWebView::~PWebView() = default;

void PWebView::SetBounds(const PRect &bounds) {
  bounds_ = bounds;
  // The bounds are kept even after Close, but only an open view is resized.
  if (!closed_)
    DoSetBounds(bounds);
}

void PWebView::Navigate(const std::string &address) {
  if (closed_)
    return;
  // After Close a navigation is dropped and the last address stays recorded.
  address_ = address;
  DoNavigate(address);
}

void PWebView::SetOfflinePage(const std::string &html, const std::string &baseFolder) {
  offlineHtml_ = html;
  offlineBase_ = baseFolder;
}

void PWebView::Close() {
  if (closed_)
    return;
  closed_ = true;
  DoClose();
}

namespace {

std::unique_ptr<PUI> &Active() {
  static std::unique_ptr<PUI> ui;
  return ui;
}

std::unique_ptr<PUI> Pick() {
  const char *forced = std::getenv("VELBROOK_UI");
  std::string name = forced ? forced : "";
  Trim(name);
  ToLower(name);
  // An unknown name is reported, then the backend is chosen by display as if none were given.
  if (!name.empty() && name != "gtk" && name != "text")
    std::fprintf(stderr, "VELBROOK_UI: unknown backend \"%s\" (gtk or text); choosing by display\n",
                 forced);
  if (name != "gtk" && name != "text") {
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    // A display variable that is set but empty counts as no display.
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    name = hasDisplay ? "gtk" : "text";
  }
  if (name == "gtk") {
    if (auto gtk = CreateGtkUI())
      return gtk;
    std::fprintf(stderr, "VELBROOK_UI: the window backend is not built in; using text mode\n");
  }
  return CreateTextUI();
}

}  // namespace

PUI &GetUI() {
  auto &ui = Active();
  if (!ui)
    ui = Pick();
  return *ui;
}

void SetUI(std::unique_ptr<PUI> ui) { Active() = std::move(ui); }

PUI &StartUI() {
  PUI &ui = GetUI();
  if (ui.Init())
    return ui;
  std::fprintf(stderr, "launcher: the %s backend cannot start here (no display?); using text mode\n",
               ui.Name());
  // The backend that failed to start is destroyed here; the text backend's own Init result is not
  // checked.
  Active() = CreateTextUI();
  Active()->Init();
  return *Active();
}

void StopUI() {
  if (Active())
    Active()->Shutdown();
}
