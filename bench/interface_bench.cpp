// A screen of 1,000 windows and buttons with 200 labels: rebuilding its batch
// and drawing it against writing the same quads into one buffer with a plain
// loop; and the cost of one mouse move dispatched over it against a plain
// hit test of every quad.
#include "BenchRatio.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "interface/CPFontManager.h"
#include "interface/CPInterface.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "script/CPScriptManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWindows = 500, kButtons = 500, kLabels = 200;

// Takes each draw as a driver would, copying what it draws from memory into
// its own staging storage, and keeps no record: the null device's records
// (a copy of every draw with the whole device state, never dropped) would
// be measured otherwise, and they grow without bound over a run.
class UploadDevice : public PGfxNullDevice {
public:
  using PGfxNullDevice::PGfxNullDevice;
  std::size_t uploaded = 0;

protected:
  void Execute(const Draw &draw) override {
    if (draw.buffer)
      return;
    const std::size_t bytes = std::size_t(draw.vertexSpan) * draw.stride;
    if (staging_.size() < bytes)
      staging_.resize(bytes);
    std::memcpy(staging_.data(), draw.vertices, bytes);
    if (draw.indices) {
      if (indices_.size() < draw.count)
        indices_.resize(draw.count);
      std::memcpy(indices_.data(), draw.indices, draw.count * sizeof(std::uint16_t));
    }
    uploaded += bytes;
  }
  void ExecuteClear(std::uint32_t, PGfxColor, float, std::uint32_t) override {}

private:
  std::vector<std::uint8_t> staging_;
  std::vector<std::uint16_t> indices_;
};

struct Screen {
  Screen() {
    std::filesystem::current_path(VELBROOK_GAME_DIR);
    GetLog().SetListener([](int, const std::string &) {});
    g_screenWidth = 1024;
    g_screenHeight = 768;
    render.SetDevice(&device);
    materials = std::make_unique<CPMaterialManager>();
    list = std::make_unique<CPRenderList>(&device);
    render.SetRenderList(list.get());
    fonts.LoadFontList();
    std::string file = "nobody\nmenu.png,256,256\nlight,off\n";
    auto at = [](int k) { return std::to_string(k % 40 * 25) + "," + std::to_string(k / 40 * 30); };
    for (int k = 0; k < kWindows; ++k)
      file += "window\nw" + std::to_string(k) + " " + at(k) + ",24,28,0,128,128,64\n";
    for (int k = 0; k < kButtons; ++k)
      for (int look = 0; look < 3; ++look)
        file += std::string(look ? "" : "button\n") + "b" + std::to_string(k) + " " + at(kWindows + k) +
                ",24,28,0," + std::to_string(look * 40) + ",200,40\n";
    for (int k = 0; k < kLabels; ++k)
      file += "text\nt" + std::to_string(k) + " small," + at(k * 5) + ",menu_start\n";
    file += "window\ncursor 0,0,16,24,200,0,16,24\n";
    screen.LoadImage(file, 0);
    screen.SilentActivate(CPInterface::kTaskPriority);
    for (int k = 0; k < kLabels; ++k)
      screen.SetText("t" + std::to_string(k), "Label " + std::to_string(k));
    for (const TextElementRef &t : Labels())
      glyphQuads += t.mesh->GetIndexCount() / 6;
  }
  ~Screen() { render.SetRenderList(nullptr); }

  struct TextElementRef {
    CPRenderObject *mesh;
  };
  std::vector<TextElementRef> Labels() {
    std::vector<TextElementRef> out;
    for (int k = 0; k < kLabels; ++k)
      out.push_back({dynamic_cast<CPRenderObject *>(screen.FindText("t" + std::to_string(k))->object->GetVisual())});
    return out;
  }

  UploadDevice device{1024, 768};
  PRender render;
  std::unique_ptr<CPMaterialManager> materials;
  std::unique_ptr<CPRenderList> list;
  CPFontManager fonts;
  CPScriptManager scripts;
  CPInterface screen;
  std::size_t glyphQuads = 0;
};

Screen &TheScreen() {
  static Screen *s = new Screen;
  return *s;
}

