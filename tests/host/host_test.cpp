/*
 * Tests CPHost, which opens the graphics device, sets up the renderer and input, and runs frames.
 * A frame reads input, runs the kernel's tasks with the frame time, then draws and presents if a
 * world camera is set. Each test's fixture owns a kernel with a FrameTask that records every time
 * it is updated with, captures the log text, and restores the default settings afterwards. Open
 * always asks for the null backend and a scripted input file in a temporary directory, and Input
 * appends lines to that file.
 */
#include "host/CPHost.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPDeviceListener.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/PRender.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "gamedata/CPInputManager.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "platform/input/PInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace {

// Records the frame times it was updated with.
class FrameTask : public CPTaskBase {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(FrameTask); }
  std::string GetTypeName() const override { return "FrameTask"; }
  int GetType() const override { return 400; }
  // Stores the kernel's frame time on each update, so tests can see which frames ran tasks and
  // with what time.
  void Update() override { seen.push_back(CPKernel::Instance()->GetFrameTime()); }
  std::vector<float> seen;
};

// Takes a known while in the kernel's pass.
class SleepTask : public CPTaskBase {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(SleepTask); }
  std::string GetTypeName() const override { return "SleepTask"; }
  int GetType() const override { return 500; }
  // Sleeps 5 ms, so the frame's task time must be at least 0.005 s.
  void Update() override { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
};

class HostTest : public ::testing::Test {
protected:
  // Clearing these variables keeps the environment from choosing the backend or input script. The
  // fixture holds its own reference to task before the kernel gets it, and gives it back in the
  // destructor after KillAllTasks.
  HostTest() {
    ::unsetenv("VELBROOK_INPUT_SCRIPT");
    ::unsetenv("VELBROOK_GFX");
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    task->AddRef();
    kernel.AddTask(task);
  }
  ~HostTest() override {
    GetLog().SetListener(nullptr);
    kernel.KillAllTasks();
    task->Release();
    // Screen sizes set in one test would otherwise carry into the next.
    CPSettings::RestoreDefaults();
  }

  bool Open(CPHost &host, std::string &why) {
    CPHostOptions options;
    options.gfxBackend = "null";
    options.inputScript = (dir.Path() / "input.txt").string();
    return host.Open(options, why);
  }
  // Opened in append mode, so lines written between frames join the script the host is reading.
  void Input(const std::string &text) { std::ofstream(dir.Path() / "input.txt", std::ios::app) << text; }
  // The cast holds only because Open always asks for the null backend.
  PGfxNullDevice &Null(CPHost &host) { return *static_cast<PGfxNullDevice *>(host.Device()); }

  TempDir dir;
  std::string log;
  CPKernel kernel;
  CPInputManager actions;
  FrameTask *task = new FrameTask;
};

TEST_F(HostTest, DeviceTakesTheSettingsScreenSize) {
  g_screenWidth = 800;
  g_screenHeight = 600;
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  EXPECT_EQ(host.Device()->BackBufferWidth(), 800u);
  EXPECT_EQ(host.Device()->BackBufferHeight(), 600u);
  EXPECT_EQ(host.Input()->ScreenWidth(), 800);
  EXPECT_NE(log.find("null graphics device, 800x600 offscreen"), std::string::npos) << log;
}

TEST_F(HostTest, UnusableScreenSizesAndNoDisplayAreSaidInOneLine) {
  // Zero, negative and too large sizes must each fail with the same one-line reason and leave no
  // device.
  const std::pair<int, int> sizes[] = {{0, 480}, {640, -1}, {9000, 480}};
  for (auto [w, h] : sizes) {
    g_screenWidth = w;
    g_screenHeight = h;
    CPHost host;
    std::string why;
    EXPECT_FALSE(Open(host, why));
    EXPECT_EQ(why, "screen size " + std::to_string(w) + "x" + std::to_string(h) + " in config.cfg cannot be used");
    EXPECT_EQ(host.Device(), nullptr);
  }
  CPSettings::RestoreDefaults();

  const char *display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  CPHost host;
  CPHostOptions options;
  options.window = true;
  std::string why;
  EXPECT_FALSE(host.Open(options, why));
  EXPECT_EQ(why, "no display to open the game window on (DISPLAY is not set)");
  EXPECT_FALSE(host.Frame(0.1));

  // A display that is named but cannot be reached is no display either,
  // whatever SDL would stand in for it.
  const char *driver = std::getenv("SDL_VIDEODRIVER");
  std::string savedDriver = driver ? driver : "";
  ::unsetenv("SDL_VIDEODRIVER");
  ::setenv("DISPLAY", ":97531", 1);
  EXPECT_FALSE(host.Open(options, why));
  EXPECT_NE(why.find("no graphics device"), std::string::npos) << why;
  EXPECT_NE(why.find("cannot reach the display :97531"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  ::unsetenv("DISPLAY");
  // The saved values are put back so later tests see the environment as it was.
  if (driver)
    ::setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);

  // A backend that cannot be made names the reason.
  options.window = false;
  options.gfxBackend = "vulkan";
  EXPECT_FALSE(host.Open(options, why));
  EXPECT_EQ(why, "no graphics device (Graphics device: unknown backend \"vulkan\")");
}

TEST_F(HostTest, TheRendererIsSetUpOnTheDevice) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  PRender *render = PRender::Instance();
  ASSERT_NE(render, nullptr);
  EXPECT_EQ(render->GetDevice(), host.Device());
  EXPECT_EQ(render->GetFadeMaximum(), CPHost::kFadeMaximum);
  EXPECT_NE(render->GetRenderList(), nullptr);
  EXPECT_NE(render->GetStaticLayer(), nullptr);
  EXPECT_NE(render->GetDefaultShadowMaterial(), nullptr);
  // The blur grid holds one point per corner, (columns + 1) * (rows + 1). A fade of 1.0 is scaled
  // to kFadeMaximum.
  EXPECT_EQ(render->GetBlurGrid().size(), std::size_t(CPHost::kBlurColumns + 1) * (CPHost::kBlurRows + 1));
  render->SetFade(1.0f);
  EXPECT_EQ(render->GetFade(), float(CPHost::kFadeMaximum));
  // The window starts black rather than with whatever the memory held.
  EXPECT_EQ(Null(host).PresentCount(), 1u);
}

