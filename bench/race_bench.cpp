// The headless sample race with ten racers (the player on an AI driver and
// nine AI cars): game time against the CPU time it takes, split between the
// AI drivers, the physics and the race rules; and loading the sample level
// against reading its file's bytes. No script runs in the race here: the
// rules' messages are posted to scripts that do not exist.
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

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A game folder of the sample game's models with the sample circuit and a
// ten-car grid of it, made the current directory once.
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
  for (const char *folder : {"Meshes", "Textures", "Effects"})
    fs::create_directory_symlink(game / "Data" / folder, dir / "Data" / folder);
  fs::copy_file(game / "Data" / "Levels" / "demo.lvl", dir / "Data" / "Levels" / "demo.lvl");
  std::ofstream(dir / "Data" / "Scripts" / "list.dat") << "\n";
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

void BM_RaceTenCars(benchmark::State &state) {
  EnterBenchGame();
  g_rolling = 1;
  CPRaceState::Get().Reset();
  CPRaceState::Get().numRounds = 100;
  CPRaceState::Get().transports = 5;
  auto *level = new CPLevel;
  if (!level->LoadLevel("bench10", false, false) || level->Racers().size() != 10) {
    state.SkipWithError("the ten-car level did not load");
    delete level;
    return;
  }
  level->StartLevel();
  level->raceStarted = true;
  CPAIRoster *roster = CPAIRoster::Instance();
  CPPhysicWorld *world = CPPhysicWorld::Instance();
  const float dt = 1.0f / 60.0f;
  double ai = 0, physics = 0, rules = 0, game = 0;
  for (auto _ : state) {
    // One second of the race.
    for (int frame = 0; frame < 60; ++frame) {
      const auto t0 = Now();
      roster->Think(dt);
      const auto t1 = Now();
      world->Advance(dt);
      const auto t2 = Now();
      level->UpdateRace(dt);
      const auto t3 = Now();
      ai += t1 - t0, physics += t2 - t1, rules += t3 - t2;
      game += dt;
    }
  }
  const double total = ai + physics + rules;
  state.counters["x_real_time"] = total > 0 ? game / total : 0;
  state.counters["ai_share"] = total > 0 ? ai / total : 0;
  state.counters["physics_share"] = total > 0 ? physics / total : 0;
  state.counters["rules_share"] = total > 0 ? rules / total : 0;
  level->StopLevel();
  delete level;
  g_rolling = 0;
}
BENCHMARK(BM_RaceTenCars)->Unit(benchmark::kMillisecond);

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

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_LoadSampleLevel", "BM_ReadSampleLevelBytes", "level loading against reading its bytes");
  });
}
