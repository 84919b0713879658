#include "TempDir.h"
#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "tools/CPMeshDump.h"
#include "tools/CPMeshImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

const std::string kModels = VELBROOK_MODELS;

CPImportResult Import(const std::string &source, const std::string &meshName, CPImportOptions options = {}) {
  CPImportResult result;
  std::string error;
  EXPECT_TRUE(CPMeshImporter::Import(source, meshName, options, result, error)) << error;
  return result;
}

// The mesh file as written, read back through the game's reader.
CPMeshFile RoundTrip(const CPMeshFile &file, const std::string &name) {
  CPFileWriter writer(name, false);
  file.Write(writer);
  CPFileReader reader(name, false);
  reader.SetImage(std::string(writer.Buffer().begin(), writer.Buffer().end()));
  CPMeshFile back;
  EXPECT_TRUE(back.Read(reader, CPMeshFile::FormatOf(name)));
  EXPECT_TRUE(reader.AtEnd());
  return back;
}

void Bounds(const CPMeshNode &node, float lo[3], float hi[3]) {
  for (int i = 0; i < 3; ++i) {
    lo[i] = 1e9f;
    hi[i] = -1e9f;
  }
  for (const CPMeshVertex &v : node.vertices) {
    const float p[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], p[i]);
      hi[i] = std::max(hi[i], p[i]);
    }
  }
}

// Every triangle winds clockwise seen from outside: in left-handed axes a
// clockwise front face has (b - a) × (c - a) along its normal.
void ExpectClockwise(const CPMeshNode &node) {
  for (std::size_t t = 0; t + 2 < node.indices.size(); t += 3) {
    const CPMeshVertex &a = node.vertices[node.indices[t]], &b = node.vertices[node.indices[t + 1]],
                       &c = node.vertices[node.indices[t + 2]];
    float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    EXPECT_GT(nx * a.nx + ny * a.ny + nz * a.nz, 0.0f) << node.name << " triangle " << t / 3;
  }
}

} // namespace

// The car source is y-up glTF: the tool keeps its hierarchy and names, turns
// its axes z-up, keeps the wheels' frames as transforms, both UV sets and
// the materials' texture names.
TEST(MeshImport, GltfCarKeepsHierarchyTransformsAndUvSets) {
  CPImportOptions options;
  options.boxShape = true;
  options.mass = 1200;
  CPImportResult result = Import(kModels + "/car.gltf", "car.p3d", options);
  CPMeshFile file = RoundTrip(result.mesh, "car.p3d");
  ASSERT_EQ(CPMeshFile::kPhysics, file.format);
  ASSERT_EQ(1u, file.nodes.size());
  const CPMeshNode &body = file.nodes[0];
  EXPECT_EQ("body", body.name);
  ASSERT_EQ(4u, body.children.size());
  const char *names[] = {"w0", "w1", "w2", "w3"};
  const float x[] = {-0.95f, 0.95f, -0.95f, 0.95f}, y[] = {-1.3f, -1.3f, 1.3f, 1.3f};
  for (int i = 0; i < 4; ++i) {
    const CPMeshNode &w = body.children[static_cast<std::size_t>(i)];
    EXPECT_EQ(names[i], w.name);
    EXPECT_NEAR(x[i], w.transform.px, 1e-5f);
    EXPECT_NEAR(y[i], w.transform.py, 1e-5f);
    EXPECT_NEAR(0.4f, w.transform.pz, 1e-5f);
    // Right wheels are turned half round the vertical (z) axis.
    EXPECT_NEAR(i % 2 ? 1.0f : 0.0f, std::fabs(w.transform.qz), 1e-5f) << names[i];
    EXPECT_NEAR(i % 2 ? 0.0f : 1.0f, std::fabs(w.transform.qw), 1e-5f) << names[i];
    // Wheel geometry stays in the wheel's own frame, round its axle (x).
    float lo[3], hi[3];
    Bounds(w, lo, hi);
    EXPECT_NEAR(-0.15f, lo[0], 1e-4f);
    // Ten sides: the rim's highest corner is at 72 degrees.
    EXPECT_NEAR(0.4f * std::sin(1.2566371f), hi[2], 1e-4f);
    EXPECT_NEAR(-0.4f * std::sin(1.2566371f), lo[2], 1e-4f);
  }
  float lo[3], hi[3];
  Bounds(body, lo, hi);
  EXPECT_NEAR(-2.0f, lo[1], 1e-5f);
  EXPECT_NEAR(2.0f, hi[1], 1e-5f);
  EXPECT_NEAR(0.3f, lo[2], 1e-5f);
  EXPECT_NEAR(1.5f, hi[2], 1e-5f);
  // Normals are unit length, and the roof's points up.
  bool roofUp = false;
  for (const CPMeshVertex &v : body.vertices) {
    EXPECT_NEAR(1.0f, std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1e-4f);
    if (std::fabs(v.z - 1.5f) < 1e-5f && v.nz > 0.99f)
      roofUp = true;
    EXPECT_FLOAT_EQ(v.u0 * 0.5f, v.u1);
    EXPECT_FLOAT_EQ(v.v0 * 0.5f, v.v1);
  }
  EXPECT_TRUE(roofUp);
  ExpectClockwise(body);
  ExpectClockwise(body.children[1]);
  // The box shape sits on the body's floor and spans it.
  ASSERT_EQ(1u, body.shapes.size());
  EXPECT_NEAR(1.8f, body.shapes[0].F(1), 1e-5f);
  EXPECT_NEAR(1.2f, body.shapes[0].F(2), 1e-5f);
  EXPECT_NEAR(4.0f, body.shapes[0].F(3), 1e-5f);
  EXPECT_NEAR(0.3f, body.shapes[0].F(6), 1e-5f);
  EXPECT_FLOAT_EQ(1200.0f, body.physics.Float(12));

  EXPECT_EQ(0u, result.description.find("mesh = car.p3d\n"));
  EXPECT_NE(std::string::npos, result.description.find("[body]\neffectfile = simple.fx\ntexturefile1 = car.png\n"));
  EXPECT_NE(std::string::npos, result.description.find("[w3]\neffectfile = simple.fx\ntexturefile1 = wheel.png\n"));
}

