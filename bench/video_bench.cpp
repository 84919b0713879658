// A 640 x 480 AVI of 30 frames played through the video player into its
// texture (decode, convert, copy) against decoding the same frames alone.
// CPU time of the whole process: the decoder works on threads of its own.
#include "BenchRatio.h"

#include "Render/CPMaterialManager.h"
#include "Render/PAVIPlayer.h"
#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "platform/record/PVideoWriter.h"
#include "platform/video/PVideoDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Thirty frames at 30 per second make one second of video. One 640 x 480 RGBA frame is 1,228,800
// bytes.
constexpr int kWidth = 640, kHeight = 480, kFrames = 30, kRate = 30;

// A game folder in /tmp with one moving-gradient video.
struct Clip {
  // mkdtemp fills in the template to make a unique folder. Data/Video is created inside it, and
  // the folder becomes the working directory. If the writer does not open, its reason is printed
  // and the process ends.
  Clip() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velbrook-video-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    std::filesystem::create_directories(folder / "Data" / "Video");
    // The player is given only "bench.avi", so that name is resolved from this folder.
    std::filesystem::current_path(folder);
    path = (folder / "Data" / "Video" / "bench.avi").string();
    std::string why;
    auto writer = PVideoWriter::Open(path, kWidth, kHeight, kRate, why);
    if (!writer) {
      std::fprintf(stderr, "video_bench: %s\n", why.c_str());
      std::exit(1);
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int f = 0; f < kFrames; ++f) {
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          std::uint8_t *p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
          // The casts wrap modulo 256; at x = 300 and f = 2 the red is (300 + 16) mod 256 = 60.
          // The offsets grow with f, so each frame's gradient is shifted from the last.
          p[0] = static_cast<std::uint8_t>(x + 8 * f);
          p[1] = static_cast<std::uint8_t>(y - 4 * f);
          p[2] = static_cast<std::uint8_t>((x ^ y) + f);
          p[3] = 255;
        }
      // One buffer is refilled and handed to the writer for each frame.
      writer->AddFrame(rgba.data(), why);
    }
    writer->Close(why);
  }
  // The process leaves the folder before deleting it, because the folder is still the working
  // directory.
  ~Clip() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }
  std::filesystem::path folder;
  std::string path;
};

// Built on first use and shared by both benchmarks. It is destroyed at exit, which removes the
// folder.
Clip &TheClip() {
  static Clip clip;
  return clip;
}

// Both contenders open the file on every round, as a play does.
void BM_DecodeAlone(benchmark::State &state) {
  const std::string &path = TheClip().path;
  for (auto _ : state) {
    std::string why;
    // The decoder is opened anew each round, so opening the file is part of each round's time.
    auto decoder = PVideoDecoder::Open(path, why);
    if (!decoder) {
      state.SkipWithError(why.c_str());
      return;
    }
    double time = 0;
    int frames = 0;
    // Frames are counted until Next returns any status other than Frame.
    while (decoder->Next(&time) == PVideoDecoder::Status::Frame)
      ++frames;
    benchmark::DoNotOptimize(frames);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PlayIntoTexture(benchmark::State &state) {
  TheClip();
  // The null device, the renderer and the material manager are created once and live through all
  // rounds. Only the player is restarted each round.
  PGfxNullDevice device(1024, 768);
  PRender render;
  render.SetDevice(&device);
  CPMaterialManager materials;
  PAVIPlayer player;
  for (auto _ : state) {
    // Each round restarts the same player on the clip. A failed start, or a frame count other than
    // 30, ends the run with an error.
    if (!player.Play("bench.avi", true) || !player.Start()) {
      state.SkipWithError("the player did not start");
      return;
    }
    // Steps by one frame period, 1/30 s, until the player stops running.
    while (player.IsRunning())
      player.Advance(1.0 / kRate);
    if (player.FramesShown() != kFrames) {
      state.SkipWithError("frames went missing");
      return;
    }
  }
  // Read after the last round, so the counters show the texture size the player ended with.
  state.counters["texture_w"] = player.GetTextureWidth();
  state.counters["texture_h"] = player.GetTextureHeight();
  state.SetItemsProcessed(state.iterations() * kFrames);
}

// MeasureProcessCPUTime counts the CPU time of every thread in the process, which includes the
// decoder's own threads. It also adds "/process_time" to the run names, which main matches.
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlayIntoTexture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_PlayIntoTexture/process_time", "BM_DecodeAlone/process_time",
                 "640 x 480 video into its texture against decoding alone");
  });
}
