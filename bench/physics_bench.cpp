// A minute of racing: ten cars driving among 500 static boxes, through the
// race's physics world against bare Bullet stepping the same bodies with the
// same ray casts; and how much faster than real time the race world runs.
#include "BenchRatio.h"

#include "platform/physics/PBulletBaseline.h"
#include "race/CPCar.h"
#include "race/CPPhysicData.h"
#include "race/CPPhysicWorld.h"
#include "world/CPGameObject.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace {

// 60 game seconds at one step per 1/60 s is 3,600 steps per round.
constexpr double kGameSeconds = 60.0;
constexpr double kFrame = 1.0 / 60.0;

// This thread's CPU time, so other work on the machine does not count.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A fixed-seed linear congruential generator gives both benchmarks the same 500 boxes on every
// run. next() keeps the top 24 bits over 2^24, which lies in [0, 1); times 400 minus 200 gives
// centres in [-200, 200). The ten cars start at x = -45, -35, …, 45.
PBaselineScene Scene() {
  PBaselineScene scene;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 500; ++i)
    scene.boxCentres.emplace_back(next() * 400.0f - 200.0f, next() * 400.0f - 200.0f, 1.0f);
  for (int i = 0; i < 10; ++i)
    scene.carStarts.emplace_back(-45.0f + 10.0f * i, 0.0f, 1.5f);
  return scene;
}

// The object takes ownership of its physics data, which holds one box at the object's origin. The
// caller owns the returned object.
CPGameObject *Box(const std::string &name, const glm::vec3 &size, const glm::vec3 &at, CPPhysicData::BodyKind kind,
                  float mass) {
  auto *o = new CPGameObject(name);
  auto data = std::make_unique<CPPhysicData>(kind, mass, o);
  data->AddBox(CPVector3(0.0f), cpm::QuaternionIdentity(), size, 0.0f);
  o->SetPhysicData(std::move(data));
  o->SetPosition(at);
  return o;
}

// A fresh world and bodies are built every round so no state carries over; only the stepping is
// timed.
void BM_RaceWorld(benchmark::State &state) {
  const PBaselineScene scene = Scene();
  double wall = 0.0, cpu = 0.0;
  for (auto _ : state) {
    CPPhysicWorld world;
    auto level = std::make_unique<CPGameObject>("level");
    level->AddChild(Box("ground", scene.groundSize, glm::vec3(0, 0, -scene.groundSize.z * 0.5f),
                        CPPhysicData::kAnimated, 0.0f));
    for (std::size_t i = 0; i < scene.boxCentres.size(); ++i)
      level->AddChild(Box("box" + std::to_string(i), scene.boxSize, scene.boxCentres[i], CPPhysicData::kAnimated, 0.0f));
    // The level stays owned here; the world gets only a raw pointer, so the level must outlive it.
    world.AddStatic(level.get());
    std::vector<std::unique_ptr<CPGameObject>> cars;
    for (std::size_t i = 0; i < scene.carStarts.size(); ++i) {
      cars.emplace_back(Box("car" + std::to_string(i), scene.carSize, scene.carStarts[i], CPPhysicData::kRigid,
                            scene.carMass));
      // The wheels sit at x ±0.9, y ±1.4, z -0.5. For example, w = 0 gives (0.9, -1.4), w = 1
      // gives (-0.9, -1.4) and w = 2 gives (0.9, 1.4).
      for (int w = 0; w < 4; ++w) {
        auto *wheel = new CPGameObject("w" + std::to_string(w));
        wheel->SetPosition(w % 2 ? -0.9f : 0.9f, w < 2 ? -1.4f : 1.4f, -0.5f);
        cars.back()->AddChild(wheel);
      }
      world.AddCar(cars.back().get());
      // GetCar is read only after AddCar. The second control is 0, 0.1 or 0.2 by i % 3, so the ten
      // cars get three different settings.
      dynamic_cast<CPCar *>(cars.back()->GetCar())->SetControls(1.0f, 0.1f * static_cast<float>(i % 3));
    }
    const auto start = std::chrono::steady_clock::now();
    const double startCpu = CpuSeconds();
    // The 1e-9 margin stops rounding in the summed 1/60 steps from adding a 3,601st frame.
    for (double t = 0.0; t < kGameSeconds - 1e-9; t += kFrame)
      world.Advance(kFrame);
    cpu += CpuSeconds() - startCpu;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(cars[0]->GetPosition());
  }
  // Game time over the time one core spent, and over the clock on the wall
  // (which counts whatever else the machine was doing).
  state.counters["game_per_cpu"] = kGameSeconds * static_cast<double>(state.iterations()) / cpu;
  // Wall time includes anything else the machine ran, so this counter can fall below game_per_cpu.
  state.counters["game_per_wall"] = kGameSeconds * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_RaceWorld)->Unit(benchmark::kMillisecond);

void BM_BareBullet(benchmark::State &state) {
  const PBaselineScene scene = Scene();
  for (auto _ : state)
    benchmark::DoNotOptimize(RunBulletBaseline(scene, static_cast<int>(kGameSeconds / scene.step + 0.5)));
}
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_RaceWorld", "BM_BareBullet", "race world against bare Bullet (target at most 1.5)");
  });
}
