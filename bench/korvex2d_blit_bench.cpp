// Drawing a 64 x 64 image onto a 640 x 480 32-bit back buffer, 10,000 times a
// round, unmasked and masked, beside memcpy of the same bytes and SDL2's blit of
// the same pixels (without and with a colour key). Ratios are printed at the end.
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

// Draw positions stay below kScreenW - kSize and kScreenH - kSize, so every 64 x 64 draw fits
// inside the 640 x 480 screen.
constexpr int kScreenW = 640, kScreenH = 480, kSize = 64, kDraws = 10000;
constexpr uint32_t kKey = 0xFF00FF;

void Put32(std::vector<unsigned char>& b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Packs the words as consecutive little-endian 32-bit values, passes 0 and nullptr as the other
// two arguments, and returns the command's result.
int Call(int (*cmd)(const void*, int, void*), std::initializer_list<int32_t> words) {
    std::vector<unsigned char> b;
    for (int32_t w : words) Put32(b, w);
    return cmd(b.data(), 0, nullptr);
}

// The draw positions, the same for every contender: spread over the screen, never clipped.
struct Positions {
    std::vector<std::pair<int, int>> xy;
    // A fixed seed and a fixed linear congruential step give every contender and every run the
    // same 10,000 places. Bits 8 and up are used because the low bits of such a step repeat
    // quickly. x falls in 0..575 and y in 0..415.
    Positions() {
        uint32_t s = 12345;
        for (int i = 0; i < kDraws; ++i) {
            s = s * 1103515245u + 12345u;
            int x = static_cast<int>((s >> 8) % (kScreenW - kSize));
            s = s * 1103515245u + 12345u;
            int y = static_cast<int>((s >> 8) % (kScreenH - kSize));
            xy.emplace_back(x, y);
        }
    }
};
// Built on first use, before any timed loop, and shared by all the benchmarks.
const Positions& Pos() {
    static Positions p;
    return p;
}

// A pattern with a transparent disc in the middle for the masked draws.
uint32_t PatternPixel(int x, int y) {
    // Points closer than 20 pixels to the centre (32, 32) get the key colour; elsewhere red is x *
    // 4, green y * 4 and blue (x + y) & 0xFF. For (10, 5), 22² + 27² = 1,213 is not below 400, so
    // the pixel is 0x28140F.
    const int dx = x - kSize / 2, dy = y - kSize / 2;
    if (dx * dx + dy * dy < 20 * 20) return kKey;
    return static_cast<uint32_t>((x * 4) << 16 | (y * 4) << 8 | ((x + y) & 0xFF));
}

struct Library {
    int plain = 0, masked = 0;
    Library() {
        setenv("KORVEX2D_HEADLESS", "1", 1);
        std::vector<unsigned char> b;
        Put32(b, kScreenW);
        Put32(b, kScreenH);
        Put32(b, 32);
        const char title[] = "bench";
        b.insert(b.end(), title, title + sizeof title);
        b.push_back(0);
        // The program stops here unless GraphicsKV returns 1, since every later image and draw
        // needs the screen.
        if (GraphicsKV(b.data(), 0, nullptr) != 1) std::abort();
        plain = Call(CreateImageKV, {kSize, kSize, 1, 0});
        masked = Call(CreateImageKV, {kSize, kSize, 1, 0});
        for (int img : {plain, masked}) {
            // Each pixel is painted by setting the clear colour to its channels and then clearing
            // a 1 x 1 rectangle at it: 4,096 pairs of calls per image.
            Call(SetBufferKV, {img});
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    uint32_t c = PatternPixel(x, y);
                    Call(ClsColorKV, {static_cast<int32_t>(c >> 16), static_cast<int32_t>((c >> 8) & 0xFF),
                                      static_cast<int32_t>(c & 0xFF)});
                    Call(ClsKV, {x, y, 1, 1});
                }
        }
        Call(SetBufferKV, {2});
        // The mask colour 255, 0, 255 has the same channels as kKey, so it matches the disc's
        // pixels in the masked image; the plain image is left unmasked.
        Call(MaskImageKV, {masked, 255, 0, 255});
    }
};
Library& Lib() {
    static Library l;
    return l;
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> src(kSize * kSize), dst(kScreenW * kScreenH);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) src[y * kSize + x] = PatternPixel(x, y);
    for (auto _ : state) {
        // The target offset is taken modulo 640 * 480 - 4,096 = 303,104 so the block stays inside
        // dst. The farthest position, (575, 415), gives 266,175 and is unchanged.
        for (const auto& [x, y] : Pos().xy) {
            // The same bytes as one draw, as one block.
            std::memcpy(dst.data() + (y * kScreenW + x) % (kScreenW * kScreenH - kSize * kSize), src.data(),
                        kSize * kSize * 4);
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    // Each round moves 10,000 draws of 4,096 four-byte pixels, 163,840,000 bytes, and every
    // contender reports that same figure.
    state.SetBytesProcessed(state.iterations() * kDraws * kSize * kSize * 4);
}

// The same bytes moved row by row to where a draw puts them.
void BM_MemcpyRows(benchmark::State& state) {
    std::vector<uint32_t> src(kSize * kSize), dst(kScreenW * kScreenH);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) src[y * kSize + x] = PatternPixel(x, y);
    for (auto _ : state) {
        for (const auto& [x, y] : Pos().xy)
            for (int row = 0; row < kSize; ++row)
                std::memcpy(dst.data() + (y + row) * kScreenW + x, src.data() + row * kSize, kSize * 4);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDraws * kSize * kSize * 4);
}