TEST_F(HostTest, TheParticleEffectsRunWithTheFramesOnce) {
  // Making the manager does not put it in the kernel; Open does, with priority 200. A second Open
  // must not add it twice.
  auto particles = std::make_unique<CPParticleEffectsManager>();
  EXPECT_FALSE(kernel.Contains(particles.get()));
  {
    CPHost host;
    std::string why;
    ASSERT_TRUE(Open(host, why)) << why;
    EXPECT_TRUE(kernel.Contains(particles.get()));
    EXPECT_EQ(particles->GetPriority(), 200);
  }
  CPHost again;
  std::string why;
  ASSERT_TRUE(Open(again, why)) << why;
  EXPECT_EQ(std::count_if(kernel.RunningTasks().begin(), kernel.RunningTasks().end(),
                          [&](const auto &t) { return t.Get() == particles.get(); }),
            1);
  // Killed tasks leave the kernel only on the next RunTasks pass.
  kernel.KillAllTasks();
  kernel.RunTasks(0.0f);
  EXPECT_FALSE(kernel.Contains(particles.get()));
}

TEST_F(HostTest, AFrameRunsTheTasksWithItsTimeThenDrawsFromTheGameCamera) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  std::vector<std::uint64_t> heard;
  host.SetFrameListener([&](std::uint64_t n) { heard.push_back(n); });
  // Without a game camera the last picture stays.
  EXPECT_TRUE(host.Frame(0.02));
  EXPECT_EQ(Null(host).PresentCount(), 1u);

  CPBaseCamera camera;
  PRender::Instance()->SetCameraSlot(CPHost::kWorldCameraSlot, &camera);
  EXPECT_TRUE(host.Frame(0.5));
  // A negative time reaches tasks as 0. Frames are numbered from 1 for the listener, and each
  // frame with a camera presents once more after the one from Open.
  EXPECT_TRUE(host.Frame(-1.0));
  PRender::Instance()->SetCameraSlot(CPHost::kWorldCameraSlot, nullptr);
  EXPECT_EQ(task->seen, (std::vector<float>{0.02f, 0.5f, 0.0f}));
  EXPECT_EQ(heard, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(host.FrameCount(), 3u);
  EXPECT_EQ(Null(host).PresentCount(), 3u);
  // Cleared to the fog colour the host gave the renderer.
  ASSERT_FALSE(Null(host).Clears().empty());
  EXPECT_EQ(Null(host).Clears().back().color, PRender::Instance()->GetFogColor());
}

TEST_F(HostTest, KeysReachTheBindingsAndQuitEndsTheFrames) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  // Key Space arrives as code 57. The wait line holds keyup and quit back from the first frame,
  // and the third call reads them and returns false.
  Input("keydown Space\nkeydown 30\nwait 1\nkeyup 30\nquit\n");
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_TRUE(actions.IsKeyDown(57));
  EXPECT_TRUE(actions.IsKeyDown(30));
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_FALSE(host.Frame(0.01));
  EXPECT_FALSE(actions.IsKeyDown(30));
  EXPECT_TRUE(host.QuitRequested());
  // The quitting frame runs no task and draws nothing.
  EXPECT_EQ(task->seen.size(), 2u);
  EXPECT_EQ(host.FrameCount(), 2u);
  EXPECT_FALSE(host.Frame(0.01));
  EXPECT_EQ(task->seen.size(), 2u);
  // Run returns at once for a host that has quit.
  host.Run();
  EXPECT_EQ(host.FrameCount(), 2u);
}

