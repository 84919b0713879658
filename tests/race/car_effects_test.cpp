/*
 * Renders cars with their effects into an offscreen OpenGL frame of 128 by 96 pixels, then checks
 * live particle counts, pixel brightness and reference images. SetUp copies the game's Effects and
 * Textures folders into a temporary Data folder, creates the device, renderer, materials and
 * render list, loads the particle types and puts the camera in slot 1. TearDown detaches the
 * camera and the list from the renderer, stops the particles and clears the cars before destroying
 * the list, materials, renderer and device in that order. The tests drive time with Run or
 * world->Advance, and then call Frame to draw and read back the image.
 */
#include "RaceFixture.h"

#include "gfx/FrameCompare.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPParticleEffectsManager.h"
#include "Render/CPRenderList.h"
#include "Render/CPSprite.h"
#include "Render/PRender.h"
#include "core/CPKernel.h"
#include "core/TempDir.h"
#include "race/CPLevel.h"
#include "race/CPRacer.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Cars with their nitro flames, sparks and wreck smoke, drawn offscreen with
// the sample game's particle effects.
class CarEffects : public RaceFixture {
protected:
  static constexpr std::uint32_t kWidth = 128, kHeight = 96;

  void SetUp() override {
    RaceFixture::SetUp();
    // A fixed std::rand seed, so any effect drawing on it spawns the same particles on every run
    // and the reference images can match.
    std::srand(7);
    std::filesystem::create_directories(dir.Path() / "Data");
    for (const char *folder : {"Data/Effects", "Data/Textures"})
      std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / folder, dir.Path() / folder,
                            std::filesystem::copy_options::recursive);
    // ASSERT stops SetUp when no OpenGL 3.3 offscreen device can be made.
    gl = OffscreenGlDevice(kWidth, kHeight);
    ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
    // The global screen size is set to match the offscreen frame.
    g_screenWidth = kWidth;
    g_screenHeight = kHeight;
    render = std::make_unique<PRender>();
    render->SetDevice(gl.get());
    materials = std::make_unique<CPMaterialManager>();
    list = std::make_unique<CPRenderList>(gl.get());
    render->SetRenderList(list.get());
    render->SetFogColor(0xFF203040u);
    render->ResetRenderStates();
    ASSERT_TRUE(particles.LoadTypes());
    // The camera sits at +y and above, looking toward a point just over the origin, so cars placed
    // at the origin are in view.
    camera.SetEye(CPVector3(0, 9, 4));
    camera.SetTarget(CPVector3(0, 0, 0.5f));
    render->SetCameraSlot(1, &camera);
    CPPerspectiveCamera::SetCurrent(&camera);
  }

  void TearDown() override {
    CPPerspectiveCamera::SetCurrent(nullptr);
    render->SetCameraSlot(1, nullptr);
    render->SetRenderList(nullptr);
    particles.StopAll();
    cars.clear();
    list.reset();
    materials.reset();
    render.reset();
    gl.reset();
    CPSettings::RestoreDefaults();
    RaceFixture::TearDown();
  }

  // Two flame sprites under a "glass" node at the back of the car.
  std::vector<CPSprite *> Flames(CPCar *car) {
    // The flames sit at x ±0.5 and y 2.2 inside "glass", which is a child of the car's model.
    auto *glass = new CPGameObject("glass");
    car->GetModel()->AddChild(glass);
    std::vector<CPSprite *> flames;
    for (float x : {-0.5f, 0.5f}) {
      auto *flame = new CPGameObject("flame");
      auto *sprite = new CPSprite(0.6f);
      sprite->SetOwner(flame);
      sprite->SetMaterial(materials->GetMaterial(0, "sprite.fx", {"glow.tga"}));
      sprite->SetColor(0xFFFFA040u);
      flame->SetVisual(sprite);
      flame->SetKind(CPGameObject::kSprite);
      flame->SetPosition(x, 2.2f, 0.0f);
      glass->AddChild(flame);
      flames.push_back(sprite);
    }
    // Updates the model's transform after the children are added, so their world positions are
    // current.
    car->GetModel()->UpdateTransform();
    return flames;
  }

  PGfxImage Frame(CPGameObject *tree) {
    // A null tree adds nothing to the list, and the frame is drawn from whatever the renderer
    // already holds.
    if (tree)
      list->AddTree(tree);
    EXPECT_TRUE(render->RenderFrame(1, 0.0f));
    PGfxImage image;
    EXPECT_EQ(S_OK, gl->ReadBackBuffer(&image));
    return image;
  }

  // Returns 0 when the effect is not loaded as well as when it has no particles.
  std::uint32_t Live(const char *effect) {
    CPParticleEffect *e = particles.FindEffect(effect);
    return e ? e->GetParticleCount() : 0;
  }

  TempDir dir;
  CPKernel kernel;
  CPParticleEffectsManager particles;
  std::unique_ptr<PGfxDevice> gl;
  std::unique_ptr<PRender> render;
  std::unique_ptr<CPMaterialManager> materials;
  std::unique_ptr<CPRenderList> list;
  CPPerspectiveCamera camera{1.0f, 0.5f, 100.0f};
};

int Brightness(const PGfxImage &image, const CPVector3 &screen) {
  // Sums the R, G and B bytes at one pixel, giving a value from 0 to 765; screen coordinates are
  // truncated to whole pixels.
  const std::uint8_t *p = image.Pixel(static_cast<std::uint32_t>(screen.x), static_cast<std::uint32_t>(screen.y));
  return p[0] + p[1] + p[2];
}

} // namespace

