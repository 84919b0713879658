// The sample race at 1024 x 768 on the offscreen CPU renderer: a whole game
// frame (input, simulation, race rules and view, scripts, the draw) against
// the renderer alone drawing the same frame. Counters split the game frame.
#include "BenchRatio.h"

#include "Render/PRender.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "game/CPGame.h"
#include "host/CPHost.h"
#include "host/CPRaceView.h"
#include "launcher/CPStartup.h"
#include "race/CPLevel.h"
#include "script/CPScriptManager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// Stamps the time when the kernel reaches its priority, splitting a pass.
class Probe : public CPTaskBase {
public:
  explicit Probe(int at) { priority = at; }
  std::uint32_t GetMemorySize() const override { return sizeof(Probe); }
  std::string GetTypeName() const override { return "Probe"; }
  int GetType() const override { return priority; }
  void Update() override { stamp = Clock::now(); }
  Clock::time_point stamp;
};

struct Race {
  std::unique_ptr<CPHost> host;
  CPRaceView *view = nullptr;
  // Before the drivers, after the physics, after the race rules and the
  // scripts, after the race's view handed the frame to the render list.
  Probe *start = nullptr, *simulated = nullptr, *scripted = nullptr, *viewed = nullptr;
  bool ready = false;
};

Race &TheRace() {
  static Race race = [] {
    Race r;
    std::filesystem::current_path(VELBROOK_GAME_DIR);
    GetLog().SetListener([](int, const std::string &) {});
    StartEngine();
    g_screenWidth = 1024;
    g_screenHeight = 768;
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
    CPLuaScript *race = scripts ? scripts->FindScript(kRaceScript) : nullptr;
    if (!kernel || !race || !kernel->AddTask(race))
      return r;
    scripts->PostToObject(race, "start_race", "demo");
    for (auto &task : kernel->RunningTasks())
      if (auto *view = dynamic_cast<CPRaceView *>(task.Get()))
        r.view = view;
    r.start = new Probe(1);
    r.simulated = new Probe(401);
    r.scripted = new Probe(5999);
    r.viewed = new Probe(6001);
    for (Probe *p : {r.start, r.simulated, r.scripted, r.viewed})
      kernel->AddTask(p);
    // Loaded, started and a second of racing.
    for (int i = 0; i < 120; ++i)
      r.host->Frame(kFrame);
    r.ready = r.view && CPLevel::Instance() && r.view->Submitted() > 0;
    return r;
  }();
  return race;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_GameFrame(benchmark::State &state) {
  Race &race = TheRace();
  if (!race.ready) {
    state.SkipWithError("the sample race did not start");
    return;
  }
  double sim = 0, scripts = 0, batches = 0, draw = 0;
  for (auto _ : state) {
    race.host->Frame(kFrame);
    const auto end = Clock::now();
    sim += Ms(race.simulated->stamp - race.start->stamp);
    scripts += Ms(race.scripted->stamp - race.simulated->stamp);
    batches += Ms(race.viewed->stamp - race.scripted->stamp);
    draw += Ms(end - race.viewed->stamp);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["simulation_ms"] = sim / n;
  state.counters["rules_scripts_ms"] = scripts / n;
  state.counters["batches_ms"] = batches / n;
  state.counters["draw_ms"] = draw / n;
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
  for (auto _ : state) {
    state.PauseTiming();
    race.view->Update();
    state.ResumeTiming();
    render->RenderFrame(CPHost::kWorldCameraSlot, 0.0f);
  }
}
BENCHMARK(BM_RendererAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_GameFrame/process_time", "BM_RendererAlone/process_time", "whole frame against its draw");
  });
}