void BM_RebuildAndDraw(benchmark::State &state) {
  Screen &s = TheScreen();
  const std::size_t before = s.device.uploaded;
  for (auto _ : state) {
    s.screen.RebuildBuffers();
    s.screen.Update();
    s.render.RenderFrame(1, 0.0f);
  }
  if (s.device.uploaded == before)
    state.SkipWithError("nothing was drawn");
}
BENCHMARK(BM_RebuildAndDraw)->Unit(benchmark::kMicrosecond);

// The rebuild alone: the windows' and buttons' quads written into the batch.
void BM_Rebuild(benchmark::State &state) {
  Screen &s = TheScreen();
  for (auto _ : state) {
    s.screen.RebuildBuffers();
    benchmark::DoNotOptimize(s.screen.GetBatch()->GetWorldVertices().data());
  }
}
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMicrosecond);

// The same quads, windows and glyphs, written into one buffer.
void BM_PlainQuadLoop(benchmark::State &state) {
  Screen &s = TheScreen();
  const std::size_t quads = kWindows + kButtons + s.glyphQuads;
  std::vector<CPMeshVertex> vertices(quads * 4);
  std::vector<std::uint16_t> indices(quads * 6);
  for (auto _ : state) {
    for (std::size_t q = 0; q < quads; ++q) {
      const float x = static_cast<float>(q % 40) * 25.0f, y = static_cast<float>(q / 40 % 25) * 30.0f;
      CPMeshVertex *v = &vertices[q * 4];
      for (int k = 0; k < 4; ++k) {
        v[k] = CPMeshVertex{};
        v[k].x = x + (k == 1 || k == 2 ? 24.0f : 0.0f);
        v[k].y = y + (k >= 2 ? 28.0f : 0.0f);
        v[k].diffuse = 0xFFFFFFFFu;
        v[k].u0 = k == 1 || k == 2 ? 0.5f : 0.0f;
        v[k].v0 = k >= 2 ? 0.25f : 0.0f;
      }
      std::uint16_t *i = &indices[q * 6];
      const auto base = static_cast<std::uint16_t>(q * 4 % 65536);
      for (int k = 0; k < 6; ++k)
        i[k] = static_cast<std::uint16_t>(base + CPWindow::kIndices[k]);
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
}
BENCHMARK(BM_PlainQuadLoop)->Unit(benchmark::kMicrosecond);

void BM_MouseMove(benchmark::State &state) {
  TheScreen();
  float x = 0.0f;
  for (auto _ : state) {
    CPInterface::DispatchMouseMove(x, 700.0f - x);
    x = x > 990.0f ? 0.0f : x + 7.0f;
  }
}
BENCHMARK(BM_MouseMove)->Unit(benchmark::kMicrosecond);

// Every quad hit-tested in a plain loop, the least a move has to do.
void BM_PlainHitTest(benchmark::State &state) {
  std::vector<float> boxes;
  for (int k = 0; k < kWindows + kButtons; ++k)
    for (float f : {static_cast<float>(k % 40 * 25), static_cast<float>(k / 40 * 30), 24.0f, 28.0f})
      boxes.push_back(f);
  float x = 0.0f;
  for (auto _ : state) {
    int hit = -1;
    const float y = 700.0f - x;
    for (std::size_t k = 0; k < boxes.size() && hit < 0; k += 4)
      if (boxes[k] <= x && x <= boxes[k] + boxes[k + 2] && boxes[k + 1] <= y && y <= boxes[k + 1] + boxes[k + 3])
        hit = static_cast<int>(k / 4);
    benchmark::DoNotOptimize(hit);
    x = x > 990.0f ? 0.0f : x + 7.0f;
  }
}
BENCHMARK(BM_PlainHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_RebuildAndDraw", "BM_PlainQuadLoop", "rebuilding and drawing against a plain loop (at most 2)");
    r.PrintRatio("BM_Rebuild", "BM_PlainQuadLoop", "rebuilding alone against a plain loop of all the quads");
    r.PrintRatio("BM_MouseMove", "BM_PlainHitTest", "a mouse move against a plain hit test");
  });
}
