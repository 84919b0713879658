// The scene tree's transform-and-box pass against the same products in a
// flat loop, and ray queries through the level's spatial tree against
// testing every collision box.
#include "BenchRatio.h"
#include "world/CPGameObject.h"
#include "world/CPLevelBranch.h"
#include "world/CPRayQuery.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// 10,000 objects are used both for the tree and for the level's crates; 10,000 rays are cast per
// round.
constexpr int kObjects = 10000;
constexpr int kDepth = 6;
constexpr int kRays = 10000;

// One node's local position, rotation and box half sizes. `parent` is an index into the same
// vector.
struct Placement {
  CPVector3 position;
  CPQuaternion rotation;
  CPVector3 half;
  int parent; // -1 for the root; parents come before their children
};

// 10,000 nodes in a tree of depth 6: every node above the deepest level
// has four children, and the rest of the nodes are leaves spread over the
// level above those. Depth first, as descriptions are read.
std::vector<Placement> MakeTree() {
  // The fixed seed 11 gives the same placements on every call, so the tree and flat benchmarks
  // work on identical data.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> offset(-5, 5), angle(0, 6.28f), size(0.5f, 2);
  int inner = 0;
  // Counts the nodes at depths 0 to 5: 1 + 4 + 16 + 64 + 256 + 1024 = 1365.
  for (int depth = 0, width = 1; depth < kDepth; ++depth, width *= 4)
    inner += width;
  // There are 1024 nodes at depth 5 and 10,000 - 1365 = 8635 leaves. Each depth-5 node gets 8635 /
  // 1024 = 8 leaves, and the first 8635 % 1024 = 443 get one more, for 10,000 nodes in all.
  const int lastWidth = 1 << (2 * (kDepth - 1));
  const int leaves = kObjects - inner;
  std::vector<Placement> nodes;
  nodes.reserve(kObjects);
  int lastSeen = 0;
  // Nodes are pushed in pre-order, depth first, so every parent's index is smaller than its
  // children's. Both scenes rely on that order.
  std::function<void(int, int)> add = [&](int parent, int depth) {
    nodes.push_back({{offset(random), offset(random), offset(random)},
                     cpm::QuaternionRotationAxis(glm::normalize(CPVector3(offset(random), offset(random), 5)),
                                                 angle(random)),
                     {size(random), size(random), size(random)},
                     parent});
    const int self = static_cast<int>(nodes.size()) - 1;
    // Nodes at depth 6 match neither branch and get no children.
    if (depth + 1 < kDepth) {
      for (int i = 0; i < 4; ++i)
        add(self, depth + 1);
    } else if (depth + 1 == kDepth) {
      const int k = lastSeen++;
      const int count = leaves / lastWidth + (k < leaves % lastWidth ? 1 : 0);
      for (int i = 0; i < count; ++i)
        add(self, depth + 1);
    }
  };
  add(-1, 0);
  return nodes;
}

// Creates the objects in the same order as the placements, so `n.parent` indexes `objects`. The
// root is held by `root`; every other object is handed to its parent's AddChild.
struct TreeScene {
  TreeScene() {
    const std::vector<Placement> nodes = MakeTree();
    for (const Placement &n : nodes) {
      auto *o = new CPGameObject("o");
      o->SetPosition(n.position);
      o->SetRotation(n.rotation);
      o->SetBoundingBox(CPBoundingBox({0, 0, 0}, n.half));
      o->AddCollisionBox(CPBoundingBox({0, 0, 0}, n.half * 0.9f));
      o->ClearShadowFlag();
      if (n.parent < 0)
        root.reset(o);
      else
        objects[n.parent]->AddChild(o);
      objects.push_back(o);
    }
  }
  std::unique_ptr<CPGameObject> root;
  std::vector<CPGameObject *> objects;
};

