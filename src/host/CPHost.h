#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CPMaterialManager;
class CPRaceView;
class CPRenderList;
class PGfxDevice;
class PIVertexBuffer;
class PInput;
class PRender;
class PRenderWorld;
struct PInputEvent;

struct CPHostOptions {
  // The game window; otherwise an offscreen surface.
  bool window = false;
  std::string title = "Velbrook Rally";
  // "gl" or "null"; empty: VELBROOK_GFX, else gl (offscreen falls back to
  // null when there is no OpenGL).
  std::string gfxBackend;
  // Scripted input; empty: VELBROOK_INPUT_SCRIPT.
  std::string inputScript;
};

// The outside of the engine, for the game and the headless runner: the
// window or offscreen surface, the devices, and the frame loop. The engine's
// managers must exist (StartEngine) before it opens.
class CPHost {
public:
  // On the wall clock, a longer frame (a load, a stop in a debugger) counts
  // as this.
  static constexpr double kMaxFrameSeconds = 0.25;
  // The level puts its game camera here; the frame is drawn from it.
  static constexpr int kWorldCameraSlot = 1;
  static constexpr int kFadeMaximum = 255;
  static constexpr int kBlurColumns = 16, kBlurRows = 12;

  CPHost();
  ~CPHost();
  CPHost(const CPHost &) = delete;
  CPHost &operator=(const CPHost &) = delete;

  // Devices at the settings' screenWidth × screenHeight, full screen when
  // fullScreen asks and a window is wanted, and the renderer set up on the
  // graphics device. False with one line in `why`.
  bool Open(const CPHostOptions &options, std::string &why);

  // One frame of that many seconds: input, the task kernel's pass (the
  // physics world steps in it at its fixed rate), the frame drawn and
  // presented; without a game camera the last picture (a loading screen)
  // stays. False once the player has quit.
  bool Frame(double seconds);
  // Frames on the wall clock, at most 60 a second, until the player quits
  // or `keepGoing` says no.
  void Run(const std::function<bool()> &keepGoing = {});

  // Wall time of the last frame's parts: reading input, the task kernel's
  // pass, the draw and present, and of the draw the part the graphics
  // backend spent.
  struct FrameTimes {
    double input = 0.0, tasks = 0.0, draw = 0.0, drawBackend = 0.0;
  };
  const FrameTimes &LastFrameTimes() const { return times_; }

  bool QuitRequested() const { return quit_; }
  bool Paused() const { return paused_; }
  std::uint64_t FrameCount() const { return frames_; }
  PGfxDevice *Device() const { return device_.get(); }
  PInput *Input() const { return input_.get(); }

  // Called after each presented frame with its number (from 1).
  void SetFrameListener(std::function<void(std::uint64_t)> listener) { frameListener_ = std::move(listener); }
  // Hears every input event of a frame before the frame runs (the game's own
  // keys: Escape, pause).
  void SetEventListener(std::function<void(const PInputEvent &)> listener) { eventListener_ = std::move(listener); }
  // Stops the loop after the current frame.
  void RequestQuit() { quit_ = true; }

private:
  void Deliver(const PInputEvent &event);
  bool ReadyDevice();
  void Draw();
  void SetUpRender();

  bool window_ = false;
  bool quit_ = false;
  bool paused_ = false;
  std::uint64_t frames_ = 0;
  double time_ = 0.0;
  FrameTimes times_;
  std::unique_ptr<PGfxDevice> device_;
  std::unique_ptr<PRender> render_;
  std::unique_ptr<CPMaterialManager> materials_;
  std::unique_ptr<CPRenderList> renderList_;
  std::unique_ptr<PIVertexBuffer> staticLayer_;
  std::unique_ptr<PRenderWorld> world_;
  CPRaceView *raceView_ = nullptr;
  std::unique_ptr<PInput> input_;
  std::function<void(std::uint64_t)> frameListener_;
  std::function<void(const PInputEvent &)> eventListener_;
};
