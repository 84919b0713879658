/*
 * Loads model description files from Data\Meshes into trees of CPGameObject. LoadAt reads and
 * parses a description, then builds by its header: an animated tree from clip files, an empty
 * group, or mesh nodes from a named mesh file. BuildNode and BuildAnimated recurse over the mesh
 * nodes, and each calls ApplySection to give an object its section's material, flags, script,
 * vertex effects and part animations. Sprites, lights, levels of detail and particle systems are
 * then added from the description's lists. The shadow texture settings and the current mesh and
 * clip names are member state that one LoadAt sets and its builders read.
 */
#include "Render/CPResourceManager.h"

#include "Render/CPAnimatedObject.h"
#include "Render/CPAnimation.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPParticleSystem.h"
#include "Render/CPPartAnimation.h"
#include "Render/CPRenderObject.h"
#include "Render/CPSprite.h"
#include "Render/PRender.h"
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPPath.h"
#include "core/CPSettings.h"
#include "core/CPStringUtils.h"
#include "core/CPTokenizer.h"
#include "script/CPScriptManager.h"
#include "world/CPGameObject.h"
#include "world/CPPhysicDataBase.h"

#include <cstdlib>
#include <filesystem>

// Points at the most recently constructed manager; the destructor clears it only while it still
// points at that manager.
CPResourceManager *CPResourceManager::instance_ = nullptr;

