/*
 * Owns the graphics device, input and renderer set-up for one session, and drives its frames. Open
 * checks the display and the screen size and creates the device, catching the log line that
 * explains a failure. It then calls SetUpRender, which creates or reuses the PRender and
 * CPMaterialManager singletons, hands them the render list, static layer, shadow material and
 * world, and adds a CPRaceView task to the kernel. Frame polls and delivers input, runs the
 * kernel's tasks and draws from the world camera slot; Run calls Frame on the wall clock. The
 * destructor unhooks everything from PRender before releasing what the host owns.
 */
#include "host/CPHost.h"

#include "host/CPRaceView.h"
#include "Render/CPDeviceListener.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/CPRenderList.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRender.h"
#include "Render/PRenderWorld.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "gamedata/CPInputManager.h"
#include "interface/CPInterfaceInput.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/input/PInput.h"
#include "platform/input/PWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

CPHost::CPHost() = default;

CPHost::~CPHost() {
  // Kill is called only while the view is still live in the managed-object registry. A view
  // already destroyed is left alone.
  if (raceView_ && CPManagedObject::IsLive(raceView_))
    raceView_->Kill();
  // Everything that holds device resources or materials goes before them.
  if (PRender *render = PRender::Instance(); render && render->GetDevice() == device_.get()) {
    render->SetRenderList(nullptr);
    render->SetStaticLayer(nullptr);
    render->SetDefaultShadowMaterial(nullptr);
    render->SetDevice(nullptr);
  }
  // These resets run before device_ is destroyed with the members. render_ goes before materials_,
  // which is the reverse of what member order alone would give.
  world_.reset();
  renderList_.reset();
  staticLayer_.reset();
  render_.reset();
  materials_.reset();
}

void CPHost::SetUpRender() {
  // Each singleton is created only when none exists. Those created here are owned by this host;
  // existing ones are only configured.
  if (!PRender::Instance())
    render_ = std::make_unique<PRender>();
  if (!CPMaterialManager::Instance())
    materials_ = std::make_unique<CPMaterialManager>();
  PRender &render = *PRender::Instance();
  render.SetDevice(device_.get());
  render.SetMaxAnisotropy(static_cast<int>(device_->MaxAnisotropy()));
  render.SetFadeMaximum(kFadeMaximum);
  render.SetFogColor(PGfxArgb(255, 128, 144, 160));
  render.SetBlurGrid(kBlurColumns, kBlurRows);
  renderList_ = std::make_unique<CPRenderList>(device_.get());
  render.SetRenderList(renderList_.get());
  staticLayer_ = std::make_unique<PIVertexBuffer>(device_.get(), 2, 65535u, 3u * 65535u);
  render.SetStaticLayer(staticLayer_.get());
  // The shadow material comes from the material manager singleton, whether or not this host
  // created it.
  render.SetDefaultShadowMaterial(CPMaterialManager::Instance()->GetMaterial(16, "shadow.fx", {}));
  world_ = std::make_unique<PRenderWorld>(render);
  // Whatever runs on this host sees a live level through the game camera.
  CPKernel *kernel = CPKernel::Instance();
  if (kernel) {
    raceView_ = new CPRaceView(kWorldCameraSlot);
    // A refused task leaves raceView_ null, so the destructor never calls Kill on it.
    if (!kernel->AddTask(raceView_))
      raceView_ = nullptr;
  }
  // The particle effects move with the frames this host runs.
  if (CPParticleEffectsManager *particles = CPParticleEffectsManager::Instance();
      particles && kernel && !kernel->Contains(particles))
    kernel->AddTask(particles);
}

bool CPHost::Open(const CPHostOptions &options, std::string &why) {
  window_ = options.window;
  if (window_ && !PWindowDisplayNamed()) {
    why = "no display to open the game window on (DISPLAY is not set)";
    return false;
  }
  // Both sides must lie in 1..8192. For example, 1920x1080 passes, while 0x600 or 10000x768 fails
  // with the sizes quoted in why.
  if (g_screenWidth <= 0 || g_screenHeight <= 0 || g_screenWidth > 8192 || g_screenHeight > 8192) {
    why = "screen size " + std::to_string(g_screenWidth) + "x" + std::to_string(g_screenHeight) +
          " in config.cfg cannot be used";
    return false;
  }

  PGfxDeviceOptions gfx;
  gfx.width = static_cast<std::uint32_t>(g_screenWidth);
  gfx.height = static_cast<std::uint32_t>(g_screenHeight);
  gfx.window = window_;
  gfx.title = options.title;
  gfx.backend = options.gfxBackend;
  // A window is only worth opening with pixels in it.
  if (window_ && gfx.backend.empty() && !std::getenv("VELBROOK_GFX"))
    gfx.backend = "gl";
  // The device says why it cannot be made only in the log.
  std::string reason;
  // The listener is swapped in only around PGfxCreateDevice. It keeps the last logged line and
  // still forwards it to the previous listener, which is restored right after, whether creation
  // succeeded or not.
  CPLog::Listener previous = GetLog().GetListener();
  GetLog().SetListener([&reason, &previous](int severity, const std::string &text) {
    reason = text;
    if (previous)
      previous(severity, text);
  });
  device_ = PGfxCreateDevice(gfx);
  GetLog().SetListener(previous);
  if (!device_) {
    // Trailing newlines are trimmed so why stays one line, for example "no graphics device
    // (text)".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
      reason.pop_back();
    why = "no graphics device" + (reason.empty() ? std::string() : " (" + reason + ")");
    return false;
  }
  GetLog().Print(0, "Host: %s graphics device, %dx%d%s\n", device_->BackendName(), g_screenWidth, g_screenHeight,
                 window_ ? " in a window" : " offscreen");

  // A refused full screen is only logged; the game goes on in a window.
  if (window_ && g_fullScreen) {
    std::string fullWhy;
    if (!PWindowSetFullScreen(true, fullWhy))
      GetLog().Print(1, "Host: full screen refused (%s), staying in a window\n", fullWhy.c_str());
  }

  // SetUpRender needs device_, so it can only run after the device exists.
  SetUpRender();
  // Nothing shows until the game draws its first picture.
  device_->Clear(kPGfxClearTarget | kPGfxClearZBuffer, PGfxArgb(255, 0, 0, 0), 1.0f, 0);
  device_->Present();

  PInputOptions in;
  in.window = window_;
  in.screenWidth = g_screenWidth;
  in.screenHeight = g_screenHeight;
  in.script = options.inputScript;
  in.keyCode = KeyCode;
  input_ = PInputCreate(in);
  return true;
}

