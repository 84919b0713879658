// velbrook-frame: draws one frame of a described scene with the renderer on
// the offscreen gl device and writes it as a PNG, so a person can look at
// what the renderer makes without a display.
#include "CPSceneFile.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "Render/CPSprite.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/gfx/PGfxDevice.h"
#include "world/CPGameObject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const char *kUsage = "usage: velbrook-frame [--game FOLDER] SCENE OUTPUT.png\n"
                     "Draws one frame of the scene described in SCENE with the effects and textures of the\n"
                     "game folder (default: the current folder) and writes it to OUTPUT.png.\n";

// Clamps to 0…1 and rounds, so 0.25 becomes 64 and 0.5 becomes 128.
std::uint8_t Byte(float x) { return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A quad in the plane of the two axes, its corners a ± u ± v.
std::vector<CPMeshVertex> Quad(const CPVector3 &a, const CPVector3 &u, const CPVector3 &v, const CPVector3 &normal,
                               float repeatU, float repeatV) {
  std::vector<CPMeshVertex> out(4);
  // The corners go round in order (-,-), (+,-), (+,+), (-,+), which the index list {0,1,2,0,2,3}
  // splits into two triangles.
  const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const CPVector3 p = a + u * s[i][0] + v * s[i][1];
    out[i] = CPMeshVertex{};
    out[i].x = p.x, out[i].y = p.y, out[i].z = p.z;
    out[i].nx = normal.x, out[i].ny = normal.y, out[i].nz = normal.z;
    out[i].diffuse = 0xFFFFFFFFu;
    // u runs from 0 at -u to repeatU at +u, and v runs from repeatV at -v to 0 at +v, so v grows
    // down the image. Example: repeatU 2 gives u 0, 2, 2, 0.
    out[i].u0 = (s[i][0] + 1) / 2 * repeatU;
    out[i].v0 = (1 - s[i][1]) / 2 * repeatV;
  }
  return out;
}

// The object, its sprite or mesh visual, and the material come from the manager and from new, and
// the object is handed to root through AddChild.
CPGameObject *AddItem(CPGameObject &root, const CPSceneFile::Item &item, CPMaterialManager &materials) {
  CPMaterial *material = materials.GetMaterial(0, item.effect, {item.texture});
  auto *object = new CPGameObject(item.texture);
  if (item.kind == CPSceneFile::Item::kSprite) {
    auto *sprite = new CPSprite(item.width);
    sprite->SetOwner(object);
    sprite->SetColor(item.colour);
    sprite->SetMaterial(material);
    object->SetVisual(sprite);
    object->SetKind(CPGameObject::kSprite);
    object->SetPosition(item.at);
  } else {
    auto *mesh = new CPRenderObject(object);
    const float w = item.width / 2, h = item.height / 2;
    // A floor lies in the xy plane facing +z, and its texture repeats by the half sizes, so a
    // width of 4 gives u from 0 to 2. A wall's centre is raised by h, putting its foot at z 0 and
    // its top at the full height; it faces -y with the texture shown once.
    if (item.kind == CPSceneFile::Item::kFloor)
      mesh->SetMesh(Quad(CPVector3(0), CPVector3(w, 0, 0), CPVector3(0, h, 0), CPVector3(0, 0, 1), w, h),
                    {0, 1, 2, 0, 2, 3});
    else
      mesh->SetMesh(Quad(CPVector3(0, 0, h), CPVector3(w, 0, 0), CPVector3(0, 0, h), CPVector3(0, -1, 0), 1, 1),
                    {0, 1, 2, 0, 2, 3});
    mesh->SetMaterial(material);
    object->SetVisual(mesh);
    object->SetKind(CPGameObject::kMesh);
    object->SetPosition(item.at);
  }
  root.AddChild(object);
  return object;
}

