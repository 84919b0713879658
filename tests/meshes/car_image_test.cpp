/*
 * Renders the sample car in one offscreen OpenGL frame and compares it with a stored reference
 * image. The game's meshes are copied into the fixture folder, and the renderer gets a camera,
 * sun, fog and ambient colour. The car is loaded through its description file.
 */
#include "RenderFixture.h"

#include "gfx/FrameCompare.h"

#include "Render/CPAnimation.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPRenderList.h"
#include "Render/CPResourceManager.h"
#include "world/CPGameObject.h"

// The sample car, imported by vbmesh from its glTF source, loaded through
// its description and drawn offscreen.
TEST_F(RenderFixture, TheImportedCarRendersAsItsReference) {
  constexpr std::uint32_t kWidth = 160, kHeight = 120;
  std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Meshes", dir.Path() / "Data/Meshes");
  std::unique_ptr<PGfxDevice> gl = OffscreenGlDevice(kWidth, kHeight);
  // Without an OpenGL 3.3 context the test fails here.
  ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
  MoveRendererTo(*gl);
  CPRenderList list(gl.get());
  render->SetRenderList(&list);
  render->SetFogColor(0xFF506070u);
  render->SetAmbientColor(0xFF505050u);
  render->ResetRenderStates();
  CPPerspectiveCamera camera{0.9f, 0.5f, 100.0f};
  camera.SetEye(CPVector3(3.5f, -4.5f, 2.8f));
  camera.SetTarget(CPVector3(0, 0, 0.7f));
  render->SetCameraSlot(1, &camera);
  PGfxLight sun;
  sun.type = PGfxLightDirectional;
  sun.diffuse = {1, 1, 1, 1};
  sun.direction = {0.4f, 0.6f, -1.0f};
  render->AddLight(sun);

  CPResourceManager resources;
  std::unique_ptr<CPGameObject> car(resources.LoadObject("car.rdf", 20));
  ASSERT_NE(nullptr, car);
  ASSERT_NE(nullptr, car->FindChild("w3"));
  car->UpdateTransform();
  list.AddTree(car.get());
  EXPECT_TRUE(render->RenderFrame(1, 0.0f));
  PGfxImage frame;
  ASSERT_EQ(S_OK, gl->ReadBackBuffer(&frame));
  EXPECT_TRUE(MatchesReference(frame, "imported_car"));

  // The camera and render list are locals, so the renderer's pointers to them are cleared, and the
  // car and materials released, before the device is detached.
  render->SetCameraSlot(1, nullptr);
  render->SetRenderList(nullptr);
  car.reset();
  materials.reset();
  render->SetDevice(nullptr);
}
