// The sample race at 1024 x 768 on the offscreen CPU renderer, started the
// way the game starts a race (the player's car on an AI driver, so the
// camera follows a racing car): a whole game frame against the renderer
// alone drawing the same frame. Each frame ends with the pixels read back,
// so the GL work of a frame is finished within it. The CPU renderer draws on
// this thread alone (LP_NUM_THREADS=0 unless set): one core, and CPU time
// that a shared machine does not disturb.
//
// Counters of BM_GameFrame: fps from the process's CPU time (fps_wall from
// the wall clock), and the split of the frame's wall time:
//   simulation  input, AI, cars, physics, interfaces, race rules, particles
//   scripts     the Lua scripts, with the engine functions they call
//   batches     the race view filling the render list, and the renderer's
//               own work in its frame (culling, batches, effect parameters)
//   gl          the graphics backend: draws, uploads, present, read-back
// non_gl_share is everything but gl; the target is at most 0.1.
#include "BenchRatio.h"

#include "Render/PRender.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "game/CPGame.h"
#include "host/CPHost.h"
#include "host/CPRaceView.h"
#include "launcher/CPStartup.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxImage.h"
#include "race/CPLevel.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

struct Race {
  std::unique_ptr<CPHost> host;
  CPRaceView *view = nullptr;
  PGfxImage pixels;
  bool ready = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The pixels of the frame just drawn: waits for the backend to finish it.
double ReadBack(Race &race) {
  const auto start = Clock::now();
  race.host->Device()->ReadBackBuffer(&race.pixels);
  return Seconds(Clock::now() - start);
}

Race &TheRace() {
  static Race race = [] {
    Race r;
    std::filesystem::current_path(VELBROOK_GAME_DIR);
    GetLog().SetListener([](int, const std::string &) {});
    StartEngine();
    g_screenWidth = 1024;
    g_screenHeight = 768;
    g_rolling = 1;
    ::setenv("LP_NUM_THREADS", "0", 0);
    r.host = std::make_unique<CPHost>();
    CPHostOptions options;
    options.gfxBackend = "gl";
    std::string why;
    if (!r.host->Open(options, why)) {
      std::fprintf(stderr, "game_bench: %s\n", why.c_str());
      return r;
    }
    CPKernel *kernel = CPKernel::Instance();
    CPScriptManager *scripts = CPScriptManager::Instance();
    CPLuaScript *race = nullptr;
    std::vector<std::string> names = RaceOnlyScripts();
    names.push_back(kRaceScript);
    for (const std::string &name : names) {
      CPLuaScript *script = scripts ? scripts->FindScript(name) : nullptr;
      if (!script || !kernel || !kernel->AddTask(script))
        return r;
      if (name == kRaceScript)
        race = script;
    }
    if (!race)
      return r;
    scripts->PostToObject(race, "start_race", "demo");
    for (auto &task : kernel->RunningTasks())
      if (auto *view = dynamic_cast<CPRaceView *>(task.Get()))
        r.view = view;
    // Loaded, started, and a few seconds into the race.
    for (int i = 0; i < 300; ++i)
      r.host->Frame(kFrame);
    r.ready = r.view && CPLevel::Instance() && r.view->Submitted() > 0;
    if (const char *png = std::getenv("GAME_BENCH_PNG"); png && r.ready) {
      ReadBack(r);
      PGfxWritePng(png, r.pixels);
    }
    return r;
  }();
  return race;
}

void BM_GameFrame(benchmark::State &state) {
  Race &race = TheRace();
  if (!race.ready) {
    state.SkipWithError("the sample race did not start");
    return;
  }
  CPKernel &kernel = *CPKernel::Instance();
  double simulation = 0, scripts = 0, batches = 0, gl = 0, whole = 0;
  const double cpuStart = ProcessCpu();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double scriptsBefore = CPLuaScript::TotalRunSeconds();
    race.host->Frame(kFrame);
    const double readBack = ReadBack(race);
    whole += Seconds(Clock::now() - start);

    const CPHost::FrameTimes &t = race.host->LastFrameTimes();
    const double inScripts = CPLuaScript::TotalRunSeconds() - scriptsBefore;
    double view = 0;
    for (const CPKernel::Band &band : kernel.LastPassBands())
      if (band.priority > CPLuaScript::kPriority)
        view += band.seconds;
    scripts += inScripts;
    batches += view + t.draw - t.drawBackend;
    gl += t.drawBackend + readBack;
    simulation += t.input + t.tasks - view - inScripts;
  }
  const double cpu = ProcessCpu() - cpuStart;
  const double n = static_cast<double>(state.iterations());
  auto share = [whole](double part) { return whole > 0 ? part / whole : 0; };
  state.counters["fps"] = cpu > 0 ? n / cpu : 0;
  state.counters["fps_wall"] = whole > 0 ? n / whole : 0;
  state.counters["simulation"] = share(simulation);
  state.counters["scripts"] = share(scripts);
  state.counters["batches"] = share(batches);
  state.counters["gl"] = share(gl);
  state.counters["non_gl_share"] = share(whole - gl);
  state.counters["objects"] = race.view->Submitted();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same frame's draw: the list is filled again outside the clock.
void BM_RendererAlone(benchmark::State &state) {
  Race &race = TheRace();
  PRender *render = PRender::Instance();
  if (!race.ready || !render) {
    state.SkipWithError("the sample race did not start");
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    race.view->Update();
    state.ResumeTiming();
    const double start = ProcessCpu();
    render->RenderFrame(CPHost::kWorldCameraSlot, 0.0f);
    ReadBack(race);
    cpu += ProcessCpu() - start;
  }
  state.counters["fps"] = cpu > 0 ? static_cast<double>(state.iterations()) / cpu : 0;
}
BENCHMARK(BM_RendererAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_GameFrame/process_time", "BM_RendererAlone/process_time", "whole frame against its draw");
  });
}