namespace {

// The kind of header the description had; it decides which extras LoadAt adds and how AddSprites
// places sprites.
enum Header { kMeshHeader, kAnimHeader, kEmptyHeader };

// A function-local static, so the factory exists on first use whatever the static initialisation
// order; it is tested for emptiness before each call.
CPResourceManager::PhysicsFactory &Physics() {
  static CPResourceManager::PhysicsFactory factory;
  return factory;
}

std::vector<std::string> Split(const std::string &text, const char *delimiter) {
  return CPObjectDescription::SplitFields(text, delimiter);
}

// Field i as a float; a missing field, or text that does not start with a number, gives 0.
float Number(const std::vector<std::string> &f, std::size_t i) {
  return i < f.size() ? std::strtof(f[i].c_str(), nullptr) : 0.0f;
}

// A filesystem error counts as an absent file rather than throwing.
bool FileExists(const std::string &gamePath) {
  std::error_code error;
  return std::filesystem::is_regular_file(ResolvePath(gamePath), error);
}

// A box shape record as an oriented box: half extents (f1/2, f3/2, f2/2)
// about the origin, turned by (-f7, -f8, -f9, f10), moved to the middle of
// the box standing on (f4, f5, f6).
CPBoundingBox ShapeBox(const CPShapeRecord &s) {
  CPBoundingBox box(CPVector3(0.0f), CPVector3(s.F(1) / 2, s.F(3) / 2, s.F(2) / 2));
  const CPQuaternion q = cpm::Quaternion(-s.F(7), -s.F(8), -s.F(9), s.F(10));
  // With f2 = 4 and f6 = 1, the centre lies at z = 3 with a half height of 2, so the box spans z 1
  // to 5.
  box.SetTransform(cpm::Multiply(cpm::RotationQuaternion(q), cpm::Translation(s.F(4), s.F(5), s.F(6) + s.F(2) / 2)));
  return box;
}

// Takes the centre and half extents; lo (-1,0,2) and hi (3,4,2) give centre (1,2,2) and half
// extents (2,2,0).
CPBoundingBox AroundPoints(const CPVector3 &lo, const CPVector3 &hi) {
  return CPBoundingBox((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

} // namespace

// Per-call state of one LoadAt, handed down to the builders: the file name, the kind added to
// every material type, the nesting depth, the header kind and the parsed description.
struct CPResourceManager::Load {
  std::string name;
  int kind;
  int depth;
  int header;
  CPObjectDescription description;
};

CPResourceManager::CPResourceManager() { instance_ = this; }

CPResourceManager::~CPResourceManager() {
  if (instance_ == this)
    instance_ = nullptr;
}

void CPResourceManager::SetPhysicsFactory(PhysicsFactory factory) { Physics() = std::move(factory); }

CPGameObject *CPResourceManager::LoadObject(const std::string &name, int kind) { return LoadAt(name, kind, 0, false); }

// depth counts nested level-of-detail loads. substitute marks the retry with wrong.rdf, so a
// failing substitute stops instead of recursing again.
CPGameObject *CPResourceManager::LoadAt(const std::string &name, int kind, int depth, bool substitute) {
  // Level-of-detail entries load further descriptions at depth + 1, so a cycle of them ends here.
  if (depth > kMaxNesting) {
    GetLog().Print(0, "%s: descriptions nested deeper than %d levels\n", name.c_str(), kMaxNesting);
    return nullptr;
  }
  CPFileReader file("Data\\Meshes\\" + name, false);
  if (file.Load() != S_OK) {
    // Cleared here as well, because a failed read returns before the reset at the end.
    shadowTextures_ = false;
    // A failed read falls back to wrong.rdf once, at the same depth. Nothing is loaded when
    // wrong.rdf itself or the substitute cannot be read.
    if (substitute || Lowered(name) == "wrong.rdf") {
      GetLog().Print(0, "Cannot read the description %s, nor its substitute\n", file.Path().c_str());
      return nullptr;
    }
    GetLog().Print(0, "Cannot read the description %s; wrong.rdf stands in\n", file.Path().c_str());
    return LoadAt("wrong.rdf", kind, depth, true);
  }
  Load load{name, kind, depth, kMeshHeader, {}};
  CPObjectDescription &d = load.description;
  d.Parse(file.Data(), file.Size(), file.Path());

  // Gives folder, suffix and effect suffix; missing fields are padded with empty strings, and all
  // three hold for every ApplySection of this load.
  if (!d.shadowTextures.empty()) {
    std::vector<std::string> f = CPObjectDescription::SplitFields(d.shadowTextures);
    f.resize(std::max<std::size_t>(f.size(), 3));
    shadowFolder_ = f[0], shadowSuffix_ = f[1], shadowEffectSuffix_ = f[2];
    shadowTextures_ = true;
  }

  CPGameObject *root = nullptr;
  std::vector<std::string> tokens = Split(d.header, ";");
  // After "anim", each item is a clip name and file, as in "anim;walk,a;run,b". The first file
  // read builds the tree, and later files are matched onto it by node name. Short items and
  // unreadable files are skipped.
  if (!tokens.empty() && Lowered(tokens[0]) == "anim") {
    load.header = kAnimHeader;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      std::vector<std::string> item = Split(tokens[i], ",");
      if (item.size() < 2)
        continue;
      CPFileReader clipFile("Data\\Meshes\\" + item[1], false);
      if (clipFile.Load() != S_OK) {
        GetLog().Print(0, "%s: cannot read the clip file %s\n", file.Path().c_str(), clipFile.Path().c_str());
        continue;
      }
      // BuildAnimated and AddClips key each shared clip as node name & this file name.
      currentClip_ = item[1];
      CPMeshFile clips;
      if (!clips.Read(clipFile, CPMeshFile::kAnimated))
        continue;
      if (!root) {
        root = BuildAnimated(load, clips.nodes[0], item[0]);
        root->SetModelFileName(name);
      } else {
        AddClips(load, root, clips.nodes[0], item[0]);
      }
      root->UpdateTransform();
    }
  } else if (d.header == "empty") {
    load.header = kEmptyHeader;
    root = new CPGameObject("empty");
    root->SetKind(CPGameObject::kGroup);
  } else {
    // Any other header names the mesh file. Lowered, it prefixes the store key of every static
    // mesh made in ApplySection.
    currentMesh_ = Lowered(d.header);
    CPFileReader meshFile("Data\\Meshes\\" + d.header, false);
    CPMeshFile mesh;
    if (meshFile.Load() != S_OK) {
      GetLog().Print(0, "%s: cannot read the mesh file %s\n", file.Path().c_str(), meshFile.Path().c_str());
    } else if (mesh.Read(meshFile, CPMeshFile::FormatOf(d.header))) {
      // A single node becomes the root; several are gathered under a group named after the
      // description.
      if (mesh.nodes.size() == 1) {
        root = BuildNode(load, mesh.nodes[0], mesh.format);
      } else {
        root = new CPGameObject(name);
        root->SetKind(CPGameObject::kGroup);
        for (CPMeshNode &node : mesh.nodes)
          root->AddChild(BuildNode(load, node, mesh.format));
      }
      root->SetModelFileName(name);
      root->UpdateTransform();
    }
  }

  // Mesh descriptions get every extra, animated ones only levels of detail and sprites, and empty
  // ones only sprites.
  if (root) {
    if (load.header == kMeshHeader) {
      for (const auto &p : d.lineKeyPoints)
        root->KeyPoints().emplace_back(Number(p, 0), Number(p, 1), Number(p, 2));
      if (!d.lineColor.empty())
        root->SetLineColour(static_cast<std::uint32_t>(std::strtoul(d.lineColor.c_str(), nullptr, 16)));
      AddSprites(load, root, load.header);
      AddLights(load, root);
      AddLevelsOfDetail(load, root);
      AddParticleSystems(load, root);
    } else if (load.header == kAnimHeader) {
      AddLevelsOfDetail(load, root);
      AddSprites(load, root, load.header);
    } else {
      AddSprites(load, root, load.header);
    }
    if (!d.description.empty()) {
      root->SetDescriptionName(d.description);
      root->LoadDescription();
    }
  }
  // Shadow settings belong to this description only; the reset keeps the next load without them
  // from inheriting them.
  shadowTextures_ = false;
  return root;
}

// Physics-format nodes also take factory physics data, their own position and rotation (quaternion
// x, y, z negated), a box around their vertices and a collision box per shape of kind 0. Other
// formats take collision boxes straight from the node's box records.
CPGameObject *CPResourceManager::BuildNode(Load &load, CPMeshNode &node, CPMeshFile::Format format) {
  auto *object = new CPGameObject(Lowered(node.name));
  object->SetKind(CPGameObject::kMesh);
  const bool physics = format == CPMeshFile::kPhysics;
  if (physics) {
    if (Physics())
      object->SetPhysicData(Physics()(object, node.physics, node.shapes));
    const CPNodeTransform &t = node.transform;
    object->SetPosition(t.px, t.py, t.pz);
    object->SetRotation(cpm::Quaternion(-t.qx, -t.qy, -t.qz, t.qw));
  }
  CPVector3 lo(0.0f), hi(0.0f);
  for (std::size_t i = 0; i < node.vertices.size(); ++i) {
    CPMeshVertex &v = node.vertices[i];
    // Every vertex colour is replaced by the manager's default colour before the mesh is handed
    // over.
    v.diffuse = defaultColour_;
    const CPVector3 p(v.x, v.y, v.z);
    // The first vertex seeds lo and hi; with no vertices both stay at the origin.
    lo = i ? glm::min(lo, p) : p;
    hi = i ? glm::max(hi, p) : p;
  }
  auto *visual = new CPRenderObject(object);
  // The vectors are moved out, so the node no longer holds them afterwards.
  visual->SetMesh(std::move(node.vertices), std::move(node.indices));
  object->SetVisual(visual);
  if (physics) {
    object->SetBoundingBox(AroundPoints(lo, hi));
    for (const CPShapeRecord &shape : node.shapes)
      if (shape.kind == 0)
        object->AddCollisionBox(ShapeBox(shape));
  } else {
    for (const CPBoxRecord &box : node.boxes)
      object->AddCollisionBox(
          CPBoundingBox(CPVector3(box.f[0], box.f[1], box.f[2]), CPVector3(box.f[4], box.f[5], box.f[6])));
  }
  for (CPMeshNode &child : node.children)
    object->AddChild(BuildNode(load, child, format));
  // Runs after the children are attached, so the section's part animations can reach them through
  // CollectObjects.
  ApplySection(load, object);
  return object;
}

// Each node gets an animated visual holding the first clip, fetched from the animation manager
// under node name & clip file. Physics data is made only when physics field 12 is positive and a
// factory is set. The bounding box comes from the bounds record when its field 12 is positive,
// else from the clip's extent.
CPGameObject *CPResourceManager::BuildAnimated(Load &load, CPMeshNode &node, const std::string &clipName) {
  auto *object = new CPGameObject(Lowered(node.name));
  object->SetKind(CPGameObject::kAnimatedMesh);
  auto *visual = new CPAnimatedObject(object);
  object->SetVisual(visual);
  if (node.physics.Float(12) > 0 && Physics())
    object->SetPhysicData(Physics()(object, node.physics, node.shapes));
  CPAnimation *clip = nullptr;
  if (CPAnimationManager *clips = CPAnimationManager::Instance()) {
    clip = clips->GetClip(object->GetName() + "&" + currentClip_, std::move(node.clip), defaultColour_);
    visual->AddClip(clipName, clip);
  }
  if (node.bounds.F(12) > 0)
    object->SetBoundingBox(ShapeBox(node.bounds));
  else if (clip)
    object->SetBoundingBox(AroundPoints(clip->GetMin(), clip->GetMax()));
  for (const CPShapeRecord &shape : node.shapes)
    if (shape.kind == 0)
      object->AddCollisionBox(ShapeBox(shape));
  for (CPMeshNode &child : node.children)
    object->AddChild(BuildAnimated(load, child, clipName));
  ApplySection(load, object);
  return object;
}

// Each node's clip goes to the object FindChild returns for its lowered name. Unmatched nodes are
// logged and skipped, the rest still get their clips, and false is returned if any node in the
// subtree missed.
bool CPResourceManager::AddClips(Load &load, CPGameObject *object, CPMeshNode &node, const std::string &clipName) {
  auto *visual = dynamic_cast<CPAnimatedObject *>(object->GetVisual());
  if (visual)
    if (CPAnimationManager *clips = CPAnimationManager::Instance())
      visual->AddClip(clipName,
                      clips->GetClip(object->GetName() + "&" + currentClip_, std::move(node.clip), defaultColour_));
  bool matched = true;
  for (CPMeshNode &child : node.children) {
    CPGameObject *target = object->FindChild(Lowered(child.name));
    if (!target) {
      GetLog().Print(0, "%s: node \"%s\" of %s is not in the first clip file\n", load.name.c_str(),
                     child.name.c_str(), currentClip_.c_str());
      matched = false;
      continue;
    }
    // The recursion comes first in the &&, so every child is still visited after a miss.
    matched = AddClips(load, target, child, clipName) && matched;
  }
  return matched;
}

// Every lookup goes to the section named after the object; a missing section yields no values.
void CPResourceManager::ApplySection(Load &load, CPGameObject *object) {
  const CPObjectDescription::Section *section = load.description.FindSection(object->GetName());
  auto value = [&](const char *key) { return CPObjectDescription::Find(section, key); };
  std::string effect = value("effectfile") ? *value("effectfile") : "";
  // Slot 0 always exists, empty when texturefile1 is absent, because the fire texture is derived
  // from it. Textures 2 to 4 are added only when present, so a gap shifts later ones down.
  std::vector<std::string> textures{value("texturefile1") ? *value("texturefile1") : ""};
  for (const char *key : {"texturefile2", "texturefile3", "texturefile4"})
    if (const std::string *t = value(key))
      textures.push_back(*t);

  // The shadow texture is used only if it exists and so does the effect with its last three
  // characters replaced by the effect suffix. For example, base.fx with _s.fx becomes base_s.fx.
  if (shadowTextures_) {
    const std::string t = shadowFolder_ + "\\" + object->GetName() + shadowSuffix_;
    if (FileExists("Data\\Textures\\" + t)) {
      const std::string f = effect.substr(0, effect.size() >= 3 ? effect.size() - 3 : 0) + shadowEffectSuffix_;
      if (FileExists("Data\\Effects\\" + f)) {
        textures.push_back(t);
        effect = f;
      }
    }
  }

  CPMaterialManager *materials = CPMaterialManager::Instance();
  // The section's type plus the load's kind; type 2 with kind 1 asks for material type 3.
  const int type = (value("type") ? std::atoi(value("type")->c_str()) : 0) + load.kind;
  CPMaterial *material = materials ? materials->GetMaterial(type, effect, textures) : nullptr;
  // The shadow material follows the flag as it stands before this section's shadow key, read
  // below, can change it.
  if (object->GetShadowFlag()) {
    if (effect == "holey.fx" && materials)
      object->SetShadowMaterial(materials->GetMaterial(16, "holey_shadow.fx", textures));
    else if (PRender *render = PRender::Instance())
      object->SetShadowMaterial(render->GetDefaultShadowMaterial());
  }
  const int kind = object->GetKind();
  CPVisual *visual = object->GetVisual();
  // Only meshes, animated meshes and sprites receive the material here.
  if (visual && (kind == CPGameObject::kMesh || kind == CPGameObject::kAnimatedMesh || kind == CPGameObject::kSprite))
    visual->SetMaterial(material);

  if (const std::string *v = value("visible"))
    object->SetVisible(std::atoi(v->c_str()) != 0);
  if (const std::string *v = value("shadow"))
    object->SetShadowFlag(std::atoi(v->c_str()) != 0);
  if (const std::string *v = value("collision"))
    object->SetCollisionFlag(std::atoi(v->c_str()) != 0);
  if (const std::string *v = value("param"))
    object->SetParameter(*v);
  if (const std::string *v = value("flametype"))
    object->SetFlameType(std::atoi(v->c_str()));

  // texturefile1 up to its first dot plus _fire.tga, so rock.tga gives rock_fire.tga, and an empty
  // slot 0 gives _fire.tga.
  const std::string fire = textures[0].substr(0, textures[0].find('.')) + "_fire.tga";
  if (materials && FileExists("Data\\Textures\\" + fire))
    object->SetFireMaterial(materials->GetMaterial(20, "holey.fx", {fire}));

  if (const std::string *v = value("script"))
    if (CPScriptManager *scripts = CPScriptManager::Instance())
      if (CPLuaScript *script = scripts->FindScript(*v))
        object->AttachScript(script);

  // Null when the visual is not a plain render object.
  auto *mesh = dynamic_cast<CPRenderObject *>(visual);
  if (const std::string *v = value("vertexeffect")) {
    // Each item is a kind, then after the first blank a comma-separated parameter list.
    for (const std::string &item : Split(*v, ";")) {
      const std::size_t blank = item.find(' ');
      const std::string effectKind = item.substr(0, blank);
      const std::vector<std::string> parameters =
          blank == std::string::npos ? std::vector<std::string>{} : Split(item.substr(blank + 1), ",");
      CPVertexEffect *vertexEffect = CreateVertexEffect(effectKind, parameters);
      if (!vertexEffect) {
        GetLog().Print(0, "%s: [%s] vertex effect \"%s\" is not known\n", load.name.c_str(), object->GetName().c_str(),
                       item.c_str());
        continue;
      }
      if (mesh)
        mesh->AddVertexEffect(vertexEffect);
      else if (auto *animated = dynamic_cast<CPAnimatedObject *>(visual))
        animated->AddVertexEffect(vertexEffect);
      else if (auto *sprite = dynamic_cast<CPSprite *>(visual))
        sprite->AddVertexEffect(vertexEffect);
      else
        delete vertexEffect;
      // Meshes with vertex effects have their pass flag cleared and are never made static.
      if (kind == CPGameObject::kMesh || kind == CPGameObject::kAnimatedMesh)
        object->SetPassFlag(false);
    }
  } else if (kind == CPGameObject::kMesh && mesh && !mesh->IsStatic()) {
    // Meshes without vertex effects go to static storage under mesh file name plus object name, so
    // nodes of the same name in one mesh file share an entry.
    mesh->MakeStatic(currentMesh_ + object->GetName());
  }

  // Each item is a name and a keyframe file giving one track per part name. The first object of
  // that name in the subtree takes the track itself, and later ones get copies made by CopyFor.
  if (const std::string *v = value("animation")) {
    std::vector<CPGameObject *> objects;
    object->CollectObjects(objects);
    for (const std::string &item : Split(*v, ";")) {
      std::vector<std::string> f = Split(item, ",");
      if (f.size() < 2)
        continue;
      auto tracks = ReadKeyframeFile(f[1]);
      for (auto &[part, track] : tracks) {
        CPPartAnimation *first = nullptr;
        for (CPGameObject *target : objects) {
          if (target->GetName() != part)
            continue;
          auto *animation = first ? static_cast<CPPartAnimation *>(first->CopyFor(target)) : track.release();
          animation->SetTarget(target);
          target->AddAnimation(f[0], animation);
          if (!first)
            first = animation;
        }
      }
    }
  }
}

// Fields are name, x, y, z, size and an optional parent, with facing values in 6 to 9. Facing is
// used only outside anim headers and only when field 9 is non-empty.
void CPResourceManager::AddSprites(Load &load, CPGameObject *root, int header) {
  for (const auto &f : load.description.sprites) {
    if (f.size() < 5) {
      GetLog().Print(0, "%s: a sprite needs a name, a position and a size\n", load.name.c_str());
      continue;
    }
    const float size = Number(f, 4);
    auto *object = new CPGameObject(f[0]);
    object->SetKind(CPGameObject::kSprite);
    auto *sprite = new CPSprite(size);
    sprite->SetOwner(object);
    object->SetVisual(sprite);
    object->ClearShadowFlag();
    if (header != kAnimHeader && f.size() >= 10 && !f[9].empty())
      sprite->SetFacing(Number(f, 6), Number(f, 7), Number(f, 8), Number(f, 9));
    // Only sprites of empty descriptions keep their pass flag.
    if (header != kEmptyHeader)
      object->SetPassFlag(false);
    // Mesh descriptions leave the sprite's box unset here; the others get a cube with half extent
    // equal to size.
    if (header != kMeshHeader)
      object->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(size)));
    object->SetPosition(Number(f, 1), Number(f, 2), Number(f, 3));
    ApplySection(load, object);
    const std::string parent = f.size() > 5 ? f[5] : "";
    CPGameObject *at = root;
    // Under an anim header a named parent that is not found drops the sprite; otherwise a missing
    // parent falls back to the root.
    if (!parent.empty()) {
      if (header == kAnimHeader)
        at = parent == root->GetName() ? root : root->FindChild(parent);
      else if (CPGameObject *found = root->FindChild(parent))
        at = found;
    }
    if (!at) {
      GetLog().Print(0, "%s: sprite \"%s\" names the parent \"%s\", which is not there\n", load.name.c_str(),
                     f[0].c_str(), parent.c_str());
      delete object;
      continue;
    }
    at->AddChild(object);
  }
}

