#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Keyboard keys are the scan codes of the action bindings (0-255).
constexpr int kPInputKeys = 256;
constexpr int kPInputMouseButtons = 4;
constexpr int kPInputPadButtons = 16;
constexpr int kPInputPadAxes = 6;

// One thing that happened, in the order it happened.
struct PInputEvent {
  enum Type {
    KeyDown,
    KeyUp,
    Char,      // code: a Latin-1 character typed
    MouseMove, // x, y: the new position; dx, dy: the movement
    MouseDown, // code: 0 primary, 1 secondary, 2 middle, 3 extra
    MouseUp,
    MouseWheel, // dz: 120 a notch, away from the player positive
    PadButtonDown,
    PadButtonUp,
    PadAxis, // code: the axis, value: -1 to 1 (triggers 0 to 1)
    Quit,
    Resized, // x, y: the window's new size in pixels
    FocusLost,
    FocusGained,
  };
  Type type = KeyDown;
  int code = 0;
  int x = 0, y = 0;
  int dx = 0, dy = 0, dz = 0;
  float value = 0.0f;
};

struct PInputState {
  std::array<bool, kPInputKeys> keys{};
  // In screen pixels (the back buffer's, whatever the window's size).
  int mouseX = 0, mouseY = 0;
  // Movement since the last poll.
  int mouseDx = 0, mouseDy = 0, mouseDz = 0;
  std::array<bool, kPInputMouseButtons> mouseButtons{};
  std::array<bool, kPInputPadButtons> padButtons{};
  std::array<float, kPInputPadAxes> padAxes{};
  bool quit = false;
  bool focused = true;
};

class PInput;

// Somewhere events come from: the game window, a script file.
class PInputSource {
public:
  virtual ~PInputSource();
  virtual const char *Name() const = 0;
  // Hands everything that arrived since the last call to input.Push.
  virtual void Read(PInput &input) = 0;
};

struct PInputOptions {
  // Read the game window's keyboard, mouse and controllers (needs the
  // window to exist).
  bool window = false;
  // The back buffer's size; mouse positions are scaled to it.
  int screenWidth = 1024, screenHeight = 768;
  // A script file of events; empty: the environment's VELBROOK_INPUT_SCRIPT.
  std::string script;
  // Key names in scripts ("Space", "NumPad 7"); decimal codes always work.
  std::function<int(const std::string &)> keyCode;
};

// The keyboard, mouse and game controller of the game, from its sources,
// read once a frame.
class PInput {
public:
  PInput();
  ~PInput();
  PInput(const PInput &) = delete;
  PInput &operator=(const PInput &) = delete;

  // The one the host made; interfaces read the mouse through it.
  static PInput *Instance() { return instance_; }

  void AddSource(std::unique_ptr<PInputSource> source);
  const std::vector<std::unique_ptr<PInputSource>> &Sources() const { return sources_; }

  // Takes this frame's events from every source.
  void Poll();
  const std::vector<PInputEvent> &Events() const { return events_; }
  const PInputState &State() const { return state_; }
  bool KeyDown(int code) const { return code >= 0 && code < kPInputKeys && state_.keys[code]; }

  // Sources deliver here; the state follows each event.
  void Push(const PInputEvent &event);
  // The size mouse positions are given in.
  void SetScreenSize(int width, int height);
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }

private:
  static PInput *instance_;
  std::vector<std::unique_ptr<PInputSource>> sources_;
  std::vector<PInputEvent> events_;
  PInputState state_;
  int screenWidth_ = 1024, screenHeight_ = 768;
};

// The window source when options.window, the script source when a script is
// named; either may be missing (a line in the log says why).
std::unique_ptr<PInput> PInputCreate(const PInputOptions &options);

// The binding scan code of an SDL scancode (USB usage numbers), 0 for keys
// the bindings have no code for.
int PInputKeyFromScancode(int scancode);