// Hands the host what a test gives it, as the window would.
class WindowEvents : public PInputSource {
public:
  const char *Name() const override { return "window"; }
  // Queued events are pushed once and then cleared, so each test assignment to next reaches
  // exactly one frame.
  void Read(PInput &input) override {
    for (auto &e : next)
      input.Push(e);
    next.clear();
  }
  std::vector<PInputEvent> next;
};

TEST_F(HostTest, TheGameStandsStillWithoutTheFocus) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  auto source = std::make_unique<WindowEvents>();
  WindowEvents *window = source.get();
  host.Input()->AddSource(std::move(source));
  ASSERT_TRUE(host.Frame(0.01));
  window->next = {{PInputEvent::KeyDown, 57}, {PInputEvent::FocusLost}};
  // The frame that loses focus, and the one after it, run no task and are not counted. Regaining
  // focus resumes with that frame's own time, 0.03.
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_TRUE(host.Paused());
  EXPECT_FALSE(actions.IsKeyDown(57)) << "a key held when the focus went is let go";
  EXPECT_TRUE(host.Frame(0.01));
  EXPECT_EQ(task->seen.size(), 1u);
  EXPECT_EQ(host.FrameCount(), 1u);
  window->next = {{PInputEvent::FocusGained}};
  EXPECT_TRUE(host.Frame(0.03));
  EXPECT_FALSE(host.Paused());
  EXPECT_EQ(task->seen, (std::vector<float>{0.01f, 0.03f}));
  // Quitting works while paused too.
  window->next = {{PInputEvent::FocusLost}, {PInputEvent::Quit}};
  EXPECT_FALSE(host.Frame(0.01));
}

// Writes down what the device tells it.
class ListenerLog : public CPDeviceListener {
public:
  void OnLostDevice() override { heard += "lost "; }
  void OnResetDevice() override { heard += "reset "; }
  std::string heard;
};

TEST_F(HostTest, ALostDeviceIsResetAroundTheListenersBeforeTheNextFrame) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  // The test expects this listener to hear the device events once it exists: nothing before the
  // loss, then lost followed by reset.
  ListenerLog listener;
  ASSERT_TRUE(host.Frame(0.01));
  EXPECT_EQ(listener.heard, "");
  Null(host).LoseDevice();
  EXPECT_NE(host.Device()->TestCooperativeLevel(), PGfxDeviceStatus::Ok);
  // The frame resets the lost device before drawing, so the device reports Ok afterwards.
  ASSERT_TRUE(host.Frame(0.01));
  EXPECT_EQ(host.Device()->TestCooperativeLevel(), PGfxDeviceStatus::Ok);
  EXPECT_EQ(listener.heard, "lost reset ");
}

TEST_F(HostTest, RunKeepsToTheWallClockUntilToldToStop) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  int asked = 0;
  // The predicate is asked before each frame; the fourth answer is false, so three frames run.
  // Frame times come from the wall clock and stay between 0 and kMaxFrameSeconds.
  host.Run([&] { return ++asked <= 3; });
  EXPECT_EQ(host.FrameCount(), 3u);
  ASSERT_EQ(task->seen.size(), 3u);
  for (float t : task->seen) {
    EXPECT_GE(t, 0.0f);
    EXPECT_LE(t, CPHost::kMaxFrameSeconds);
  }
  // At most sixty frames a second: the later frames waited their turn.
  EXPECT_GT(task->seen[1], 0.01f);
}

} // namespace

TEST_F(HostTest, AFrameSaysWhereItsTimeWent) {
  CPHost host;
  std::string why;
  ASSERT_TRUE(Open(host, why)) << why;
  // Takes a reference on the stack task, as the fixture does for its own. Kill and one RunTasks
  // pass remove it from the kernel before it leaves scope.
  SleepTask slow;
  slow.AddRef();
  kernel.AddTask(&slow);
  CPBaseCamera camera;
  PRender::Instance()->SetCameraSlot(CPHost::kWorldCameraSlot, &camera);
  const double backendBefore = host.Device()->BackendSeconds();
  EXPECT_TRUE(host.Frame(0.02));
  PRender::Instance()->SetCameraSlot(CPHost::kWorldCameraSlot, nullptr);
  slow.Kill();
  kernel.RunTasks(0.0f);
  const CPHost::FrameTimes &t = host.LastFrameTimes();
  EXPECT_GE(t.tasks, 0.005) << "the kernel's pass holds the slow task";
  // The draw's clear and present went through the backend.
  EXPECT_GT(t.drawBackend, 0.0);
  // Backend time spent in the draw is a part of the draw's total, and also of what the device
  // clock advanced over the whole frame.
  EXPECT_LE(t.drawBackend, t.draw);
  EXPECT_GE(host.Device()->BackendSeconds() - backendBefore, t.drawBackend);
  EXPECT_GE(t.input, 0.0);
}