// Plain nodes carry no transform: the geometry is placed where the source
// puts it, and each node gets a collision box around it.
TEST(MeshImport, ObjCrateBecomesAPlainNodeWithABox) {
  CPMeshFile file = RoundTrip(Import(kModels + "/crate.obj", "crate.msh").mesh, "crate.msh");
  ASSERT_EQ(CPMeshFile::kPlain, file.format);
  ASSERT_EQ(1u, file.nodes.size());
  const CPMeshNode &crate = file.nodes[0];
  EXPECT_EQ("crate", crate.name);
  EXPECT_EQ(36u, crate.indices.size());
  ASSERT_EQ(1u, crate.boxes.size());
  const CPBoxRecord &box = crate.boxes[0];
  EXPECT_FLOAT_EQ(0.5f, box.f[2]);
  EXPECT_FLOAT_EQ(0.5f, box.f[4]);
  EXPECT_FLOAT_EQ(0.5f, box.f[5]);
  EXPECT_FLOAT_EQ(0.5f, box.f[6]);
  ExpectClockwise(crate);
}

TEST(MeshImport, DumpShowsTheTreeAndEveryVertex) {
  CPImportResult result = Import(kModels + "/car.gltf", "car.p3d");
  std::ostringstream text;
  DumpMeshFile(result.mesh, text, true);
  std::string dump = text.str();
  EXPECT_EQ(0u, dump.find("format physics, tags 0, nodes 1\nnode \"body\" tag 0\n"));
  EXPECT_NE(std::string::npos, dump.find("  node \"w3\" tag 0\n    position (0.95, 1.3, 0.4)"));
  // The body's 48 vertices, then the first wheel's.
  std::size_t wheel = dump.find("node \"w0\"");
  EXPECT_LT(dump.find(" v47 p("), wheel);
  EXPECT_GT(dump.find(" v48 p("), wheel);
}

TEST(MeshImport, FailuresSayWhy) {
  TempDir dir;
  CPImportResult result;
  std::string error;
  EXPECT_FALSE(CPMeshImporter::Import("missing.gltf", "x.msh", {}, result, error));
  EXPECT_NE(std::string::npos, error.find("missing.gltf"));

  // 16-bit indices cannot address more than 65536 vertices.
  std::string obj;
  for (int i = 0; i < 70000; ++i)
    obj += "v " + std::to_string(i) + " 0 " + std::to_string(i % 7) + "\n";
  for (int i = 1; i + 2 <= 70000; i += 3)
    obj += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
  TempDir::Write("big.obj", obj);
  EXPECT_FALSE(CPMeshImporter::Import("big.obj", "big.msh", {}, result, error));
  EXPECT_NE(std::string::npos, error.find("16-bit")) << error;
}
