/*
 * Gtest cases that draw small scenes through the renderer on an offscreen OpenGL device and
 * compare the read-back frames with stored reference pictures. SetUp moves the renderer onto the
 * GL device with its own render list, scene colours and a camera in slot 1, and Frame lists the
 * scene tree, renders slot 1 and reads the back buffer. Helpers build a flat floor and measure how
 * dark a frame is or how far two pixels differ, and TearDown releases the scene, list and
 * materials before detaching the device.
 */
#include "SceneFixture.h"

#include "gfx/FrameCompare.h"

#include "Render/CPBaseCamera.h"

namespace {

// Frames of tiny scenes drawn by the renderer on the offscreen gl device and
// compared with the pictures in tests/data/render.
class RenderGlTest : public SceneFixture {
protected:
  static constexpr std::uint32_t kWidth = 128, kHeight = 96;

  void SetUp() override {
    // Without offscreen OpenGL 3.3 the test stops here.
    gl = OffscreenGlDevice(kWidth, kHeight);
    ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
    MoveRendererTo(*gl);
    glList = std::make_unique<CPRenderList>(gl.get());
    // The renderer lists into glList, made on the GL device, instead of the SceneFixture list.
    render->SetRenderList(glList.get());
    render->SetFogColor(0xFF203040u);
    render->SetAmbientColor(0xFF404040u);
    render->SetSecondaryColor(0.25f, 0.25f, 0.25f);
    // ResetRenderStates runs after the colours are set, so the device picks them up.
    render->ResetRenderStates();
    camera.SetEye(CPVector3(0, -6, 3));
    camera.SetTarget(CPVector3(0, 0, 0));
    render->SetCameraSlot(1, &camera);
  }

  void TearDown() override {
    // SetUp undone in reverse: the camera slot and list go before the scene, and the device is
    // detached last.
    render->SetCameraSlot(1, nullptr);
    render->SetRenderList(nullptr);
    root.reset();
    glList.reset();
    materials.reset();
    render->SetDevice(nullptr);
  }

  // Applying lights empties the light list, so each frame needs its own Sun.
  void Sun(float r, float g, float b) {
    PGfxLight sun;
    sun.type = PGfxLightDirectional;
    sun.diffuse = {r, g, b, 1};
    sun.direction = {0.3f, 0.5f, -1.0f};
    render->AddLight(sun);
  }

  PGfxImage Frame() {
    // A rendered frame empties the list, so the tree is listed again for every frame.
    glList->AddTree(root.get());
    EXPECT_TRUE(render->RenderFrame(1, 0.0f));
    PGfxImage image;
    EXPECT_EQ(S_OK, gl->ReadBackBuffer(&image));
    return image;
  }

  // The quad of the scene fixture lying flat, 2 units wide per unit scale.
  CPGameObject *Floor(CPMaterial *material, float scale) {
    std::vector<CPMeshVertex> v = Quad();
    for (CPMeshVertex &p : v) {
      // Scaling the texture coordinates with the size repeats the texture instead of stretching
      // it.
      p.x *= scale;
      p.y *= scale;
      // Normal straight up.
      p.nz = 1.0f;
      p.u0 *= scale;
      p.v0 *= scale;
    }
    return Mesh(root.get(), "floor", material, CPVector3(0), v);
  }

  std::unique_ptr<PGfxDevice> gl;
  std::unique_ptr<CPRenderList> glList;
  CPPerspectiveCamera camera{1.0f, 0.5f, 100.0f};
};

// Fraction of pixels whose red, green and blue are all below 8.
double BlackShare(const PGfxImage &image) {
  std::size_t black = 0;
  // Four bytes per pixel; alpha at i + 3 is not checked.
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    black += image.rgba[i] < 8 && image.rgba[i + 1] < 8 && image.rgba[i + 2] < 8;
  return static_cast<double>(black) / (image.width * image.height);
}

} // namespace

