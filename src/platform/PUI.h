#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Modal dialogs built from templates, in the engine's own terms. Positions and
// sizes in templates are dialog units; a backend turns them into pixels from
// the metrics of the template's font.

struct PRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const PRect &) const = default;
};

struct PSize {
  int cx = 0, cy = 0;
};

enum class PControlKind { PushButton, DefPushButton, CheckBox, BlackRect, GroupBox };

constexpr int kNoControlId = -1;

struct PControlTemplate {
  int id = kNoControlId;
  PControlKind kind = PControlKind::PushButton;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  bool visible = true;
  bool enabled = true;
};

enum class PDialogStyle {
  PopupThinBorder,   // no title bar, no system menu
  CaptionNoSysMenu,  // title bar without close box
};

struct PDialogTemplate {
  int resourceId = 0;
  std::string caption;
  PDialogStyle style = PDialogStyle::PopupThinBorder;
  std::string fontName;
  int fontPoints = 8;
  int cx = 0, cy = 0;
  std::vector<PControlTemplate> controls;
};

enum class PMessage { InitDialog, Command, Close };

// Command ids the keyboard produces, as in every dialog.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

constexpr int kUnchecked = 0;
constexpr int kChecked = 1;
constexpr int kIndeterminate = 2;

// What a modal dialog call answers when the dialog cannot be created.
constexpr int kDialogFailed = -1;

class PDialog;
class PUI;
class PWebView;

// Answers the message's result; for InitDialog, non-zero asks for the initial
// focus on the default button.
using PDialogProc = std::function<std::intptr_t(PDialog &, PMessage, int id)>;

// Average character width and height of the dialog font, in pixels.
struct PBaseUnits {
  int x = 6, y = 13;
};

// A running dialog: its controls' states, caption and placement. Backends
// derive from it to mirror changes into their widgets.
class PDialog {
public:
  PDialog(PUI &ui, const PDialogTemplate &tmpl, PDialog *owner, PDialogProc proc);
  virtual ~PDialog();
  PDialog(const PDialog &) = delete;
  PDialog &operator=(const PDialog &) = delete;

  const PDialogTemplate &Template() const { return tmpl_; }
  PDialog *Owner() const { return owner_; }
  PUI &Ui() const { return ui_; }

  void SetText(const std::string &text);
  const std::string &Text() const { return text_; }

  // Screen rectangle of the whole window, in pixels.
  PRect WindowRect() const;
  void MoveWindow(int x, int y);
  // Centres the window on the primary screen, keeping its size.
  void Center();

  void End(int result);
  bool Ended() const { return ended_; }
  int Result() const { return result_; }

  bool HasControl(int id) const;
  int Check(int id) const;
  void SetCheck(int id, int state);
  bool Enabled(int id) const;
  void Enable(int id, bool on);
  bool Visible(int id) const;
  void Show(int id, bool on);
  // Client-area rectangle of a control, in pixels.
  PRect ControlRect(int id) const;
  // Client size of the window, in pixels.
  PSize ClientSize() const;

  // A web view over a control's area; null when the backend cannot make one.
  std::shared_ptr<PWebView> CreateWebView(int controlId);

  // Runs a dialog modally with this one as owner.
  int RunChild(const PDialogTemplate &tmpl, PDialogProc proc);

  // Delivers a message to the dialog procedure.
  std::intptr_t Send(PMessage message, int id = 0);
  // A user's click: refused for hidden, disabled or unknown controls and for
  // static ones; an auto check box flips before its command is sent.
  bool Click(int id);
  // A button's or check box's text matched in any letter case.
  int FindByText(const std::string &text) const;

  int DialogToPixelsX(int units) const;
  int DialogToPixelsY(int units) const;

protected:
  // Backend hooks, called after the state changed.
  virtual void ControlChanged(int /*id*/) {}
  virtual void CaptionChanged() {}
  virtual void Moved() {}
  virtual void Finished() {}
  // Records a state the user changed in the backend's own widget.
  void NoteCheck(int id, int state);

private:
  struct ControlState {
    int check = kUnchecked;
    bool enabled = true;
    bool visible = true;
  };
  ControlState *State(int id);
  const ControlState *State(int id) const;
  const PControlTemplate *Control(int id) const;

  PUI &ui_;
  PDialogTemplate tmpl_;
  PDialog *owner_;
  PDialogProc proc_;
  std::vector<ControlState> states_;  // parallel to tmpl_.controls
  std::string text_;
  PBaseUnits base_;
  int x_ = 0, y_ = 0;
  bool ended_ = false;
  int result_ = 0;
};

// A UI backend. One is active per process.
class PUI {
public:
  virtual ~PUI();
  virtual const char *Name() const = 0;

  // Process-wide start and stop of the backend; false when it cannot run here.
  virtual bool Init() { return true; }
  virtual void Shutdown() {}
  // Bracket the life of the dialogs that embed web views.
  virtual void BeginWebViews() {}
  virtual void EndWebViews() {}

  // Runs a dialog until it ends; kDialogFailed when it cannot be created.
  virtual int RunModal(const PDialogTemplate &tmpl, PDialogProc proc, PDialog *owner) = 0;
  virtual std::shared_ptr<PWebView> CreateWebView(PDialog &dialog, int controlId);

  virtual PBaseUnits BaseUnits(const PDialogTemplate &tmpl) const;
  virtual PSize ScreenSize() const { return {1024, 768}; }
  // Pixels the frame adds around the client area.
  virtual PSize FrameSize(const PDialogTemplate &tmpl) const;
};

// The active backend: the one installed by SetUI, else picked on first use
// from VELBROOK_UI (gtk or text), else gtk when a display exists, else text.
// A gtk backend that cannot start falls back to text.
PUI &GetUI();
void SetUI(std::unique_ptr<PUI> ui);
// Picks and starts the backend; the counterpart of StopUI at the very end.
PUI &StartUI();
void StopUI();

std::unique_ptr<PUI> CreateTextUI();
// Null when the program was built without the window backend.
std::unique_ptr<PUI> CreateGtkUI();