int Fail(const std::string &why) {
  std::fprintf(stderr, "velbrook-frame: %s\n", why.c_str());
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string game = ".";
  // --game is recognised only as the first two arguments.
  if (args.size() >= 2 && args[0] == "--game") {
    game = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The output path is made absolute and the scene file is read before changing into the game
  // folder, so relative paths still refer to the folder the tool was started from.
  const std::filesystem::path output = std::filesystem::absolute(args[1]);
  std::ifstream in(args[0], std::ios::binary);
  if (!in)
    return Fail("cannot read " + args[0]);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  CPSceneFile scene;
  std::string why;
  if (!ParseSceneFile(text.data(), text.size(), scene, why))
    return Fail(args[0] + ": " + why);
  std::error_code ec;
  std::filesystem::current_path(game, ec);
  if (ec)
    return Fail("no game folder " + game);
  GetLog().SetEcho(stderr);

  // The screen size globals are set before the device is created.
  g_screenWidth = static_cast<int>(scene.width);
  g_screenHeight = static_cast<int>(scene.height);
  PGfxDeviceOptions options;
  options.backend = "gl";
  options.width = scene.width;
  options.height = scene.height;
  std::unique_ptr<PGfxDevice> device = PGfxCreateDevice(options);
  if (!device)
    return Fail("no offscreen OpenGL 3.3 device");

  // The inner scope ends the renderer, list and camera while device, declared outside it, still
  // lives.
  int status = 0;
  {
    PRender render;
    render.SetDevice(device.get());
    CPMaterialManager materials;
    CPRenderList list(device.get());
    render.SetRenderList(&list);
    // Degrees are turned into radians: 0.017453292 is π/180, so 60 becomes about 1.047. The near
    // plane is 0.1 and the far plane 1000.
    CPPerspectiveCamera camera(scene.fov * 0.017453292f, 0.1f, 1000.0f);
    camera.SetEye(scene.eye);
    camera.SetTarget(scene.target);
    CPPerspectiveCamera::SetCurrent(&camera);
    render.SetCameraSlot(1, &camera);
    {
      CPGameObject root("scene");
      if (scene.loading >= 0) {
        render.DrawLoadingScreen(scene.loading);
      } else {
        const CPVector3 &a = scene.ambient;
        // The ambient colour is packed as 0xFFRRGGBB, so (0.25, 0.25, 0.25) gives 0xFF404040.
        render.SetAmbientColor(0xFF000000u | (Byte(a.x) << 16) | (Byte(a.y) << 8) | Byte(a.z));
        render.SetSecondaryColor(a.x, a.y, a.z);
        render.SetFogColor(scene.fogColour);
        render.ResetRenderStates();
        if (scene.fog) {
          device->SetRenderState(PGfxRenderState::FogEnable, true);
          device->SetRenderStateFloat(PGfxRenderState::FogStart, scene.fogStart);
          device->SetRenderStateFloat(PGfxRenderState::FogEnd, scene.fogEnd);
        }
        for (const CPSceneFile::Sun &s : scene.suns) {
          PGfxLight light;
          light.type = PGfxLightDirectional;
          light.direction = {s.direction.x, s.direction.y, s.direction.z};
          light.diffuse = {s.colour.x, s.colour.y, s.colour.z, 1.0f};
          render.AddLight(light);
        }
        for (const CPSceneFile::Item &item : scene.items)
          AddItem(root, item, materials);
        root.SetPosition(0, 0, 0);
        root.UpdateTransform();
        list.AddTree(&root);
        render.RenderFrame(1, 0.0f);
      }
      PGfxImage image;
      // The back buffer is read back after either branch, so a loading screen is written the same
      // way.
      if (FAILED(device->ReadBackBuffer(&image)) || !PGfxWritePng(output.string(), image))
        status = Fail("cannot write " + output.string());
      else
        std::printf("%s: %ux%u\n", output.string().c_str(), image.width, image.height);
    }
    // The current camera, slot 1 and the render list are cleared before the camera and list go out
    // of scope.
    CPPerspectiveCamera::SetCurrent(nullptr);
    render.SetCameraSlot(1, nullptr);
    render.SetRenderList(nullptr);
  }
  return status;
}
