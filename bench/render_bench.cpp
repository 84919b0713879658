// A scene of 10,000 render objects in 20 materials: draw calls per frame,
// building the frame's batches against copying the same bytes, and the whole
// frame on the offscreen gl device against a hand-written GL loop drawing the
// same batches, and against drawing them straight through the device.
#include "BenchRatio.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxGlReference.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "world/CPGameObject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// 10,000 objects cycled over 20 materials give 500 objects per material.
constexpr int kObjects = 10000;
constexpr int kMaterials = 20;

// The renderer, its managers and the scene on one device.
struct Scene {
  // The process moves into the game folder so the effect and texture files resolve. The screen
  // size matches the 128×96 devices. The device is attached to the renderer before the list and
  // materials are made.
  explicit Scene(std::unique_ptr<PGfxDevice> d) : device(std::move(d)) {
    std::filesystem::current_path(VELBROOK_GAME_DIR);
    g_screenWidth = 128;
    g_screenHeight = 96;
    render.SetDevice(device.get());
    materials = std::make_unique<CPMaterialManager>();
    list = std::make_unique<CPRenderList>(device.get());
    render.SetRenderList(list.get());
    render.ResetRenderStates();
    for (int m = 0; m < kMaterials; ++m)
      mats.push_back(materials->GetMaterial(m, "simple.fx,shared", {"error.tga"}));
    for (int i = 0; i < kObjects; ++i) {
      auto *o = new CPGameObject("o");
      auto *visual = new CPRenderObject(o);
      // The objects form a 100×100 grid at 0.1 spacing. For example, i = 250 gives x = 50·0.1 - 5
      // = 0 and y = 2·0.1 = 0.2.
      const float x = static_cast<float>(i % 100) * 0.1f - 5.0f, y = static_cast<float>(i / 100) * 0.1f;
      std::vector<CPMeshVertex> v(4);
      // Each square is 0.08 wide, leaving 0.02 gaps between neighbours.
      const float corners[4][2] = {{0, 0}, {0.08f, 0}, {0.08f, 0.08f}, {0, 0.08f}};
      for (int k = 0; k < 4; ++k) {
        v[k] = CPMeshVertex{};
        v[k].x = x + corners[k][0];
        v[k].y = y + corners[k][1];
        v[k].nz = 1.0f;
        v[k].diffuse = 0xFFFFFFFFu;
        // Texture coordinates run from 0 to 0.08·12 = 0.96.
        v[k].u0 = corners[k][0] * 12.0f;
        v[k].v0 = corners[k][1] * 12.0f;
      }
      // Two triangles, 0-1-2 and 0-2-3, cover the square.
      visual->SetMesh(v, {0, 1, 2, 0, 2, 3});
      visual->SetMaterial(mats[static_cast<std::size_t>(i % kMaterials)]);
      o->SetVisual(visual);
      root.AddChild(o);
    }
    root.SetPosition(0, 0, 0);
    // The transforms are computed once; nothing in the scene moves afterwards.
    root.UpdateTransform();
    camera.SetEye(CPVector3(0, -4, 6));
    camera.SetTarget(CPVector3(0, 5, 0));
    // The camera goes in slot 1, the slot every RenderFrame call here draws.
    render.SetCameraSlot(1, &camera);
  }
  // The camera and list are unhooked from the renderer before the members holding them are
  // destroyed.
  ~Scene() {
    render.SetCameraSlot(1, nullptr);
    render.SetRenderList(nullptr);
  }

  // Every vertex and index of the scene as the batches hold them.
  std::size_t VertexBytes() const { return sizeof(CPMeshVertex) * 4 * kObjects; }
  // 6 indices × 2 bytes × 10,000 gives 120,000 bytes.
  std::size_t IndexBytes() const { return sizeof(std::uint16_t) * 6 * kObjects; }

  // The device is declared first, so it is destroyed after every member that uses it.
  std::unique_ptr<PGfxDevice> device;
  PRender render;
  std::unique_ptr<CPMaterialManager> materials;
  std::unique_ptr<CPRenderList> list;
  std::vector<CPMaterial *> mats;
  CPGameObject root{"root"};
  CPPerspectiveCamera camera{1.0f, 0.5f, 100.0f};
};

// One scene at a time: the renderer and its managers are process-wide.
std::unique_ptr<Scene> current;
// This records which device the current scene has; asking for the other kind rebuilds the scene.
bool currentIsGl = false;
// Set by BM_DrawCallsPerFrame and printed by main; it stays 0 if that benchmark did not run.
std::size_t drawsPerFrame = 0;

