// Pixel access and 3D-image drawing of the 2D library against baselines measured in
// the same run: WritePixelFastKV of 100,000 points and ReadPixelFastKV of a whole
// 640 x 480 surface beside memcpy of the same bytes; Draw3DImageKV of a 64 x 64
// image (scale 100, angle 0; angle 30 with linear filtering) beside SDL2's software
// renderer drawing the same textured quad with SDL_RenderCopyEx. Ratios at the end.
#include <SDL.h>
#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Korvex2DDll.h"

namespace {

constexpr int kW = 640, kH = 480, kSize = 64, kPoints = 100000, kDraws = 1000;

void Put32(std::vector<unsigned char>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

int Call(int (*cmd)(const void*, int, void*), std::initializer_list<int32_t> words) {
    std::vector<unsigned char> b;
    for (int32_t w : words) Put32(b, w);
    return cmd(b.data(), 0, nullptr);
}

// Advances the shared state and returns it without its low eight bits, a 24-bit value.
uint32_t Rand(uint32_t& s) {
    s = s * 1103515245u + 12345u;
    return s >> 8;
}

// All random values come from one sequence seeded with 777: the points first, then the draw
// positions. Changing kPoints therefore moves the draw positions too.
struct Setup {
    int image3D = 0;
    std::vector<unsigned char> points;
    std::vector<std::pair<int, int>> xy;
    Setup() {
        setenv("KORVEX2D_HEADLESS", "1", 1);
        std::vector<unsigned char> g;
        Put32(g, kW);
        Put32(g, kH);
        Put32(g, 32);
        g.insert(g.end(), {'b', 0, 0});
        GraphicsKV(g.data(), 0, nullptr);
        const int plain = Call(CreateImageKV, {kSize, kSize, 0, 0});
        Call(SetBufferKV, {plain});
        // The same pattern that SdlCopy writes (red x * 4, green y * 4, blue (x + y) & 0xFF), so
        // both sides draw the same texels.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) Call(WritePixelKV, {x, y, x * 4, y * 4, (x + y) & 0xFF});
        Call(SetBufferKV, {2});
        image3D = Call(CopyImageKV, {plain, 0, 1});
        uint32_t s = 777;
        // Five leading words, then five per point (x, y and three byte-sized values): 2,000,020
        // bytes for 100,000 points.
        Put32(points, 2);
        Put32(points, kPoints);
        for (int i = 0; i < 3; ++i) Put32(points, 0);
        for (int i = 0; i < kPoints; ++i) {
            // x is below 640 and y below 480, so every point lies on the screen.
            Put32(points, static_cast<int32_t>(Rand(s) % kW));
            Put32(points, static_cast<int32_t>(Rand(s) % kH));
            for (int c = 0; c < 3; ++c) Put32(points, static_cast<int32_t>(Rand(s) & 0xFF));
        }
        for (int i = 0; i < kDraws; ++i) {
            // x falls in 32..543 and y in 32..383, so each position is at least 32 pixels from the
            // left and top edges and 97 from the right and bottom.
            const int x = static_cast<int>(Rand(s) % (kW - 2 * kSize)) + kSize / 2;
            const int y = static_cast<int>(Rand(s) % (kH - 2 * kSize)) + kSize / 2;
            xy.emplace_back(x, y);
        }
    }
};
Setup& S() {
    static Setup s;
    return s;
}

void BM_WritePixelFast(benchmark::State& state) {
    Setup& s = S();
    for (auto _ : state) benchmark::DoNotOptimize(WritePixelFastKV(s.points.data(), 0, nullptr));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_MemcpyPointBytes(benchmark::State& state) {
    // Four bytes per point, 400,000 bytes, as the baseline for writing 100,000 pixels.
    std::vector<unsigned char> src(kPoints * 4, 1), dst(kPoints * 4);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ReadPixelFastWhole(benchmark::State& state) {
    S();
    std::vector<unsigned char> out(static_cast<size_t>(kW) * kH * 4);
    // Buffers refuse the whole-surface read; an image of the screen's size does not.
    std::vector<unsigned char> b;
    // The image is made each time this function runs, before the timed loop; out holds 640 x 480 x
    // 4 = 1,228,800 bytes.
    const int img = Call(CreateImageKV, {kW, kH, 0, 0});
    for (int32_t w : {img, -1, 0, 0, 0}) Put32(b, w);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPixelFastKV(b.data(), 0, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

void BM_MemcpyWholeSurface(benchmark::State& state) {
    std::vector<unsigned char> src(static_cast<size_t>(kW) * kH * 4, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}

// The filter is set before timing, so each variant draws with its own filter whichever variant ran
// before it. Items are pixels: 1,000 draws of 4,096, or 4,096,000 per round.
void Draw3D(benchmark::State& state, int angle, int filter) {
    Setup& s = S();
    std::vector<unsigned char> f;
    Put32(f, s.image3D);
    // The filter value follows the image index as a single byte, not a 32-bit word.
    f.push_back(static_cast<unsigned char>(filter));
    Filter3DImageKV(f.data(), 0, nullptr);
    for (auto _ : state)
        for (const auto& p : s.xy) benchmark::DoNotOptimize(Draw3DImageUL(s.image3D, p.first, p.second, 255, 100, 100, angle, 0));
    state.SetItemsProcessed(state.iterations() * kDraws * kSize * kSize);
}

void BM_Draw3DImage(benchmark::State& state) { Draw3D(state, 0, 0); }
void BM_Draw3DImageAngle30Linear(benchmark::State& state) { Draw3D(state, 30, 1); }

void SdlCopy(benchmark::State& state, double angle, bool linear) {
    Setup& s = S();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            static_cast<uint32_t*>(image->pixels)[y * image->pitch / 4 + x] =
                static_cast<uint32_t>((x * 4) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
    // The software renderer draws into target, so the copies are CPU work, like the library's
    // draws.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    SDL_Texture* tex = r ? SDL_CreateTextureFromSurface(r, image) : nullptr;
    if (!tex) {
        state.SkipWithError("no software renderer");
        return;
    }
    // Nearest scaling for the plain case and linear for the rotated one, matching the filter
    // Draw3D sets for each.
    SDL_SetTextureScaleMode(tex, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    for (auto _ : state) {
        for (const auto& p : s.xy) {
            SDL_Rect d{p.first, p.second, kSize, kSize};
            SDL_RenderCopyEx(r, tex, nullptr, &d, -angle, nullptr, SDL_FLIP_NONE);
        }
        // SDL2 renderers may batch their commands; the flush makes every copy of the round run
        // inside that round.
        SDL_RenderFlush(r);
    }
    state.SetItemsProcessed(state.iterations() * kDraws * kSize * kSize);
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(image);
    SDL_FreeSurface(target);
}

void BM_SdlRenderCopyEx(benchmark::State& state) { SdlCopy(state, 0, false); }
void BM_SdlRenderCopyExAngle30Linear(benchmark::State& state) { SdlCopy(state, 30, true); }

// Each baseline is registered just before its contender, and the benchmarks run in registration
// order.
BENCHMARK(BM_MemcpyPointBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePixelFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWholeSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPixelFastWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlRenderCopyEx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw3DImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlRenderCopyExAngle30Linear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw3DImageAngle30Linear)->Unit(benchmark::kMillisecond);

// A ratio with a skipped or unselected side is left out, so fewer than four lines may follow the
// heading.
void PrintRatios(const RatioReporter &reporter) {
    std::printf("\nratios of CPU time (lower is faster; the 3D draws cover the same pixels per round):\n");
    reporter.PrintRatio("BM_WritePixelFast", "BM_MemcpyPointBytes");
    reporter.PrintRatio("BM_ReadPixelFastWhole", "BM_MemcpyWholeSurface");
    reporter.PrintRatio("BM_Draw3DImage", "BM_SdlRenderCopyEx");
    reporter.PrintRatio("BM_Draw3DImageAngle30Linear", "BM_SdlRenderCopyExAngle30Linear");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, PrintRatios); }