TEST_F(RenderGlTest, TexturedLitMesh) {
  CPMaterial *ground = materials->GetMaterial(0, "simple.fx,shared", {"error.tga"});
  CPMaterial *wall = materials->GetMaterial(0, "simple.fx,shared", {"back2.jpg"});
  Floor(ground, 2.0f);
  std::vector<CPMeshVertex> v = Quad();
  for (CPMeshVertex &p : v) {
    // The quad stands up: its old y becomes height above the floor, it sits at y = 0.5 and faces
    // -y, towards the camera.
    p.z = p.y + 1.0f;
    p.y = 0.5f;
    p.nz = 0.0f;
    p.ny = -1.0f;
  }
  Mesh(root.get(), "wall", wall, CPVector3(0.5f, 0, 0), v);
  Sun(0.8f, 0.75f, 0.7f);
  const PGfxImage frame = Frame();
  // Under 5 percent black pixels shows the lighting and textures reached the frame.
  EXPECT_LT(BlackShare(frame), 0.05);
  EXPECT_TRUE(MatchesReference(frame, "textured_lit_mesh"));
}

TEST_F(RenderGlTest, AlphaBlendedSprites) {
  CPMaterial *ground = materials->GetMaterial(0, "simple.fx,shared", {"back2.jpg"});
  CPMaterial *glow = materials->GetMaterial(0, "sprite.fx", {"glow.tga"});
  Floor(ground, 3.0f);
  Sprite(root.get(), "red", glow, CPVector3(-0.6f, 0, 0.8f), 0.9f, 0xFFFF4020u);
  Sprite(root.get(), "blue", glow, CPVector3(0.5f, -0.3f, 1.0f), 0.9f, 0xC02060FFu);
  Sun(1, 1, 1);
  // The current camera is set only around this frame and cleared after.
  CPPerspectiveCamera::SetCurrent(&camera);
  const PGfxImage frame = Frame();
  CPPerspectiveCamera::SetCurrent(nullptr);
  EXPECT_TRUE(MatchesReference(frame, "alpha_blended_sprites"));
}

TEST_F(RenderGlTest, LinearFogHidesTheDistance) {
  CPMaterial *ground = materials->GetMaterial(0, "simple.fx,shared", {"error.tga"});
  std::vector<CPMeshVertex> v = Quad();
  for (CPMeshVertex &p : v) {
    p.x *= 4.0f;
    // The road runs along +y away from the camera, stretched 20 times and pushed out by 18.
    p.y = p.y * 20.0f + 18.0f;
    p.nz = 1.0f;
    p.u0 *= 4.0f;
    p.v0 *= 20.0f;
  }
  Mesh(root.get(), "road", ground, CPVector3(0), v);
  camera.SetEye(CPVector3(0, -3, 1.5f));
  camera.SetTarget(CPVector3(0, 10, 0));
  // Fog is turned on through the device directly, after ResetRenderStates left it off.
  gl->SetRenderState(PGfxRenderState::FogEnable, true);
  gl->SetRenderStateFloat(PGfxRenderState::FogStart, 4.0f);
  gl->SetRenderStateFloat(PGfxRenderState::FogEnd, 25.0f);
  Sun(1, 1, 1);
  const PGfxImage frame = Frame();
  EXPECT_TRUE(MatchesReference(frame, "linear_fog"));
  // Far away the road is the fog colour.
  const std::uint8_t *far = frame.Pixel(kWidth / 2, 30);
  // 0x20, 0x30 and 0x40 are the red, green and blue of the fog colour 0xFF203040 set in SetUp.
  EXPECT_NEAR(far[0], 0x20, 6);
  EXPECT_NEAR(far[1], 0x30, 6);
  EXPECT_NEAR(far[2], 0x40, 6);
}

TEST_F(RenderGlTest, LoadingScreen) {
  // The bar is laid out for a 1024 x 768 screen.
  gl.reset();
  render->SetDevice(nullptr);
  materials.reset();
  gl = OffscreenGlDevice(1024, 768);
  ASSERT_TRUE(gl);
  render->SetDevice(gl.get());
  g_screenWidth = 1024;
  g_screenHeight = 768;
  // 60 percent loaded.
  render->DrawLoadingScreen(60);
  PGfxImage full;
  ASSERT_EQ(S_OK, gl->ReadBackBuffer(&full));
  // The bar: its texture repeats, so every pixel of a row below 614 is lit.
  EXPECT_GT(full.Pixel(600, 763)[0], 100);
  // 60 percent of 1024 is 614.4, so x = 600 lies on the bar and x = 620 past it.
  EXPECT_LT(full.Pixel(620, 763)[0] + full.Pixel(620, 763)[1], 200);
  // Compared at a quarter of the size, to keep the reference small.
  PGfxImage small;
  small.width = 256;
  small.height = 192;
  small.rgba.resize(256 * 192 * 4);
  // Each small pixel is the mean of a 4 x 4 block: 1024 / 4 = 256 columns, 768 / 4 = 192 rows, and
  // 16 values summed then divided by 16.
  for (std::uint32_t y = 0; y < 192; ++y)
    for (std::uint32_t x = 0; x < 256; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx)
            sum += full.Pixel(x * 4 + dx, y * 4 + dy)[c];
        small.rgba[(y * 256 + x) * 4 + c] = static_cast<std::uint8_t>(sum / 16);
      }
  EXPECT_TRUE(MatchesReference(small, "loading_screen"));
}

