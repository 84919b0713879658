// One frame of 10,000 textured quads already sorted into 20 batches, drawn
// offscreen: through the graphics device (built-in pipeline, one indexed
// draw per batch) against a hand-written GL loop over the same vertices.
// The renderer's whole frame is measured against the same loop. CPU time of
// the whole process: the GL driver rasterises on threads of its own.
#include "BenchRatio.h"

#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxGlReference.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <cstring>

namespace {

// The offscreen frame is 256 x 192, 49,152 pixels; BM_DeviceBatches divides that by five for its
// lit-pixel check.
constexpr std::uint32_t kWidth = 256, kHeight = 192;
// kGrid squared gives the 10,000 quads, which Scene deals out over kMaterials batches, each with
// one texture and one draw.
constexpr int kGrid = 100, kMaterials = 20;

struct MeshVertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t diffuse, specular;
  float u0, v0, u1, v1;
};
// Scene and DeviceScene write the stride 48 as a literal; the assertion keeps the struct and those
// literals in step.
static_assert(sizeof(MeshVertex) == 48);

// Copies all 16 floats (64 bytes) in glm's column-major order without rearranging them, so m.m[0]
// receives glm's first column.
PGfxMatrix FromGlm(const glm::mat4 &g) {
  PGfxMatrix m;
  std::memcpy(&m.m[0][0], &g[0][0], 64);
  return m;
}

const glm::mat4 kView = glm::lookAtLH(glm::vec3(0, -6, 8), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
const glm::mat4 kProjection = glm::perspectiveLH_ZO(1.0995574f, 4.0f / 3.0f, 0.1f, 1000.0f);

// Quad (x, y) joins material (x * 7 + y) % 20. Since 7 and 20 share no factor, each run of 20
// x-values in a row visits every material once. That gives each material 5 quads per row and 500
// in all: 2,000 vertices (96,000 bytes) and 3,000 indices per batch.
std::vector<PGfxReferenceBatch> Scene() {
  std::vector<PGfxReferenceBatch> batches(kMaterials);
  for (int m = 0; m < kMaterials; ++m) {
    PGfxReferenceBatch &b = batches[m];
    b.textureWidth = b.textureHeight = 2;
    // Each channel stays within its byte: m * 12 is at most 228 and 255 - m * 12 at least 27. For
    // example, m = 1 gives 0xFF0CF380.
    const std::uint32_t c = 0xFF000000u | std::uint32_t(m * 12) << 16 | std::uint32_t(255 - m * 12) << 8 | 0x80u;
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t texel = i % 3 ? c : 0xFFFFFFFFu;
      b.textureBgra.insert(b.textureBgra.end(), reinterpret_cast<const std::uint8_t *>(&texel),
                           reinterpret_cast<const std::uint8_t *>(&texel) + 4);
    }
  }
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      PGfxReferenceBatch &b = batches[(x * 7 + y) % kMaterials];
      const float fx = -5.0f + 0.1f * x, fy = -5.0f + 0.1f * y, s = 0.08f;
      // Multiplying by 0x010101 repeats one byte in all three colour channels; x runs 0 to 99, so
      // the greys go from 128 to 227 and never carry into the next byte.
      const std::uint32_t shade = 0xFF000000u | std::uint32_t(128 + x) * 0x010101u;
      const MeshVertex quad[4] = {{fx, fy + s, 0, 0, 0, 1, shade, 0, 0, 0, 0, 0},
                                  {fx + s, fy + s, 0, 0, 0, 1, shade, 0, 1, 0, 0, 0},
                                  {fx, fy, 0, 0, 0, 1, shade, 0, 0, 1, 0, 0},
                                  {fx + s, fy, 0, 0, 0, 1, shade, 0, 1, 1, 0, 0}};
      // The new quad's first vertex index within its batch, counted from the bytes already stored;
      // the last of 500 quads starts at 1,996, well inside uint16.
      const auto base = std::uint16_t(b.vertices.size() / 48);
      b.vertices.insert(b.vertices.end(), reinterpret_cast<const std::uint8_t *>(quad),
                        reinterpret_cast<const std::uint8_t *>(quad) + sizeof quad);
      // The camera is left-handed, so +x shows on the left: this order is
      // clockwise on screen, the front.
      b.indices.insert(b.indices.end(), {base, std::uint16_t(base + 2), std::uint16_t(base + 1),
                                         std::uint16_t(base + 1), std::uint16_t(base + 2), std::uint16_t(base + 3)});
    }
  return batches;
}

// Element i of vertices, indices and textures all belong to batch i, so the three vectors must
// keep the same length and order; Load builds them that way and DrawFrame walks them by index.
struct DeviceScene {
  std::unique_ptr<PGfxDevice> device;
  std::vector<std::unique_ptr<PGfxVertexBuffer>> vertices;
  std::vector<std::unique_ptr<PGfxIndexBuffer>> indices;
  std::vector<std::unique_ptr<PGfxTexture>> textures;