void BM_TreeTransformPass(benchmark::State &state) {
  TreeScene scene;
  for (auto _ : state) {
    scene.root->SetPosition(scene.root->GetPosition());
    scene.root->UpdateTransform();
    benchmark::DoNotOptimize(scene.root->GetBoundingBox());
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_TreeTransformPass)->Unit(benchmark::kMillisecond);

// The same products over an array: local and world transforms, both boxes
// into world space and around their corners, then each box grown into its
// parent's.
void BM_FlatTransformLoop(benchmark::State &state) {
  // MakeTree is seeded the same way, so this loop works on the same tree as BM_TreeTransformPass.
  const std::vector<Placement> nodes = MakeTree();
  struct Flat {
    CPMatrix world;
    CPBoundingBox own, collision;
    CPAxisAlignedBox bounds, collisionBounds;
  };
  std::vector<Flat> flat(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    flat[i].own.Set({0, 0, 0}, nodes[i].half);
    flat[i].collision.Set({0, 0, 0}, nodes[i].half * 0.9f);
  }
  for (auto _ : state) {
    // A forward pass over the array works because parents come first: flat[n.parent].world has
    // already been updated this round.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const Placement &n = nodes[i];
      Flat &f = flat[i];
      const CPMatrix local = cpm::Multiply(cpm::RotationQuaternion(n.rotation), cpm::Translation(n.position));
      f.world = n.parent < 0 ? local : cpm::Multiply(local, flat[n.parent].world);
      f.collision.UpdateWorld(f.world);
      f.collisionBounds = f.collision.GetWorldBounds();
      f.own.UpdateWorld(f.world);
      // Each round assigns fresh world bounds before the growing pass, so growth does not carry
      // over from earlier rounds.
      f.bounds = f.own.GetWorldBounds();
    }
    // Runs backwards from the last node down to index 1, because the root has no parent. Children
    // have larger indices, so each box already holds all its descendants before it grows its own
    // parent's.
    for (std::size_t i = nodes.size() - 1; i > 0; --i) {
      flat[nodes[i].parent].bounds.Grow(flat[i].bounds);
      flat[nodes[i].parent].collisionBounds.Grow(flat[i].collisionBounds);
    }
    benchmark::DoNotOptimize(flat[0].bounds);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FlatTransformLoop)->Unit(benchmark::kMillisecond);

// 10,000 crates over 2 km by 2 km, and 10,000 rays of 100 m across them.
struct LevelScene {
  // Seed 5 places 10,000 crates at x and y in [-1000, 1000] and z in [0, 5], turned only about z.
  // UpdateTransform runs on each crate before tree.Build sees it.
  LevelScene() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-1000, 1000), height(0, 5), angle(0, 6.28f), size(0.5f, 3);
    for (int i = 0; i < kObjects; ++i) {
      objects.push_back(std::make_unique<CPGameObject>("crate"));
      CPGameObject *o = objects.back().get();
      const CPVector3 half(size(random), size(random), size(random));
      o->SetBoundingBox(CPBoundingBox({0, 0, 0}, half));
      o->AddCollisionBox(CPBoundingBox({0, 0, 0}, half));
      o->SetPosition(place(random), place(random), height(random));
      o->SetRotation(cpm::QuaternionRotationAxis({0, 0, 1}, angle(random)));
      o->UpdateTransform();
      all.push_back(o);
    }
    tree.Build(all);
    tree.Split(0);
    for (int i = 0; i < kRays; ++i) {
      const float a = angle(random);
      // Each ray starts at a random point and heads along a random compass angle, tilted slightly
      // down. The direction is not unit length: the every-box benchmark normalizes it, while
      // CPRayQuery receives it as is.
      rays.push_back({{place(random), place(random), height(random)}, {std::cos(a), std::sin(a), -0.02f}});
    }
  }
  struct Ray {
    CPVector3 origin, direction;
  };
  std::vector<std::unique_ptr<CPGameObject>> objects;
  std::vector<CPGameObject *> all;
  CPLevelBranch tree;
  std::vector<Ray> rays;
};

// Built once and shared, so both ray benchmarks query the same crates and rays.
LevelScene &Level() {
  static LevelScene scene;
  return scene;
}

void BM_RaysThroughTheTree(benchmark::State &state) {
  LevelScene &scene = Level();
  int hits = 0;
  for (auto _ : state)
    for (const auto &r : scene.rays) {
      CPRayQuery q(r.origin, r.direction, 100);
      hits += scene.tree.RayTest(q);
    }
  benchmark::DoNotOptimize(hits);
  // Hits are summed over all rounds, so dividing by the rounds gives hits per 10,000 rays.
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaysThroughTheTree)->Unit(benchmark::kMillisecond);

void BM_RaysAgainstEveryBox(benchmark::State &state) {
  LevelScene &scene = Level();
  int hits = 0;
  for (auto _ : state)
    for (const auto &r : scene.rays) {
      // `length` shrinks to the distance of the nearest hit found so far, so later boxes are
      // tested only up to it. Each ray adds at most one hit.
      float length = 100, distance;
      CPPlane plane;
      bool hit = false;
      const CPVector3 d = glm::normalize(r.direction);
      for (CPGameObject *o : scene.all)
        for (const CPBoundingBox &box : o->CollisionBoxes())
          if (box.IntersectRay(r.origin, d, length, distance, plane)) {
            length = distance;
            hit = true;
          }
      hits += hit;
    }
  benchmark::DoNotOptimize(hits);
  state.counters["hits"] = hits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaysAgainstEveryBox)->Unit(benchmark::kMillisecond);

// The brute-force ray time is divided by the tree time, and the tree pass by the flat loop. The
// labels carry the targets: at most 2 for the pass, at least 20 for the rays.
void PrintRatios(const RatioReporter &reporter) {
  std::printf("\nratios of CPU time (10,000 objects each):\n");
  reporter.PrintRatio("BM_TreeTransformPass", "BM_FlatTransformLoop", "transform and box pass, at most 2");
  reporter.PrintRatio("BM_RaysAgainstEveryBox", "BM_RaysThroughTheTree", "10,000 rays, at least 20");
}

} // namespace

int main(int argc, char **argv) { return RunBenchmarksWithRatios(argc, argv, PrintRatios); }