void SdlBlit(benchmark::State& state, bool keyed) {
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGB888);
    // Rows are stepped by pitch / 4 because an SDL surface's pitch, in bytes, may be wider than
    // its pixels.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            static_cast<uint32_t*>(image->pixels)[y * (image->pitch / 4) + x] = PatternPixel(x, y);
    if (keyed) SDL_SetColorKey(image, SDL_TRUE, kKey);
    for (auto _ : state) {
        for (const auto& [x, y] : Pos().xy) {
            SDL_Rect r{x, y, kSize, kSize};
            SDL_BlitSurface(image, nullptr, screen, &r);
        }
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDraws * kSize * kSize * 4);
    SDL_FreeSurface(image);
    SDL_FreeSurface(screen);
}

void BM_SdlBlit(benchmark::State& state) { SdlBlit(state, false); }
void BM_SdlBlitColorKey(benchmark::State& state) { SdlBlit(state, true); }

void Draw(benchmark::State& state, bool masked) {
    Library& lib = Lib();
    const int img = masked ? lib.masked : lib.plain;
    // A failed draw marks the run with an error, so RatioReporter keeps no time for it and its
    // ratios are not printed.
    for (auto _ : state) {
        for (const auto& [x, y] : Pos().xy)
            if (DrawImageUL(img, x, y, 0) != 0) state.SkipWithError("draw failed");
    }
    state.SetBytesProcessed(state.iterations() * kDraws * kSize * kSize * 4);
}

void BM_DrawImage(benchmark::State& state) { Draw(state, false); }
void BM_DrawImageMasked(benchmark::State& state) { Draw(state, true); }

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlitColorKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawImageMasked)->Unit(benchmark::kMicrosecond);

// These names have no suffix because the benchmarks measure the main thread's CPU time. A ratio
// whose side was skipped or not selected is left out without notice.
void PrintRatios(const RatioReporter &reporter) {
    std::printf("\nratios of CPU time (lower is faster):\n");
    reporter.PrintRatio("BM_DrawImage", "BM_Memcpy");
    reporter.PrintRatio("BM_DrawImage", "BM_MemcpyRows");
    reporter.PrintRatio("BM_DrawImage", "BM_SdlBlit");
    reporter.PrintRatio("BM_DrawImageMasked", "BM_SdlBlitColorKey");
    reporter.PrintRatio("BM_DrawImageMasked", "BM_Memcpy");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, PrintRatios); }
