// The headless sample race with ten racers (the player on an AI driver and
// nine AI cars), run as the headless runner runs it: the task kernel's pass
// once a frame, with the level's scripts and a race script that reads the
// results every frame as the sample's race script does. Game time against
// this thread's CPU time, with the split between the AI drivers, the
// physics, the race rules and the scripts; and loading the sample level
// against reading its file's bytes.
#include "BenchRatio.h"
#include "CPLevelSource.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "launcher/CPStartup.h"
#include "race/CPAIRoster.h"
#include "race/CPLevel.h"
#include "race/CPPhysicWorld.h"
#include "race/CPRaceState.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

// The race script of the bench: the sample race's set-up on the ten-car
// grid, then the results read every frame until the process ends.
constexpr const char *kBenchScript = R"(SetRollingMode(true)
SetNumRounds(100)
SetLevelTransportCount(5)
if not InitLevel("bench10", false) then
  print("race_bench: the level bench10 did not load")
  return
end
StartLevel()
SetLevelStarted(true)
SetUpdateTime(true)
while true do
  Update()
  GetRaceResults()
end
)";

// A game folder of the sample game's data with the sample circuit and a
// ten-car grid of it, and the sample's scripts with the bench's, made the
// current directory once.
void EnterBenchGame() {
  static bool entered = false;
  if (entered)
    return;
  entered = true;
  std::string tmpl = (fs::temp_directory_path() / "velbrook-race-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  const fs::path game = VELBROOK_SAMPLE_GAME;
  fs::create_directories(dir / "Data" / "Levels");
  fs::create_directories(dir / "Data" / "Scripts");
  for (const auto &entry : fs::directory_iterator(game / "Data")) {
    const fs::path name = entry.path().filename();
    if (name != "Levels" && name != "Scripts")
      fs::create_symlink(entry.path(), dir / "Data" / name);
  }
  for (const auto &entry : fs::directory_iterator(game / "Data" / "Scripts"))
    if (entry.path().filename() != "list.dat")
      fs::create_symlink(entry.path(), dir / "Data" / "Scripts" / entry.path().filename());
  {
    std::ifstream in(game / "Data" / "Scripts" / "list.dat");
    std::ofstream out(dir / "Data" / "Scripts" / "list.dat");
    out << in.rdbuf() << "\n[bench]\nrace_bench t_system system\n";
    std::ofstream(dir / "Data" / "Scripts" / "race_bench.lua") << kBenchScript;
  }
  fs::copy_file(game / "Data" / "Levels" / "demo.lvl", dir / "Data" / "Levels" / "demo.lvl");
  std::ifstream in(game.parent_path() / "tools" / "levels" / "demo.txt");
  std::stringstream source;
  source << in.rdbuf();
  std::string text = source.str();
  std::string grid;
  for (int i = 4; i <= 9; ++i)
    grid += "enemy" + std::to_string(i) + " = " + std::to_string(-32 - 10 * ((i - 4) / 2)) + ", " +
            (i % 2 ? "-63" : "-57") + ", 0, 0, 0, -0.7071068, 0.7071068\n";
  text.insert(text.find("stolb_start_left"), grid);
  fs::current_path(dir);
  CPLevelFile level;
  std::string error;
  if (!ParseLevelSource(text, "bench10", level, error))
    std::abort();
  CPFileWriter out("Data\\Levels\\bench10.lvl", false);
  level.Write(out);
  if (out.Save() != 0)
    std::abort();
  StartEngine(nullptr);
}

// This thread's CPU time: the machine is shared.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_LoadSampleLevel(benchmark::State &state) {
  EnterBenchGame();
  CPRaceState::Get().Reset();
  auto *level = new CPLevel;
  for (auto _ : state)
    benchmark::DoNotOptimize(level->LoadLevel("demo", false, false));
  level->StopLevel();
  delete level;
}
BENCHMARK(BM_LoadSampleLevel)->Unit(benchmark::kMicrosecond);

void BM_ReadSampleLevelBytes(benchmark::State &state) {
  EnterBenchGame();
  for (auto _ : state) {
    CPFileReader file("Data\\Levels\\demo.lvl", false);
    benchmark::DoNotOptimize(file.Load());
  }
}
BENCHMARK(BM_ReadSampleLevelBytes)->Unit(benchmark::kMicrosecond);

// The bench's race script started, its level loaded and the race under way;
// false when that cannot be had.
bool StartBenchRace() {
  static int started = -1;
  if (started >= 0)
    return started == 1;
  started = 0;
  EnterBenchGame();
  CPKernel *kernel = CPKernel::Instance();
  CPScriptManager *scripts = CPScriptManager::Instance();
  CPLuaScript *race = scripts ? scripts->FindScript("race_bench") : nullptr;
  if (!kernel || !race || !kernel->AddTask(race))
    return false;
  for (int frame = 0; frame < 60; ++frame)
    kernel->RunTasks(kFrame);
  CPLevel *level = CPLevel::Instance();
  started = level && level->Racers().size() == 10 && !race->HasFailed() ? 1 : 0;
  return started == 1;
}

void BM_RaceTenCars(benchmark::State &state) {
  if (!StartBenchRace()) {
    state.SkipWithError("the ten-car race did not start");
    return;
  }
  CPKernel &kernel = *CPKernel::Instance();
  double ai = 0, physics = 0, rules = 0, scripts = 0, other = 0, cpu = 0, game = 0;
  for (auto _ : state) {
    const double start = Now();
    // One second of the race.
    for (int frame = 0; frame < 60; ++frame) {
      const double scriptsBefore = CPLuaScript::TotalRunSeconds();
      kernel.RunTasks(kFrame);
      const double inScripts = CPLuaScript::TotalRunSeconds() - scriptsBefore;
      scripts += inScripts;
      for (const CPKernel::Band &band : kernel.LastPassBands()) {
        if (band.priority == CPAIRoster::kPriority)
          ai += band.seconds;
        else if (band.priority == CPPhysicWorld::kPriority)
          physics += band.seconds;
        else if (band.priority == CPLevel::kUpdatePriority)
          rules += band.seconds;
        else
          other += band.seconds;
      }
      other -= inScripts;
      game += kFrame;
    }
    cpu += Now() - start;
  }
  // Shares of the wall time the passes took, the rest being the racers'
  // and level objects' own updates.
  const double total = ai + physics + rules + scripts + other;
  auto share = [total](double part) { return total > 0 ? part / total : 0; };
  state.counters["x_real_time"] = cpu > 0 ? game / cpu : 0;
  state.counters["ai_share"] = share(ai);
  state.counters["physics_share"] = share(physics);
  state.counters["rules_share"] = share(rules);
  state.counters["scripts_share"] = share(scripts);
  state.counters["other_share"] = share(other);
}
// After the level benchmarks: the race keeps its level to the end.
BENCHMARK(BM_RaceTenCars)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_LoadSampleLevel", "BM_ReadSampleLevelBytes", "level loading against reading its bytes");
  });
}
