// Mixing one second of audio through the loopback device with 32 playing
// 3-D sounds, against the same second with no sound playing. The CPU time
// per second of audio is printed as a share of one core.
#include "BenchRatio.h"

#include "platform/audio/PAudioBuffer.h"
#include "platform/audio/PAudioDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSounds = 32;

void MixOneSecond(benchmark::State &state, int sounds) {
  auto device = PAudioDevice::OpenLoopback(kRate);
  if (!device) {
    state.SkipWithError("no loopback device");
    return;
  }
  // Half a second of a tone per sound, looped, each at its own place.
  std::vector<std::int16_t> tone(kRate / 2);
  std::vector<std::unique_ptr<PAudioBuffer>> voices;
  for (int i = 0; i < sounds; ++i) {
    for (std::size_t s = 0; s < tone.size(); ++s)
      tone[s] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * (200 + 25 * i) * s / kRate));
    auto voice = PAudioBuffer::Create(PAudioFormat{1, 16, kRate}, true);
    if (!voice || !voice->Upload(tone.data(), tone.size() * 2)) {
      state.SkipWithError("the device refused a voice");
      return;
    }
    const float a = 2 * static_cast<float>(M_PI) * i / sounds;
    voice->SetPosition({10 * std::cos(a), 0.0f, 10 * std::sin(a)});
    voice->SetVelocity({std::sin(a), 0.0f, -std::cos(a)});
    voice->SetDistances(1.0f, 1000.0f);
    voice->Play(true);
    voices.push_back(std::move(voice));
  }
  std::vector<float> out(static_cast<std::size_t>(kRate) * 2);
  for (auto _ : state) {
    device->Render(out.data(), kRate);
    benchmark::DoNotOptimize(out.data());
  }
  voices.clear();
}

void BM_Mix32Sounds3D(benchmark::State &state) { MixOneSecond(state, kSounds); }
void BM_MixSilence(benchmark::State &state) { MixOneSecond(state, 0); }

BENCHMARK(BM_Mix32Sounds3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSilence)->Unit(benchmark::kMillisecond);

// CPU time per iteration (one second of audio), kept for the share printed.
class ShareReporter : public RatioReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.benchmark_name() == "BM_Mix32Sounds3D")
        seconds_ = r.GetAdjustedCPUTime() / 1000.0; // reported in milliseconds
    RatioReporter::ReportRuns(runs);
  }
  double seconds_ = -1;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_Mix32Sounds3D", "BM_MixSilence", "32 playing 3-D sounds against an empty mix");
  if (reporter.seconds_ >= 0)
    std::printf("32 playing 3-D sounds: %.1f ms of CPU per second of audio (%.2f%% of one core)\n",
                reporter.seconds_ * 1000.0, reporter.seconds_ * 100.0);
  benchmark::Shutdown();
  return 0;
}