// The old scene is reset before the new one is built, because both would share the process-wide
// renderer.
Scene &NullScene() {
  if (!current || currentIsGl) {
    current.reset();
    current = std::make_unique<Scene>(std::make_unique<PGfxNullDevice>(128, 96));
    currentIsGl = false;
  }
  return *current;
}

// The Mesa overrides are set before the device is created. The function returns null when no gl
// device can be made, and the callers skip on that.
Scene *GlScene() {
  if (!current || !currentIsGl) {
    current.reset();
    ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
    PGfxDeviceOptions options;
    options.backend = "gl";
    options.width = 128;
    options.height = 96;
    auto device = PGfxCreateDevice(options);
    if (!device)
      return nullptr;
    current = std::make_unique<Scene>(std::move(device));
    currentIsGl = true;
  }
  return current.get();
}

void BM_DrawCallsPerFrame(benchmark::State &state) {
  Scene &s = NullScene();
  auto *device = static_cast<PGfxNullDevice *>(s.device.get());
  for (auto _ : state) {
    // The records are cleared every round, so Draws() after the loop counts the last frame only.
    device->ClearRecords();
    s.list->AddTree(&s.root);
    s.render.RenderFrame(1, 0.0f);
  }
  drawsPerFrame = device->Draws().size();
  state.counters["draws"] = static_cast<double>(drawsPerFrame);
  state.counters["materials"] = kMaterials;
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_DrawCallsPerFrame)->Unit(benchmark::kMillisecond);

// The visible objects already sorted into blocks; the batches written.
void BM_BuildBatches(benchmark::State &state) {
  // The tree is collected once outside the loop, so only FillBatches is timed. The list is cleared
  // afterwards so later benchmarks start empty.
  Scene &s = NullScene();
  std::vector<CPBatchSegment> segments;
  s.list->AddTree(&s.root);
  for (auto _ : state) {
    segments.clear();
    s.list->FillBatches(segments);
    benchmark::DoNotOptimize(segments.data());
  }
  s.list->Clear();
  // The bytes are counted as the scene's vertices and indices, the same figure BM_CopySameBytes
  // reports, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (s.VertexBytes() + s.IndexBytes())));
}
BENCHMARK(BM_BuildBatches)->Unit(benchmark::kMicrosecond);

// Collecting the scene tree into blocks as well.
void BM_CollectAndBuildBatches(benchmark::State &state) {
  Scene &s = NullScene();
  std::vector<CPBatchSegment> segments;
  for (auto _ : state) {
    segments.clear();
    s.list->AddTree(&s.root);
    s.list->FillBatches(segments);
    s.list->Clear();
    benchmark::DoNotOptimize(segments.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (s.VertexBytes() + s.IndexBytes())));
}
BENCHMARK(BM_CollectAndBuildBatches)->Unit(benchmark::kMicrosecond);

// The same bytes copied from where the render objects keep them.
void BM_CopySameBytes(benchmark::State &state) {
  Scene &s = NullScene();
  std::vector<const CPRenderObject *> objects;
  for (std::size_t i = 0; i < s.root.GetChildCount(); ++i)
    objects.push_back(static_cast<const CPRenderObject *>(s.root.GetChild(i)->GetVisual()));
  std::vector<CPMeshVertex> vertices(4 * kObjects);
  std::vector<std::uint16_t> indices(6 * kObjects);
  for (auto _ : state) {
    CPMeshVertex *v = vertices.data();
    std::uint16_t *i = indices.data();
    for (const CPRenderObject *o : objects) {
      // Each object's 4 world vertices and 6 indices are packed one after another, without
      // rebasing the indices.
      std::memcpy(v, o->GetWorldVertices().data(), 4 * sizeof(CPMeshVertex));
      std::memcpy(i, o->GetIndexList().data(), 6 * sizeof(std::uint16_t));
      v += 4;
      i += 6;
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (s.VertexBytes() + s.IndexBytes())));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMicrosecond);

void BM_GlFrame(benchmark::State &state) {
  Scene *s = GlScene();
  if (!s) {
    state.SkipWithError("no offscreen OpenGL 3.3");
    return;
  }
  PGfxImage image;
  for (auto _ : state) {
    s->list->AddTree(&s->root);
    s->render.RenderFrame(1, 0.0f);
    // Reading back the image each round matches the other two GL loops, so all three pay the same
    // readback.
    s->device->ReadBackBuffer(&image);
  }
}
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMillisecond);

