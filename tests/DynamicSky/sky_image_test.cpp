/*
 * Draws the sample sky through the renderer on an offscreen OpenGL device at 160 by 120 and checks
 * the image: colour means over bands of rows, a count of bright cloud pixels, a match with a
 * stored reference, and the fog colour when no skyscape is found. SetUp moves the fixture's
 * renderer off the null device so materials and the sky load on the GL device, then sets the
 * render list, colours, sky factory and a camera in slot 1. TearDown undoes these in reverse
 * before the GL device is destroyed with the fixture.
 */
#include "SkyFixture.h"

#include "gfx/FrameCompare.h"

#include "Render/CPBaseCamera.h"
#include "Render/CPRenderList.h"
#include "Render/CPRenderObject.h"
#include "world/CPGameObject.h"

namespace {

// The sample game's sky over a patch of ground, drawn by the renderer's frame
// on the offscreen gl device and compared with tests/data/sky.
class SkyImageTest : public SkyFixture {
protected:
  static constexpr std::uint32_t kWidth = 160, kHeight = 120;

  void SetUp() override {
    gl = OffscreenGlDevice(kWidth, kHeight);
    ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
    MoveRendererTo(*gl);
    list = std::make_unique<CPRenderList>(gl.get());
    render->SetRenderList(list.get());
    render->SetAmbientColor(0xFF7F7F7Fu);
    render->SetSecondaryColor(0.5f, 0.5f, 0.5f);
    render->ResetRenderStates();
    // LoadSky builds its sky through this factory, so it is set before any test calls LoadSky.
    render->SetSkyFactory(&CPSkyscape::Create);
    camera.SetEye(CPVector3(0, -10, 3));
    camera.SetTarget(CPVector3(0, 40, 22));
    render->SetCameraSlot(1, &camera);
  }

  void TearDown() override {
    // The camera and list are unhooked from the renderer before they are destroyed, and the
    // materials are freed while the GL device they were loaded on is still set.
    render->SetCameraSlot(1, nullptr);
    render->SetRenderList(nullptr);
    render->SetSkyFactory(nullptr);
    render->LoadSky(0);
    root.reset();
    list.reset();
    materials.reset();
    // The renderer lets go of the GL device here; gl itself is destroyed later with the fixture's
    // members.
    render->SetDevice(nullptr);
  }

  // Ground to see the sky's light and fog colour on.
  void Ground() {
    auto *object = new CPGameObject("ground");
    auto *visual = new CPRenderObject(object);
    std::vector<CPMeshVertex> v(4);
    const float corners[4][2] = {{-60, -20}, {60, -20}, {60, 30}, {-60, 30}};
    for (int i = 0; i < 4; ++i) {
      v[i] = CPMeshVertex{};
      v[i].x = corners[i][0];
      v[i].y = corners[i][1];
      v[i].nz = 1.0f;
      v[i].diffuse = 0xFFFFFFFFu;
      // Texture coordinates of a quarter of the position repeat road.png every 4 units over the
      // 120 by 50 ground.
      v[i].u0 = corners[i][0] / 4;
      v[i].v0 = corners[i][1] / 4;
    }
    visual->SetMesh(v, {0, 1, 2, 0, 2, 3});
    visual->SetMaterial(materials->GetMaterial(0, "simple.fx,shared", {"road.png"}));
    object->SetVisual(visual);
    object->SetKind(CPGameObject::kMesh);
    // root owns the object from here on and frees it in TearDown.
    root->AddChild(object);
    root->UpdateTransform();
  }

  PGfxImage Frame(float time) {
    // The list is filled from the tree again for each frame.
    list->AddTree(root.get());
    EXPECT_TRUE(render->RenderFrame(1, time));
    PGfxImage image;
    EXPECT_EQ(S_OK, gl->ReadBackBuffer(&image));
    return image;
  }

  static CPVector3 Mean(const PGfxImage &image, std::uint32_t y0, std::uint32_t y1) {
    CPVector3 sum(0.0f);
    for (std::uint32_t y = y0; y < y1; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x) {
        const std::uint8_t *p = image.Pixel(x, y);
        sum += CPVector3(p[0], p[1], p[2]);
      }
    // y1 must be greater than y0; the sum is divided by (y1 − y0) full-width rows.
    return sum / static_cast<float>((y1 - y0) * image.width);
  }

  std::unique_ptr<PGfxDevice> gl;
  std::unique_ptr<CPRenderList> list;
  std::unique_ptr<CPGameObject> root = std::make_unique<CPGameObject>("root");
  CPPerspectiveCamera camera{1.1f, 0.5f, 300.0f};
};

} // namespace

TEST_F(SkyImageTest, SampleSkyWithGradientAndClouds) {
  render->LoadSky(0);
  ASSERT_NE(render->GetSky(), nullptr);
  Ground();
  // A first frame at time 0 is drawn before the one checked at time 0.5.
  Frame(0.0f);
  const PGfxImage frame = Frame(0.5f);
  // Deep blue above, paler towards the horizon.
  const CPVector3 top = Mean(frame, 0, 6), horizon = Mean(frame, 60, 66);
  EXPECT_GT(top.b, top.r + 40.0f);
  EXPECT_GT(horizon.r, top.r + 30.0f);
  // Clouds: bright puffs somewhere in the sky.
  int white = 0;
  // Only the top 70 of the 120 rows are searched for cloud pixels.
  for (std::uint32_t y = 0; y < 70; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint8_t *p = frame.Pixel(x, y);
      white += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  EXPECT_GT(white, 100);
  EXPECT_TRUE(MatchesReference(frame, "sample_sky"));
}

TEST_F(SkyImageTest, WithoutASkyFileTheFrameKeepsTheFogColour) {
  render->SetFogColor(0xFF203040u);
  // No skyscape9.txt is among the sample files, as SkyLoading's missing-skyscape test also relies
  // on, so no sky is made.
  render->LoadSky(9);
  const PGfxImage frame = Frame(0.0f);
  // The fog colour is 0xAARRGGBB, so the pixel's red, green and blue are 0x20, 0x30 and 0x40.
  const std::uint8_t *p = frame.Pixel(kWidth / 2, 5);
  EXPECT_EQ(p[0], 0x20);
  EXPECT_EQ(p[1], 0x30);
  EXPECT_EQ(p[2], 0x40);
}