TEST_F(CarEffects, NitroFlamesShowOnlyWhileNitroBurns) {
  CPCar *car = AddCar(CPVector3(0, 0, 1));
  Flames(car);
  Run(0.5f);
  CPGameObject *model = car->GetModel();
  // The world position of the +x flame, projected to a pixel after the cold frame, where it is
  // compared across the three frames.
  const CPVector3 flame = cpm::TransformCoord(CPVector3(0.5f, 2.2f, 0.0f), model->GetWorldTransform());

  const PGfxImage cold = Frame(model);
  const CPVector3 at = render->WorldToScreen(flame);
  car->Nitro(1.0f);
  ASSERT_GT(car->GetBurn(), 0.0f);
  world->Advance(0.01);
  const PGfxImage burning = Frame(model);
  // Burning must be more than 150 brighter at that pixel; once the nitro is off, the pixel must
  // come back to within 6 of the cold frame.
  EXPECT_GT(Brightness(burning, at), Brightness(cold, at) + 150) << "at " << at.x << "," << at.y;
  EXPECT_TRUE(MatchesReference(burning, "nitro_flames", 24, 40));
  car->Nitro(0.0f);
  world->Advance(0.01);
  const PGfxImage out = Frame(model);
  EXPECT_LE(std::abs(Brightness(out, at) - Brightness(cold, at)), 6);
}

TEST_F(CarEffects, ScrapesStrikeSparksAndHardHitsSlam) {
  // Upside down and sliding: the body itself scrapes along the ground.
  CPCar *car = AddCar(CPVector3(0, 0, 1.2f));
  CPGameObject *model = car->GetModel();
  // Turned over about y at 1.2 height, and thrown at 8 along x and 12 downward, so the body hits
  // the ground sliding.
  model->SetRotation(cpm::QuaternionRotationAxis(CPVector3(0, 1, 0), 3.1415927f));
  model->UpdateTransform();
  car->GetBody()->SetVelocity(CPVector3(8, 0, -12));
  Run(0.3f);
  EXPECT_GT(Live("slam"), 0u) << "a drop of 12 m/s slams";
  EXPECT_GT(Live("iskra"), 0u) << "sliding at 8 m/s strikes sparks";
  const PGfxImage frame = Frame(nullptr);
  int bright = 0;
  // Steps 4 bytes per RGBA pixel and counts pixels whose red is over 150 and green over 100.
  for (std::size_t i = 0; i < frame.rgba.size(); i += 4)
    bright += frame.rgba[i] > 150 && frame.rgba[i + 1] > 100;
  EXPECT_GT(bright, 3) << "the sparks are drawn";
  EXPECT_TRUE(MatchesReference(frame, "sparks", 24, 40));
}

TEST_F(CarEffects, ACarStandingStillStrikesNothing) {
  AddCar(CPVector3(0, 0, 1));
  Run(1.0f);
  EXPECT_EQ(Live("iskra"), 0u);
  EXPECT_EQ(Live("slam"), 0u);
}

TEST_F(CarEffects, WrecksSmokeEveryHalfSecondButTrafficDoesNot) {
  struct Case {
    int type;
    bool destroyed, locked;
    std::uint32_t puffs;
  };
  // perPuff is 0 when smoke3car is not loaded, so the next assertion fails with its message
  // instead of passing on zero counts.
  const std::uint32_t perPuff = particles.FindEffect("smoke3car") ? 3u : 0u;
  ASSERT_EQ(perPuff, 3u) << "smoke3car.par spawns three particles a puff";
  // Only a moonward racer that is destroyed (damage 100) and locked smokes: four steps of 0.25 s
  // give 2 puffs, 6 particles; every other case must give none.
  for (const Case c : {Case{CPRacer::kMoonward, true, true, 2}, Case{CPRacer::kMoonward, true, false, 0},
                       Case{CPRacer::kMoonward, false, true, 0}, Case{CPRacer::kTraffic, true, true, 0}}) {
    // Stops the previous case's particles so the counts do not add up across cases.
    particles.StopAll();
    CPLevel level;
    auto *racer = new CPRacer;
    racer->type = c.type;
    racer->damage = c.destroyed ? 100.0f : 50.0f;
    racer->locked = c.locked;
    racer->SetPosition(0, 0, 1);
    racer->UpdateTransform();
    level.AddRacer(racer);
    for (int i = 0; i < 4; ++i)
      world->Advance(0.25);
    EXPECT_EQ(Live("smoke3car"), c.puffs * perPuff) << c.type << c.destroyed << c.locked;
  }
  // What a wreck looks like.
  CPLevel level;
  auto *wreck = new CPRacer;
  wreck->damage = 100.0f;
  wreck->locked = true;
  wreck->SetPosition(0, 0, 0.5f);
  wreck->UpdateTransform();
  level.AddRacer(wreck);
  // Eight steps of 0.25 s with particles.Update after each, so the smoke has moved before the
  // frame is drawn.
  for (int i = 0; i < 8; ++i) {
    world->Advance(0.25);
    particles.Update();
  }
  EXPECT_TRUE(MatchesReference(Frame(nullptr), "wreck_smoke", 24, 60));
}