// The frame's batches filled once, then drawn each round with the same effect
// and device calls and nothing else.
void BM_GlPlainLoop(benchmark::State &state) {
  Scene *s = GlScene();
  if (!s) {
    state.SkipWithError("no offscreen OpenGL 3.3");
    return;
  }
  std::vector<CPBatchSegment> segments;
  s->list->AddTree(&s->root);
  s->list->FillBatches(segments);
  PGfxDevice &d = *s->device;
  // Every batch is drawn with the first material's effect and texture, set once before the loop.
  CPEffect *effect = s->mats[0]->GetEffect();
  PGfxEffect *e = effect->GetEffect();
  const CPMatrix vp = cpm::Multiply(s->camera.view, s->camera.projection);
  e->SetMatrix(e->GetParameterByName("g_mWorldViewProjection"), ToGfx(vp));
  e->SetTexture(effect->GetTextureHandles()[0], s->mats[0]->GetTextureBlock()->GetTexture(0)->GetTexture());
  PGfxImage image;
  for (auto _ : state) {
    d.Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0, 1.0f, 0);
    d.BeginScene();
    d.SetStreamSource(s->list->Buffers().Vertices(), 0, sizeof(CPMeshVertex));
    d.SetIndices(s->list->Buffers().Indices());
    for (const CPBatchSegment &g : segments) {
      std::uint32_t passes = 0;
      e->Begin(&passes, 0);
      e->BeginPass(0);
      // The base vertex is the batch's first vertex, and the triangle count is the index count
      // divided by 3.
      d.DrawIndexedPrimitive(PGfxPrimitive::TriangleList, static_cast<std::int32_t>(g.firstVertex), 0, g.vertexCount,
                             g.firstIndex, g.indexCount / 3);
      e->EndPass();
      e->End();
    }
    d.EndScene();
    d.Present();
    d.ReadBackBuffer(&image);
  }
  // The list is emptied so later benchmarks start without these entries.
  s->list->Clear();
}
BENCHMARK(BM_GlPlainLoop)->Unit(benchmark::kMillisecond);

// The same batches drawn by a plain GL loop with no device in between.
void BM_GlReferenceLoop(benchmark::State &state) {
  Scene *s = GlScene();
  if (!s) {
    state.SkipWithError("no offscreen OpenGL 3.3");
    return;
  }
  std::vector<CPBatchSegment> segments;
  s->list->AddTree(&s->root);
  s->list->FillBatches(segments);
  const std::uint8_t *vertices = s->list->Buffers().Vertices()->Data();
  const auto *indices = reinterpret_cast<const std::uint16_t *>(s->list->Buffers().Indices()->Data());
  const PGfxTexture *texture = s->mats[0]->GetTextureBlock()->GetTexture(0)->GetTexture();
  std::vector<PGfxReferenceBatch> batches;
  for (const CPBatchSegment &g : segments) {
    PGfxReferenceBatch b;
    // Vertex offsets are in bytes, so batch firstVertex × sizeof(CPMeshVertex) locates it. Indices
    // are 16-bit elements and need no scaling.
    b.vertices.assign(vertices + g.firstVertex * sizeof(CPMeshVertex),
                      vertices + (g.firstVertex + g.vertexCount) * sizeof(CPMeshVertex));
    b.indices.assign(indices + g.firstIndex, indices + g.firstIndex + g.indexCount);
    b.textureWidth = texture->Width();
    b.textureHeight = texture->Height();
    // Level 0 of the PositiveX face is used as the texture's pixels.
    b.textureBgra = texture->LevelData(PGfxCubeFace::PositiveX, 0);
    batches.push_back(std::move(b));
  }
  s->list->Clear();
  std::string error;
  auto loop = PGfxGlReferenceLoop::Create(128, 96, ToGfx(cpm::Multiply(s->camera.view, s->camera.projection)),
                                          batches, &error);
  // When the reference loop cannot be set up, the benchmark is skipped with its error text.
  if (!loop) {
    state.SkipWithError(error.c_str());
    return;
  }
  PGfxImage image;
  for (auto _ : state)
    loop->DrawFrame(&image);
}
BENCHMARK(BM_GlReferenceLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    // The per-material figure is draws over 20; for example, 20 draws gives 1.00.
    std::printf("draw calls per frame: %zu for %d objects in %d materials (%.2f per material)\n", drawsPerFrame,
                kObjects, kMaterials, static_cast<double>(drawsPerFrame) / kMaterials);
    r.PrintRatio("BM_BuildBatches", "BM_CopySameBytes", "batches against copying (at most 2)");
    r.PrintRatio("BM_CollectAndBuildBatches", "BM_CopySameBytes", "collecting and batching against copying");
    r.PrintRatio("BM_GlFrame", "BM_GlReferenceLoop", "gl frame against a hand-written GL loop (at most 1.3)");
    r.PrintRatio("BM_GlFrame", "BM_GlPlainLoop", "gl frame against the same batches drawn through the device");
    // The last scene and its device are dropped after the reports are printed.
    current.reset();
  });
}