namespace {

// Largest difference of any channel at a pixel.
int Difference(const PGfxImage &a, const PGfxImage &b, std::uint32_t x, std::uint32_t y) {
  int most = 0;
  // Red, green and blue only; alpha is ignored.
  for (int c = 0; c < 3; ++c)
    most = std::max(most, std::abs(int(a.Pixel(x, y)[c]) - int(b.Pixel(x, y)[c])));
  return most;
}

} // namespace

TEST_F(RenderGlTest, MotionBlurKeepsATrailAndRadialBlurSmears) {
  Floor(materials->GetMaterial(0, "simple.fx,shared", {"error.tga"}), 2.0f);
  std::vector<CPMeshVertex> v = Quad();
  for (CPMeshVertex &p : v) {
    p.x *= 0.4f;
    p.z = p.y + 1.0f;
    p.y = 0.5f;
    p.nz = 0.0f;
    p.ny = -1.0f;
  }
  CPGameObject *post = Mesh(root.get(), "post", materials->GetMaterial(0, "simple.fx,shared", {"load.tga"}),
                            CPVector3(-1.2f, 0, 0), v);
  auto frame = [&] {
    // Sun again before every frame.
    Sun(1, 1, 1);
    return Frame();
  };
  const PGfxImage left = frame();
  // Pixel positions of a point on the post before the move, at x = -1.2, and after it, at x = 1.2.
  const CPVector3 a = render->WorldToScreen(CPVector3(-1.2f, 0.5f, 1.0f));
  const CPVector3 b = render->WorldToScreen(CPVector3(1.2f, 0.5f, 1.0f));
  const auto ax = static_cast<std::uint32_t>(a.x), ay = static_cast<std::uint32_t>(a.y);
  const auto bx = static_cast<std::uint32_t>(b.x), by = static_cast<std::uint32_t>(b.y);

  render->SetMotionBlur(0.5f);
  // A frame with blur on before the move, so the next blurred frame blends over a picture of the
  // post on the left.
  frame();
  post->SetPosition(1.2f, 0, 0);
  // Place rebuilds the moved post's world transform before the blurred frame.
  Place();
  const PGfxImage blurred = frame();
  render->SetMotionBlur(0.0f);
  const PGfxImage right = frame();
  ASSERT_GT(Difference(left, right, ax, ay), 60) << "the post must stand out from the floor";
  // Half of the new picture over the old one: the post shows faintly where
  // it was and is half there where it is.
  for (auto [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
    EXPECT_GT(Difference(blurred, right, x, y), 20) << x << "," << y;
    EXPECT_GT(Difference(blurred, left, x, y), 20) << x << "," << y;
  }
  EXPECT_TRUE(MatchesReference(blurred, "motion_blur"));

  // An 8 x 6 grid of cells for the radial blur.
  render->SetBlurGrid(8, 6);
  render->SetRadialBlur(0.03f);
  const PGfxImage smeared = frame();
  render->SetRadialBlur(0.0f);
  std::size_t changed = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x)
      changed += Difference(smeared, right, x, y) > 24;
  // At least one pixel in twenty, 128 x 96 / 20 = 614, must differ by more than 24.
  EXPECT_GT(changed, std::size_t{kWidth * kHeight / 20});
  EXPECT_LT(BlackShare(smeared), 0.05);
  EXPECT_TRUE(MatchesReference(smeared, "radial_blur"));
  // With both off the frame is the sharp one again.
  EXPECT_EQ(frame().rgba, right.rgba);
}
