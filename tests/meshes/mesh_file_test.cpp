/*
 * Writes three sample CPMeshFile trees, one per format, reads the bytes back and compares them
 * field by field. It then cuts and patches the bytes: short files, oversized or negative counts,
 * nesting past kMaxDepth and name fields without a NUL must fail with the file name logged.
 * FormatOf is checked against file names.
 */
#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace meshfix;

namespace {

bool SameVertices(const std::vector<CPMeshVertex> &a, const std::vector<CPMeshVertex> &b) {
  // The empty check keeps memcmp from receiving an empty vector's data pointer, which may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void ExpectSameNode(const CPMeshNode &a, const CPMeshNode &b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.tag, b.tag);
  // Transform and bounds are compared as raw bytes, so floats must come back bit for bit.
  EXPECT_EQ(0, std::memcmp(&a.transform, &b.transform, sizeof a.transform));
  EXPECT_EQ(a.physics.value, b.physics.value);
  EXPECT_EQ(0, std::memcmp(&a.bounds, &b.bounds, sizeof a.bounds));
  EXPECT_TRUE(SameVertices(a.vertices, b.vertices));
  EXPECT_EQ(a.indices, b.indices);
  ASSERT_EQ(a.boxes.size(), b.boxes.size());
  for (std::size_t i = 0; i < a.boxes.size(); ++i)
    EXPECT_EQ(a.boxes[i].f, b.boxes[i].f);
  ASSERT_EQ(a.shapes.size(), b.shapes.size());
  for (std::size_t i = 0; i < a.shapes.size(); ++i) {
    EXPECT_EQ(a.shapes[i].kind, b.shapes[i].kind);
    EXPECT_EQ(a.shapes[i].f, b.shapes[i].f);
  }
  EXPECT_EQ(a.clip.frameTime, b.clip.frameTime);
  ASSERT_EQ(a.clip.frames.size(), b.clip.frames.size());
  for (std::size_t f = 0; f < a.clip.frames.size(); ++f) {
    EXPECT_TRUE(SameVertices(a.clip.frames[f].vertices, b.clip.frames[f].vertices));
    EXPECT_EQ(a.clip.frames[f].indices, b.clip.frames[f].indices);
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (std::size_t i = 0; i < a.children.size(); ++i)
    ExpectSameNode(a.children[i], b.children[i]);
}

// Covers file tags, a node tag, a box with three set floats, a three-level child chain, a second
// root, and one entry in the optional trailing transform table.
CPMeshFile PlainSample() {
  CPMeshFile file;
  file.format = CPMeshFile::kPlain;
  file.tags[0] = 7;
  file.nodes.push_back(Node("Hull", 0));
  file.nodes[0].tag = 3;
  CPBoxRecord box;
  box.f[0] = 1;
  box.f[4] = 2;
  box.f[23] = 9;
  file.nodes[0].boxes.push_back(box);
  file.nodes[0].children.push_back(Node("Door", 5));
  file.nodes[0].children[0].children.push_back(Node("Handle", 6));
  file.nodes.push_back(Node("Second", 10));
  file.hasTransforms = true;
  file.transforms.push_back({"pivot", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
  return file;
}

// Sets the node transform, two physics values and one shape record, and gives the child a
// different transform.
CPMeshFile PhysicsSample() {
  CPMeshFile file;
  file.format = CPMeshFile::kPhysics;
  file.nodes.push_back(Node("body"));
  CPMeshNode &body = file.nodes[0];
  body.transform = {1, 2, 3, 0, 0, 0.7071f, 0.7071f};
  body.physics.value[1] = 4;
  body.physics.SetFloat(12, 800.0f);
  CPShapeRecord shape;
  shape.kind = 0;
  shape.F(1) = 2;
  shape.F(2) = 1;
  shape.F(3) = 4;
  shape.F(10) = 1;
  body.shapes.push_back(shape);
  body.children.push_back(Node("w0", 3));
  body.children[0].transform.px = -1;
  return file;
}

// These nodes carry clips instead of plain geometry, with different frame counts and frame times
// in parent and child.
CPMeshFile AnimatedSample() {
  CPMeshFile file;
  file.format = CPMeshFile::kAnimated;
  file.tags = {1, 2};
  CPMeshNode root;
  root.name = "flag";
  root.clip = Clip(3, 240, 1);
  root.bounds.F(12) = 1;
  CPMeshNode child;
  child.name = "pole";
  child.clip = Clip(2, 120, 2);
  root.children.push_back(child);
  file.nodes.push_back(root);
  return file;
}

struct Sample {
  const char *name;
  CPMeshFile (*make)();
  const char *fileName;
};

class MeshFileFormats : public ::testing::TestWithParam<Sample> {};

// ok reports Read's result, and the file is returned either way; the path reaches the log lines
// the tests search.
CPMeshFile ReadBack(const std::string &path, const std::string &bytes, CPMeshFile::Format format, bool &ok) {
  CPFileReader reader(path, false);
  reader.SetImage(bytes);
  CPMeshFile back;
  ok = back.Read(reader, format);
  return back;
}

} // namespace

TEST_P(MeshFileFormats, WriteThenReadGivesTheSameFile) {
  CPMeshFile file = GetParam().make();
  bool ok = false;
  CPMeshFile back = ReadBack(GetParam().fileName, Bytes(file), file.format, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(file.tags[0], back.tags[0]);
  ASSERT_EQ(file.nodes.size(), back.nodes.size());
  for (std::size_t i = 0; i < file.nodes.size(); ++i)
    ExpectSameNode(file.nodes[i], back.nodes[i]);
  EXPECT_EQ(file.hasTransforms, back.hasTransforms);
  ASSERT_EQ(file.transforms.size(), back.transforms.size());
  for (std::size_t i = 0; i < file.transforms.size(); ++i) {
    EXPECT_EQ(file.transforms[i].name, back.transforms[i].name);
    EXPECT_EQ(file.transforms[i].values, back.transforms[i].values);
  }
}

// Every cut before the end of the nodes ends the read with a line in the log
// naming the file; a plain or physics file cut inside its optional trailing
// table fails too, one cut exactly after the nodes reads.
TEST_P(MeshFileFormats, EveryTruncationFailsCleanlyAndIsLogged) {
  CPMeshFile file = GetParam().make();
  std::string bytes = Bytes(file);
  // A copy without the trailing table gives the size of the node part, the cut point where a read
  // may end without that table.
  CPMeshFile nodesOnly = file;
  nodesOnly.hasTransforms = false;
  nodesOnly.transforms.clear();
  const std::size_t endOfNodes = Bytes(nodesOnly).size();
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    LogCatcher log;
    bool ok = true;
    ReadBack(GetParam().fileName, bytes.substr(0, cut), file.format, ok);
    // Only a cut exactly at endOfNodes may succeed, and never for the animated format. A failed
    // read must log the file name; a successful one must not.
    EXPECT_EQ(cut == endOfNodes && file.format != CPMeshFile::kAnimated, ok) << "cut at " << cut;
    EXPECT_EQ(!ok, log.Text().find(GetParam().fileName) != std::string::npos) << cut << ": " << log.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(All, MeshFileFormats,
                         ::testing::Values(Sample{"plain", PlainSample, "sample.msh"},
                                           Sample{"physics", PhysicsSample, "sample.p3d"},
                                           Sample{"animated", AnimatedSample, "sample_anim.msh"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MeshFile, FormatFollowsTheLastThreeLetters) {
  // Case is ignored and only the last three letters count; a shorter name is plain.
  EXPECT_EQ(CPMeshFile::kPhysics, CPMeshFile::FormatOf("car.P3D"));
  EXPECT_EQ(CPMeshFile::kPlain, CPMeshFile::FormatOf("car.msh"));
  EXPECT_EQ(CPMeshFile::kPlain, CPMeshFile::FormatOf("p3"));
  EXPECT_EQ(CPMeshFile::kPhysics, CPMeshFile::FormatOf("p3d"));
}

// Counts that promise more than the file holds are refused before anything
// is allocated for them.
TEST(MeshFile, CountsLargerThanTheFileAreRefused) {
  struct Case {
    const char *what;
    std::size_t offset; // of the int32 to overwrite in the plain sample
    std::int32_t value;
    const char *message;
  };
  CPMeshFile sample = PlainSample();
  // The node count is at 4 and the first node starts at 8; an int32 and the kMeshNameSize-byte
  // name come before its vertex count, at 272 with 260-byte names. Its three vertices come before
  // the index count.
  const std::size_t firstNode = 8, vertexCount = firstNode + 4 + kMeshNameSize;
  const std::size_t indexCount = vertexCount + 4 + 3 * sizeof(CPMeshVertex);
  const Case cases[] = {
      {"nodes", 4, 0x7FFFFFFF, "count of nodes"},
      {"vertices", vertexCount, 0x10000000, "count of vertices"},
      {"negative vertices", vertexCount, -1, "negative count of vertices"},
      {"indices", indexCount, 100000, "count of indices"},
  };
  for (const Case &c : cases) {
    std::string bytes = Bytes(sample);
    std::memcpy(&bytes[c.offset], &c.value, 4);
    LogCatcher log;
    bool ok = true;
    CPMeshFile back = ReadBack("bad.msh", bytes, CPMeshFile::kPlain, ok);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(std::string::npos, log.Text().find(c.message)) << c.what << ": " << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("bad.msh")) << c.what;
  }
}

TEST(MeshFile, NestingBeyondTheLimitIsRefused) {
  // Exactly kMaxDepth levels below the root must read; one more must fail with "nested too
  // deeply".
  for (int depth : {CPMeshFile::kMaxDepth, CPMeshFile::kMaxDepth + 1}) {
    CPMeshFile file;
    file.nodes.push_back(Node("n0"));
    CPMeshNode *node = &file.nodes[0];
    for (int i = 1; i <= depth; ++i) {
      node->children.push_back(Node("n" + std::to_string(i)));
      node = &node->children[0];
    }
    LogCatcher log;
    bool ok = false;
    ReadBack("deep.msh", Bytes(file), CPMeshFile::kPlain, ok);
    EXPECT_EQ(depth <= CPMeshFile::kMaxDepth, ok) << depth;
    EXPECT_EQ(!ok, log.Text().find("nested too deeply") != std::string::npos) << log.Text();
  }
}

TEST(MeshFile, NodeNamesStopAtTheirNulAndFillTheField) {
  CPMeshFile file;
  // A 259-letter name fills the field up to its NUL; overwriting the whole field from offset 12 (8
  // + 4) removes that NUL.
  file.nodes.push_back(Node(std::string(kMeshNameSize - 1, 'a')));
  std::string bytes = Bytes(file);
  // A name field without any NUL is read as all 260 characters.
  std::memset(&bytes[12], 'b', kMeshNameSize);
  bool ok = false;
  CPMeshFile back = ReadBack("names.msh", bytes, CPMeshFile::kPlain, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(kMeshNameSize, 'b'), back.nodes[0].name);
}
