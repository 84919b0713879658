/*
 * Loads a model through Assimp and turns it into a CPMeshFile node tree plus the section text of
 * an object description. Import reads and post-processes the scene, picks the node format from the
 * mesh name, and hands each top node to one Builder. The Builder recurses over the Assimp nodes,
 * converting matrices to the game's axes and scale, copying vertices and indices, and appending
 * one description section per mesh to sections_. Because sections_ grows across every Node call,
 * Description is read only after the walk, and Shape runs last, once the root's vertices exist.
 */
#include "tools/CPMeshImporter.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

namespace {

// Column-vector matrices throughout this file, as Assimp has them.
aiMatrix4x4 SwapYZ() {
  // Identity with the y and z rows and columns exchanged, so (1, 2, 3) maps to (1, 3, 2); the
  // matrix is its own inverse and has determinant -1, which is why wrapping a transform as S * m *
  // S re-expresses it in the other handedness.
  aiMatrix4x4 s;
  s.b2 = 0; s.b3 = 1;
  s.c2 = 1; s.c3 = 0;
  return s;
}

// The rotation and translation of a matrix, scale and shear dropped.
aiMatrix4x4 RigidPart(const aiMatrix4x4 &m) {
  aiVector3D scaling, position;
  aiQuaternion rotation;
  // Rebuilding from rotation and position alone gives a frame whose inverse leaves scale
  // untouched, so in Node any scale stays baked into the vertices through toNode.
  m.Decompose(scaling, rotation, position);
  aiMatrix4x4 r(rotation.GetMatrix());
  r.a4 = position.x;
  r.b4 = position.y;
  r.c4 = position.z;
  return r;
}

// Backslashes become slashes before taking the file name, so a stored path such as
// "C:\tex\wood.png" yields "wood.png" on any platform; the result is empty when there is no
// material or that texture slot is unset.
std::string TextureName(const aiMaterial *material, aiTextureType type, unsigned index) {
  aiString path;
  if (!material || material->GetTexture(type, index, &path) != AI_SUCCESS)
    return {};
  std::string p = path.C_Str();
  std::replace(p.begin(), p.end(), '\\', '/');
  return std::filesystem::path(p).filename().string();
}

// Each char is cast to unsigned char because passing a negative char to std::tolower is undefined.
std::string Lower(std::string s) {
  for (char &c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class Builder {
public:
  Builder(const aiScene &scene, const CPImportOptions &options, CPMeshFile::Format format)
      : scene_(scene), options_(options), format_(format) {}

  // world accumulates the source's own transforms and is passed down unconverted, while frame is
  // passed down already converted. For plain files frame is identity, so toNode = converted * S
  // and vertices land in root coordinates. For physics files toNode = frame⁻¹ * converted * S, so
  // vertices sit in the node's rigid frame with scale kept.
  bool Node(const aiNode &source, const aiMatrix4x4 &parentWorld, const aiMatrix4x4 &parentFrame,
            CPMeshNode &node, std::string &error) {
    aiMatrix4x4 world = parentWorld * source.mTransformation;
    aiMatrix4x4 converted = Convert(world);
    // Physics nodes keep a rigid frame per node; plain nodes sit at the root.
    aiMatrix4x4 frame = format_ == CPMeshFile::kPhysics ? RigidPart(converted) : aiMatrix4x4();
    // Vertices are in the source's axes: swap them first, then place them.
    aiMatrix4x4 toNode = aiMatrix4x4(frame).Inverse() * converted * SwapYZ();
    node.name = source.mName.C_Str();
    // kMeshNameSize counts the terminator, hence the >= test and the size - 1 in the message.
    if (node.name.size() >= kMeshNameSize) {
      error = "node name longer than " + std::to_string(kMeshNameSize - 1) + " characters: " + node.name;
      return false;
    }
    // Each physics transform is relative to the parent's frame; top-level nodes get an identity
    // parentFrame, so theirs is absolute.
    if (format_ == CPMeshFile::kPhysics)
      SetTransform(aiMatrix4x4(parentFrame).Inverse() * frame, node.transform);
    // The first mesh fills node itself, and later meshes become children named name_1, name_2 and
    // so on that share toNode; their transform is never set here. These extra children precede the
    // source's child nodes in node.children.
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      CPMeshNode extra;
      CPMeshNode &target = i == 0 ? node : extra;
      if (i > 0)
        target.name = node.name + "_" + std::to_string(i);
      if (!Mesh(*scene_.mMeshes[source.mMeshes[i]], toNode, target, error))
        return false;
      if (i > 0)
        node.children.push_back(std::move(extra));
    }
    // Sections rebuilds the same name_i names, so each description section header matches a node
    // name, lowercased.
    if (source.mNumMeshes > 0)
      Sections(source, node);
    for (unsigned i = 0; i < source.mNumChildren; ++i) {
      CPMeshNode child;
      if (!Node(*source.mChildren[i], world, frame, child, error))
        return false;
      node.children.push_back(std::move(child));
    }
    // Bounds sees only this node's own vertices; children's geometry is not included in the box.
    if (format_ == CPMeshFile::kPlain && options_.collisionBoxes && !node.vertices.empty())
      node.boxes.push_back(BoxRecord(node));
    return true;
  }

  const std::string &Description() const { return sections_; }

  // The box spans the root's own vertices. F(2) takes the z extent and F(3) the y extent, and F(6)
  // is the bottom z rather than a centre. Example: lo (-1, -2, 0) and hi (1, 2, 3) give F1 2, F2
  // 3, F3 4, F4 0, F5 0, F6 0. The mass goes into both the shape and the physics header.
  void Shape(CPMeshNode &root) const {
    if (root.vertices.empty())
      return;
    aiVector3D lo, hi;
    Bounds(root, lo, hi);
    CPShapeRecord shape;
    shape.kind = 0;
    shape.F(1) = hi.x - lo.x;
    shape.F(2) = hi.z - lo.z;
    shape.F(3) = hi.y - lo.y;
    shape.F(4) = (lo.x + hi.x) / 2;
    shape.F(5) = (lo.y + hi.y) / 2;
    shape.F(6) = lo.z;
    shape.F(10) = 1;
    shape.F(12) = options_.mass;
    root.shapes.push_back(shape);
    root.physics.SetFloat(12, options_.mass);
    if (options_.rigid)
      root.physics.value[1] = 1;
  }

private:
  // Because the scale is applied on the left, translations scale too. Example with scale 2: a
  // translation (1, 2, 3) becomes (1, 3, 2) after the swap, then (2, 6, 4).
  aiMatrix4x4 Convert(const aiMatrix4x4 &m) const {
    aiMatrix4x4 scale;
    aiMatrix4x4::Scaling(aiVector3D(options_.scale), scale);
    return scale * SwapYZ() * m * SwapYZ();
  }

  // The stored quaternion is the conjugate of the rotation: the loader turns
  // (qx, qy, qz, qw) into (-qx, -qy, -qz, qw).
  static void SetTransform(const aiMatrix4x4 &m, CPNodeTransform &t) {
    aiVector3D scaling, position;
    aiQuaternion rotation;
    m.Decompose(scaling, rotation, position);
    t.px = position.x;
    t.py = position.y;
    t.pz = position.z;
    t.qx = -rotation.x;
    t.qy = -rotation.y;
    t.qz = -rotation.z;
    t.qw = rotation.w;
  }

  bool Mesh(const aiMesh &mesh, const aiMatrix4x4 &toNode, CPMeshNode &node, std::string &error) {
    // Indices are 16-bit, so the highest usable index is 65535 and at most 65536 vertices fit;
    // this check also makes the uint16_t casts of face indices below lossless.
    if (mesh.mNumVertices > std::numeric_limits<std::uint16_t>::max() + 1u) {
      error = "mesh of node " + node.name + " has " + std::to_string(mesh.mNumVertices) +
              " vertices; 16-bit indices reach 65536";
      return false;
    }
    // Normals use the inverse transpose of the 3×3 part so they stay perpendicular to surfaces.
    // NormalizeSafe avoids dividing by a zero length, and meshes without normals get (0, 0, 1).
    aiMatrix3x3 normalMatrix = aiMatrix3x3(toNode).Inverse().Transpose();
    node.vertices.resize(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
      CPMeshVertex &v = node.vertices[i];
      aiVector3D p = toNode * mesh.mVertices[i];
      v.x = p.x;
      v.y = p.y;
      v.z = p.z;
      aiVector3D n = mesh.mNormals ? (normalMatrix * mesh.mNormals[i]).NormalizeSafe() : aiVector3D(0, 0, 1);
      v.nx = n.x;
      v.ny = n.y;
      v.nz = n.z;
      v.diffuse = 0xFFFFFFFF;
      if (mesh.mColors[0]) {
        const aiColor4D &c = mesh.mColors[0][i];
        // Each channel is clamped to 0…1, scaled and rounded, so 0.5 becomes 128; the result is
        // packed as 0xAARRGGBB.
        auto byte = [](float f) { return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        v.diffuse = byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
      }
      v.specular = 0;
      // v runs down the image (FlipUVs), as the game's textures are read.
      v.u0 = mesh.mTextureCoords[0] ? mesh.mTextureCoords[0][i].x : 0.0f;
      v.v0 = mesh.mTextureCoords[0] ? mesh.mTextureCoords[0][i].y : 0.0f;
      // A missing second UV set repeats the first.
      v.u1 = mesh.mTextureCoords[1] ? mesh.mTextureCoords[1][i].x : v.u0;
      v.v1 = mesh.mTextureCoords[1] ? mesh.mTextureCoords[1][i].y : v.v0;
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace &face = mesh.mFaces[f];
      // Triangulate and SortByPType can still leave point and line faces, and these are dropped.
      if (face.mNumIndices != 3)
        continue;
      // The axis swap keeps what is seen, counter-clockwise front faces
      // included; the game's front faces wind clockwise.
      for (unsigned k : {0u, 2u, 1u})
        node.indices.push_back(static_cast<std::uint16_t>(face.mIndices[k]));
    }
    return true;
  }

  // texturefile1 falls back from the diffuse slot to the base colour slot and is written even when
  // empty. texturefile2 falls back from the lightmap slot to the second diffuse slot and is
  // omitted when both are unset.
  void Sections(const aiNode &source, const CPMeshNode &node) {
    for (unsigned i = 0; i < source.mNumMeshes; ++i) {
      std::string name = i == 0 ? node.name : node.name + "_" + std::to_string(i);
      const aiMesh &mesh = *scene_.mMeshes[source.mMeshes[i]];
      const aiMaterial *material =
          mesh.mMaterialIndex < scene_.mNumMaterials ? scene_.mMaterials[mesh.mMaterialIndex] : nullptr;
      std::string first = TextureName(material, aiTextureType_DIFFUSE, 0);
      if (first.empty())
        first = TextureName(material, aiTextureType_BASE_COLOR, 0);
      std::string second = TextureName(material, aiTextureType_LIGHTMAP, 0);
      if (second.empty())
        second = TextureName(material, aiTextureType_DIFFUSE, 1);
      std::ostringstream out;
      out << "\n[" << Lower(name) << "]\n";
      out << "effectfile = " << options_.effect << "\n";
      out << "texturefile1 = " << first << "\n";
      if (!second.empty())
        out << "texturefile2 = " << second << "\n";
      sections_ += out.str();
    }
  }

  // On a node without vertices, lo stays at the float maximum and hi at its negation; both callers
  // check for vertices first.
  static void Bounds(const CPMeshNode &node, aiVector3D &lo, aiVector3D &hi) {
    lo = aiVector3D(std::numeric_limits<float>::max());
    hi = aiVector3D(-std::numeric_limits<float>::max());
    for (const CPMeshVertex &v : node.vertices) {
      lo = aiVector3D(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
      hi = aiVector3D(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
  }

  // The centre goes into f[0..2] and the half extents into f[4..6]; f[3] is left as constructed.
  // Example: lo (0, 0, 0) and hi (2, 4, 6) give centre (1, 2, 3) and half extents (1, 2, 3).
  static CPBoxRecord BoxRecord(const CPMeshNode &node) {
    aiVector3D lo, hi;
    Bounds(node, lo, hi);
    CPBoxRecord box;
    box.f[0] = (lo.x + hi.x) / 2;
    box.f[1] = (lo.y + hi.y) / 2;
    box.f[2] = (lo.z + hi.z) / 2;
    box.f[4] = (hi.x - lo.x) / 2;
    box.f[5] = (hi.y - lo.y) / 2;
    box.f[6] = (hi.z - lo.z) / 2;
    return box;
  }

  // scene_ and options_ are references, so a Builder must not outlive the scene and options that
  // Import holds.
  const aiScene &scene_;
  const CPImportOptions &options_;
  CPMeshFile::Format format_;
  std::string sections_;
};

} // namespace

// The Assimp::Importer owns the scene and frees it on return, so everything needed is copied into
// result first. result is reset only after a successful read, so a later node failure leaves
// result holding what had been built so far.
bool CPMeshImporter::Import(const std::string &source, const std::string &meshName, const CPImportOptions &options,
                            CPImportResult &result, std::string &error) {
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(source, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                      aiProcess_GenNormals | aiProcess_SortByPType |
                                                      aiProcess_FlipUVs);
  if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
    error = source + ": " + importer.GetErrorString();
    return false;
  }
  result = CPImportResult();
  CPMeshFile &mesh = result.mesh;
  mesh.format = CPMeshFile::FormatOf(meshName);
  Builder builder(*scene, options, mesh.format);

  // A root without geometry of its own only groups the source's objects:
  // they become the file's top-level nodes.
  const aiNode &root = *scene->mRootNode;
  // When the root is skipped, its transform still reaches the children as the base world. A root
  // with neither meshes nor children is kept as one empty node.
  bool skipRoot = root.mNumMeshes == 0 && root.mNumChildren > 0;
  std::vector<const aiNode *> top;
  if (skipRoot)
    for (unsigned i = 0; i < root.mNumChildren; ++i)
      top.push_back(root.mChildren[i]);
  else
    top.push_back(&root);
  aiMatrix4x4 base = skipRoot ? root.mTransformation : aiMatrix4x4();
  for (const aiNode *node : top) {
    mesh.nodes.emplace_back();
    if (!builder.Node(*node, base, aiMatrix4x4(), mesh.nodes.back(), error))
      return false;
  }
  // Shape applies only to physics files with --box-shape and exactly one top-level node.
  if (mesh.format == CPMeshFile::kPhysics && options.boxShape && mesh.nodes.size() == 1)
    builder.Shape(mesh.nodes[0]);
  result.description = "mesh = " + meshName + "\n" + builder.Description();
  return true;
}