namespace {

// The root by its own name, else the descendant of that name.
CPGameObject *Parent(CPGameObject *root, const std::string &name) {
  return name == root->GetName() ? root : root->FindChild(name);
}

} // namespace

// Fields are name, parent, position 3 to 5, colour 6 to 8, linear attenuation 9 and range 10;
// field 2 is not read.
void CPResourceManager::AddLights(Load &load, CPGameObject *root) {
  for (const auto &f : load.description.lights) {
    if (f.size() < 11) {
      GetLog().Print(0, "%s: a light needs 11 fields\n", load.name.c_str());
      continue;
    }
    CPGameObject *parent = Parent(root, f[1]);
    if (!parent) {
      GetLog().Print(0, "%s: light \"%s\" names the parent \"%s\", which is not there\n", load.name.c_str(),
                     f[0].c_str(), f[1].c_str());
      continue;
    }
    auto *object = new CPGameObject(f[0]);
    object->SetKind(CPGameObject::kLight);
    auto *light = new CPLight();
    light->SetOwner(object);
    object->SetVisual(light);
    object->ClearShadowFlag();
    PGfxLight &record = light->Record();
    record.type = PGfxLightPoint;
    const PGfxColorValue colour{Number(f, 6), Number(f, 7), Number(f, 8), 1.0f};
    record.diffuse = record.specular = record.ambient = colour;
    record.range = Number(f, 10);
    record.attenuation0 = 0;
    record.attenuation1 = Number(f, 9);
    record.attenuation2 = 0;
    // The bounding cube's half extent equals the light's range.
    object->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(record.range)));
    object->SetPosition(Number(f, 3), Number(f, 4), Number(f, 5));
    parent->AddChild(object);
  }
}

