// Loading a 1,000,000-vertex mesh through LoadObject against reading the
// same file's bytes and copying them once; and the cost per particle of
// simulating 10,000 live particles and writing them as quads.
#include "BenchRatio.h"

#include "Render/CPBillboardEffect.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPMeshFile.h"
#include "Render/CPResourceManager.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "world/CPGameObject.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The million vertices split evenly into 16 nodes of 62,500 each, so no vertex is lost to
// rounding.
constexpr int kVertices = 1000000;

// A game folder in the temporary folder holding one big mesh: 16 nodes of
// 62,500 vertices each (16-bit indices reach 65,536).
struct Folder {
  // mkdtemp replaces the XXXXXX in the string's own buffer, which is why dir.data() is passed and
  // dir is then used as the path. The process then moves into the folder, so every relative path
  // here and in the benchmarks resolves inside it.
  Folder() {
    std::string dir = (std::filesystem::temp_directory_path() / "velbrook-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data()))
      std::abort();
    path = dir;
    std::filesystem::current_path(path);
    std::filesystem::create_directories("Data/Meshes");
    CPMeshFile file;
    for (int n = 0; n < 16; ++n) {
      CPMeshNode node;
      node.name = "part" + std::to_string(n);
      // 62,500 vertices per node keeps every vertex reachable by a 16-bit index.
      node.vertices.resize(kVertices / 16);
      for (std::size_t i = 0; i < node.vertices.size(); ++i)
        node.vertices[i] = CPMeshVertex{float(i), float(n), 0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0, 0, 0};
      // The test is done in size_t so i + 2 cannot wrap. With 62,500 vertices, i runs 0, 3, …,
      // 62,496, giving 20,833 triangles, and vertex 62,499 stays unindexed.
      for (std::uint16_t i = 0; std::size_t(i) + 2 < node.vertices.size(); i += 3)
        node.indices.insert(node.indices.end(), {i, std::uint16_t(i + 1), std::uint16_t(i + 2)});
      file.nodes.push_back(std::move(node));
    }
    // This is the same backslash path that BM_ReadAndCopyOnce opens, so both benchmarks read one
    // file.
    CPFileWriter writer("Data\\Meshes\\big.msh", false);
    file.Write(writer);
    if (writer.Save() != S_OK)
      std::abort();
    // The one-line descriptor that BM_LoadObject loads as "big.rdf"; it names big.msh.
    std::ofstream("Data/Meshes/big.rdf") << "mesh = big.msh\n";
  }
  // The process leaves the folder before deleting it, so it is not left sitting in a removed
  // directory.
  ~Folder() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path);
  }
  std::filesystem::path path;
};

// The function-local static builds the folder on first use only, shares it between both mesh
// benchmarks and removes it at exit.
Folder &Game() {
  static Folder folder;
  return folder;
}

// The baseline: the whole file read and its bytes copied once into a fresh buffer each round.
void BM_ReadAndCopyOnce(benchmark::State &state) {
  Game();
  for (auto _ : state) {
    CPFileReader reader("Data\\Meshes\\big.msh", false);
    reader.Load();
    std::vector<std::uint8_t> copy(reader.Size());
    std::memcpy(copy.data(), reader.Data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_ReadAndCopyOnce)->Unit(benchmark::kMillisecond);

// The null device is attached to the renderer before any load, and the managers live across all
// rounds.
void BM_LoadObject(benchmark::State &state) {
  Game();
  PGfxNullDevice device(64, 64);
  PRender render;
  render.SetDevice(&device);
  CPMaterialManager materials;
  CPResourceManager resources;
  for (auto _ : state) {
    CPGameObject *object = resources.LoadObject("big.rdf", 0);
    benchmark::DoNotOptimize(object);
    // Deleting the object and releasing the renderer's static meshes is left out of the timing, so
    // each round loads the mesh anew rather than finding the previous round's meshes still there.
    state.PauseTiming();
    delete object;
    render.ReleaseStaticMeshes();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadObject)->Unit(benchmark::kMillisecond);

// A lifetime of a million seconds keeps all 10,000 particles alive through any run. The buffers
// hold 4 vertices and 6 indices per particle.
void BM_Particles(benchmark::State &state) {
  CPBillboardEffect::Look look;
  look.count = 10000;
  look.max = 10000;
  look.lifeMin = look.lifeMax = 1e6f;
  look.gravity = CPVector3(0, 0, -1);
  look.drag = 0.1f;
  CPBillboardEffect effect("bench", look);
  effect.Spawn(CPSpawnRequest{});
  std::vector<CPMeshVertex> vertices(4 * 10000);
  std::vector<std::uint16_t> indices(6 * 10000);
  for (auto _ : state) {
    effect.Update(0.016f);
    effect.WriteQuads(vertices.data(), indices.data(), 0, CPVector3(1, 0, 0), CPVector3(0, 0, 1));
    benchmark::DoNotOptimize(vertices.data());
  }
  // Items are iterations times live particles, so the rate reads as time per particle.
  state.SetItemsProcessed(state.iterations() * effect.GetParticleCount());
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, [](const RatioReporter &r) {
    r.PrintRatio("BM_LoadObject", "BM_ReadAndCopyOnce", "LoadObject of 1,000,000 vertices against read and copy");
  });
}