  // Lighting, view, projection and vertex format are set once here because DrawFrame sets none of
  // them. Returns false when the device or any buffer cannot be made, keeping whatever was made so
  // far.
  bool Load(const std::vector<PGfxReferenceBatch> &batches) {
    PGfxDeviceOptions options;
    options.backend = "gl";
    options.width = kWidth;
    options.height = kHeight;
    device = PGfxCreateDevice(options);
    if (!device)
      return false;
    for (const PGfxReferenceBatch &b : batches) {
      void *data = nullptr;
      vertices.emplace_back();
      indices.emplace_back();
      textures.emplace_back();
      if (FAILED(device->CreateVertexBuffer(std::uint32_t(b.vertices.size()), kPGfxFvfMesh, &vertices.back())) ||
          FAILED(device->CreateIndexBuffer(std::uint32_t(b.indices.size() * 2), &indices.back())) ||
          FAILED(device->CreateTexture(b.textureWidth, b.textureHeight, 1, 0, PGfxFormat::A8R8G8B8, &textures.back())))
        return false;
      vertices.back()->Lock(0, 0, &data, 0);
      std::memcpy(data, b.vertices.data(), b.vertices.size());
      vertices.back()->Unlock();
      indices.back()->Lock(0, 0, &data, 0);
      std::memcpy(data, b.indices.data(), b.indices.size() * 2);
      indices.back()->Unlock();
      PGfxLockedRect rect;
      textures.back()->LockRect(0, &rect, 0);
      std::memcpy(rect.bits, b.textureBgra.data(), b.textureBgra.size());
      textures.back()->UnlockRect(0);
    }
    device->SetRenderState(PGfxRenderState::Lighting, 0);
    device->SetTransform(PGfxTransform::View, FromGlm(kView));
    device->SetTransform(PGfxTransform::Projection, FromGlm(kProjection));
    device->SetFVF(kPGfxFvfMesh);
    return true;
  }

  void DrawFrame(PGfxImage *frame) {
    device->Clear(kPGfxClearTarget | kPGfxClearZBuffer, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      device->SetTexture(0, textures[i].get());
      device->SetStreamSource(vertices[i].get(), 0, 48);
      device->SetIndices(indices[i].get());
      // Counts come from buffer sizes: bytes / 48 is the vertex count, and bytes / 6 is the
      // triangle count at three 2-byte indices each. A 500-quad batch gives 2,000 vertices and
      // 1,000 triangles.
      device->DrawIndexedPrimitive(PGfxPrimitive::TriangleList, 0, 0, vertices[i]->Size() / 48, 0,
                                   indices[i]->Size() / 6);
    }
    device->EndScene();
    device->ReadBackBuffer(frame);
  }
};

std::size_t Lit(const PGfxImage &frame) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
    n += frame.rgba[i] || frame.rgba[i + 1] || frame.rgba[i + 2];
  return n;
}

// Channels further apart than a rounding step, in how many pixels.
std::size_t Differing(const PGfxImage &a, const PGfxImage &b) {
  // Compares only as far as the shorter image reaches and ignores alpha. A pixel counts once
  // however many channels differ, and a size mismatch adds one, so images of unequal size never
  // compare equal.
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 2) {
        ++n;
        break;
      }
  return n + (a.rgba.size() != b.rgba.size());
}

void BM_HandWrittenGlLoop(benchmark::State &state) {
  std::string error;
  auto loop = PGfxGlReferenceLoop::Create(kWidth, kHeight, FromGlm(kProjection * kView), Scene(), &error);
  if (!loop) {
    state.SkipWithError(error.c_str());
    return;
  }
  PGfxImage frame;
  for (auto _ : state)
    loop->DrawFrame(&frame);
  state.counters["draws"] = kMaterials;
}
BENCHMARK(BM_HandWrittenGlLoop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DeviceBatches(benchmark::State &state) {
  const std::vector<PGfxReferenceBatch> batches = Scene();
  DeviceScene scene;
  std::string error;
  auto loop = PGfxGlReferenceLoop::Create(kWidth, kHeight, FromGlm(kProjection * kView), batches, &error);
  if (!scene.Load(batches) || !loop) {
    state.SkipWithError("no offscreen OpenGL");
    return;
  }
  PGfxImage expected, frame;
  loop->DrawFrame(&expected);
  scene.DrawFrame(&frame);
  // To look at what is measured.
  if (const char *path = std::getenv("VELBROOK_BENCH_FRAME"))
    PGfxWritePng(path, frame);
  // 49,152 / 5 is 9,830 pixels after integer division.
  if (Lit(frame) < kWidth * kHeight / 5) {
    state.SkipWithError("the frame is nearly empty");
    return;
  }
  if (Differing(expected, frame) > 0) {
    state.SkipWithError("the device's frame differs from the hand-written loop's");
    return;
  }
  // Destroying the reference loop before the timed rounds leaves only the device's GL objects
  // alive while they run.
  loop.reset();
  for (auto _ : state)
    scene.DrawFrame(&frame);
  state.counters["draws"] = kMaterials;
}
BENCHMARK(BM_DeviceBatches)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    // Both names carry /process_time because both benchmarks use MeasureProcessCPUTime; without
    // the suffix PrintRatio finds neither and prints nothing.
    r.PrintRatio("BM_DeviceBatches/process_time", "BM_HandWrittenGlLoop/process_time", "device frame against a hand-written GL loop");
  });
}