void CPResourceManager::AddParticleSystems(Load &load, CPGameObject *root) {
  for (const auto &f : load.description.particleSystems) {
    if (f.size() < 6) {
      GetLog().Print(0, "%s: a particle system needs at least 6 fields\n", load.name.c_str());
      continue;
    }
    // Snow systems are left out entirely while g_weather is 0.
    if (g_weather == 0 && (f[0] == "snow" || f[0] == "snow2" || f[0] == "snow3"))
      continue;
    CPGameObject *parent = Parent(root, f[1]);
    if (!parent) {
      GetLog().Print(0, "%s: particle system \"%s\" names the parent \"%s\", which is not there\n",
                     load.name.c_str(), f[0].c_str(), f[1].c_str());
      continue;
    }
    auto *object = new CPGameObject(f[0]);
    object->SetKind(CPGameObject::kParticles);
    // Every field from 6 on is passed to the system, and field 5 sets its interval.
    auto *system = new CPParticleSystem(object, std::vector<std::string>(f.begin() + 6, f.end()));
    system->SetInterval(Number(f, 5));
    object->SetVisual(system);
    object->ClearShadowFlag();
    object->SetBoundingBox(CPBoundingBox(CPVector3(0.0f), CPVector3(0.5f)));
    object->SetPosition(Number(f, 2), Number(f, 3), Number(f, 4));
    parent->AddChild(object);
  }
}

// Slot 0 is the root itself with value 0. Each entry then adds a description loaded at depth + 1,
// or a null object for "null" or an empty entry, paired with field 1 (0 if missing).
void CPResourceManager::AddLevelsOfDetail(Load &load, CPGameObject *root) {
  root->LodList().push_back({root, 0});
  for (const auto &f : load.description.lods) {
    CPGameObject *object = nullptr;
    if (!f.empty() && f[0] != "null")
      object = LoadAt(f[0], load.kind, load.depth + 1, false);
    root->LodList().push_back({object, f.size() > 1 ? std::atoi(f[1].c_str()) : 0});
  }
}