void CPHost::Deliver(const PInputEvent &event) {
  // The interface sees every event first, then key events also update the action key state.
  DeliverInterfaceInput(event);
  switch (event.type) {
  case PInputEvent::KeyDown:
  case PInputEvent::KeyUp:
    if (CPInputManager *actions = CPInputManager::Instance())
      actions->SetKeyDown(event.code, event.type == PInputEvent::KeyDown);
    break;
  case PInputEvent::Quit:
    quit_ = true;
    break;
  case PInputEvent::FocusLost:
    // The game stands still while the player is elsewhere.
    paused_ = true;
    break;
  case PInputEvent::FocusGained:
    paused_ = false;
    break;
  default:
    break;
  }
}

bool CPHost::ReadyDevice() {
  // Any status other than Ok triggers a reset. Listeners hear the loss first and the reset only on
  // success. A failed reset skips this frame's drawing, and the next Draw tries again.
  if (device_->TestCooperativeLevel() == PGfxDeviceStatus::Ok)
    return true;
  CPDeviceListener::NotifyLostDevice();
  if (FAILED(device_->Reset())) {
    GetLog().Print(1, "Host: the graphics device could not be reset\n");
    return false;
  }
  CPDeviceListener::NotifyResetDevice();
  return true;
}

void CPHost::Draw() {
  if (!ReadyDevice())
    return;
  // time_ is the sum of the unpaused frame seconds, passed to the renderer as float.
  if (PRender *render = PRender::Instance())
    render->RenderFrame(kWorldCameraSlot, static_cast<float>(time_));
}

bool CPHost::Frame(double seconds) {
  // No input is polled once quit is set or there is no device.
  if (!device_ || quit_)
    return false;
  using Clock = std::chrono::steady_clock;
  auto since = Clock::now();
  auto lap = [&since] {
    const auto now = Clock::now();
    const double part = std::chrono::duration<double>(now - since).count();
    since = now;
    return part;
  };
  // Cleared each frame, so a paused or quitting frame reports only its input time, with the rest
  // zero.
  times_ = {};
  input_->Poll();
  for (const PInputEvent &event : input_->Events()) {
    Deliver(event);
    // The event listener runs after the host's own handling of each event. If it calls
    // RequestQuit, the check below stops the frame before the tasks run.
    if (eventListener_)
      eventListener_(event);
  }
  times_.input = lap();
  if (quit_)
    return false;
  // A paused frame advances neither time_ nor frames_ and calls no frame listener.
  if (paused_)
    return true;
  // A negative step, for example from a caller's clock going back, counts as 0 seconds.
  seconds = std::max(seconds, 0.0);
  time_ += seconds;
  if (CPKernel *kernel = CPKernel::Instance())
    kernel->RunTasks(static_cast<float>(seconds));
  times_.tasks = lap();
  // The backend's own draw time is the difference in its running total around Draw.
  const double backend = device_->BackendSeconds();
  Draw();
  times_.draw = lap();
  times_.drawBackend = device_->BackendSeconds() - backend;
  // Only drawn frames are counted, so the first listener call gets 1.
  ++frames_;
  if (frameListener_)
    frameListener_(frames_);
  return !quit_;
}

void CPHost::Run(const std::function<bool()> &keepGoing) {
  using Clock = std::chrono::steady_clock;
  // 1000000 / 60 is 16666 µs per frame.
  constexpr auto kFrame = std::chrono::microseconds(1000000 / 60);
  auto last = Clock::now();
  while (!quit_ && (!keepGoing || keepGoing())) {
    auto start = Clock::now();
    bool wasPaused = paused_;
    double seconds = std::chrono::duration<double>(start - last).count();
    // A gap longer than kMaxFrameSeconds is capped. For example, a 2 s load hands Frame 0.25 s.
    if (!Frame(std::min(seconds, kMaxFrameSeconds)))
      break;
    last = start;
    // Coming back from a pause is not a long frame.
    if (wasPaused || paused_)
      last = Clock::now();
    // A paused loop sleeps four frame lengths, about 67 ms. A frame that already ran past its
    // deadline does not sleep at all.
    std::this_thread::sleep_until(start + (paused_ ? 4 * kFrame : kFrame));
  }
}
