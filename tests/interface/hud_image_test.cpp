// The sample game's race HUD, results screen and lens flare drawn offscreen
// and compared with the pictures in tests/data/interface.
#include "gfx/FrameCompare.h"

#include "Render/CPMaterialManager.h"
#include "Render/CPRenderList.h"
#include "Render/PRender.h"
#include "core/CPSettings.h"
#include "gamedata/CPGameData.h"
#include "interface/CPFontManager.h"
#include "interface/CPInterface.h"
#include "interface/CPInterfaceFunctions.h"
#include "interface/CPInterfaceHud.h"
#include "interface/CPLensFlare.h"
#include "interface/CPRaceHud.h"
#include "platform/PClock.h"
#include "script/ScriptFixture.h"

#include <filesystem>
#include <memory>

namespace {

// Draws into a 640 by 480 offscreen OpenGL 3.3 device, with the sample game's effects, textures,
// interface files, fonts and strings copied into the test folder. The clock is fixed at 1000000 ms
// so anything timed is drawn the same on every run.
class HudImageTest : public ScriptFixture {
protected:
  static constexpr std::uint32_t kWidth = 640, kHeight = 480;

  void SetUp() override {
    gl = OffscreenGlDevice(kWidth, kHeight);
    ASSERT_TRUE(gl) << "no offscreen OpenGL 3.3";
    g_screenWidth = kWidth;
    g_screenHeight = kHeight;
    const std::filesystem::path game(VELBROOK_GAME_DIR);
    std::filesystem::create_directories(dir.Path() / "Data");
    // Folders the game lacks are skipped, but strings.txt is always copied and must exist.
    for (const char *folder : {"Data/Effects", "Data/Textures", "Data/Interface", "Data/Fonts"})
      if (std::filesystem::exists(game / folder))
        std::filesystem::copy(game / folder, dir.Path() / folder, std::filesystem::copy_options::recursive);
    std::filesystem::copy(game / "Data/strings.txt", dir.Path() / "Data/strings.txt");
    render = std::make_unique<PRender>();
    render->SetDevice(gl.get());
    materials = std::make_unique<CPMaterialManager>();
    list = std::make_unique<CPRenderList>(gl.get());
    render->SetRenderList(list.get());
    render->ResetRenderStates();
    fonts = std::make_unique<CPFontManager>();
    ASSERT_TRUE(fonts->LoadFontList());
    data = std::make_unique<CPGameData>();
    ASSERT_TRUE(data->LoadStrings());
    RegisterInterfaceFunctions();
    auto c = std::make_unique<PFixedClock>();
    c->milliseconds = 1000000;
    SetClock(std::move(c));
  }

  // Undoes SetUp in reverse: interfaces go first, and the render list and device are detached from
  // the renderer before the objects behind those pointers are freed.
  void TearDown() override {
    SetClock(nullptr);
    CPInterface::DestroyCreated();
    render->SetRenderList(nullptr);
    list.reset();
    fonts.reset();
    materials.reset();
    render->SetDevice(nullptr);
    render.reset();
  }

  void RunScript(const std::string &body) {
    ASSERT_TRUE(LoadScripts({{"t", body}}));
    ASSERT_TRUE(StartScript("t"));
    Pass();
    ASSERT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
  }

  // Renders one frame and reads the back buffer as RGBA, four bytes per pixel, which Lit walks in
  // steps of four.
  PGfxImage Frame() {
    EXPECT_TRUE(render->RenderFrame(1, 0.0f));
    PGfxImage image;
    EXPECT_EQ(S_OK, gl->ReadBackBuffer(&image));
    return image;
  }

  std::unique_ptr<PGfxDevice> gl;
  std::unique_ptr<PRender> render;
  std::unique_ptr<CPMaterialManager> materials;
  std::unique_ptr<CPRenderList> list;
  std::unique_ptr<CPFontManager> fonts;
  std::unique_ptr<CPGameData> data;
};

// Share of pixels that are not black.
double Lit(const PGfxImage &image) {
  // A pixel counts when any colour channel is above 16, with alpha ignored. At 640 × 480 = 307200
  // pixels, a share of 0.03 is about 9216 lit pixels.
  std::size_t lit = 0;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    lit += image.rgba[i] > 16 || image.rgba[i + 1] > 16 || image.rgba[i + 2] > 16;
  return static_cast<double>(lit) / (image.width * image.height);
}

// MakeHudTarget lets the same rules that hud_rules_test checks drive the real "hud" screen. Here
// 187.4 s shows "03:07", an overheat of 0.75 lights 9 of 12 bars, 4 mines at factor 1 read "04",
// and a score of 4250 reads "04250". The results screen, created by script, adds its message on
// top.
TEST_F(HudImageTest, TheRaceHudShowsTheCarAndTheRace) {
  CPCarConfig car;
  car.values = {"mgun", "gauss", "rlauncher", "repair", "", "", "engine2", "titan", ""};
  car.superWeaponCount = 2;
  CPHudRacer racer;
  racer.life = 87;
  racer.currentWeapon = 1;
  racer.ammunition[1] = 0.6f;
  racer.weaponKind = 7;
  racer.carriesMines = true;
  racer.mineCount = 4;
  racer.mineFactor = 1;
  racer.mineName = "mina";
  CPInterface *hud = CPInterface::Create("hud", 0);
  auto target = MakeHudTarget(*hud);
  InitGameInterface(*target, car);
  UpdateGameInterface(*target, car, racer);
  UpdateScore(*target, 4250);
  UpdateTime(*target, 187.4f, 0.75f, 12);
  // Place, lap and speed are set directly, and the test expects the HUD to have each of these
  // texts.
  for (auto [name, text] : {std::pair{"place", "2/4"}, {"lap", "2/2"}, {"speed", "143"}})
    EXPECT_TRUE(hud->SetText(name, text)) << name;
  hud->Update();
  RunScript("local results = CreateInterface('results', 0)\n"
            "SetTextString(results, 'message', 'hud_msg_last')\n"
            "UpdateInterface(results)\n");
  const PGfxImage image = Frame();
  EXPECT_GT(Lit(image), 0.03) << "the HUD is drawn";
  EXPECT_TRUE(MatchesReference(image, "hud", 8, 200));
}

TEST_F(HudImageTest, TheResultsScreen) {
  // Captions come from strings.txt by key through SetTextString, while values go in as literal
  // text through SetText. UpdateInterfaceBuffers follows the visibility changes.
  RunScript("local results = CreateInterface('results', 0)\n"
            "SetWindowVisible(results, 'panel', true)\n"
            "SetWindowVisible(results, 'continue', true)\n"
            "UpdateInterfaceBuffers(results)\n"
            "SetTextString(results, 'title', 'hud_results_won')\n"
            "SetTextString(results, 'place_cap', 'hud_results_place')\n"
            "SetText(results, 'place', '1st')\n"
            "SetTextString(results, 'time_cap', 'hud_results_time')\n"
            "SetText(results, 'time', '03:07.25')\n"
            "SetTextString(results, 'kills_cap', 'hud_results_kills')\n"
            "SetText(results, 'kills', '12')\n"
            "SetTextString(results, 'continue_text', 'hud_results_continue')\n"
            "UpdateInterface(results)\n");
  const PGfxImage image = Frame();
  EXPECT_GT(Lit(image), 0.03);
  EXPECT_TRUE(MatchesReference(image, "results", 8, 200));
}

// The level flare is loaded at its material offset, and its source is placed at (480, 110) on
// screen and marked visible before Update builds it.
TEST_F(HudImageTest, TheLensFlareOfTheSampleGame) {
  CPLensFlare flare;
  flare.Load(CPLensFlare::kLevelFlare, CPLensFlare::kLevelMaterialOffset);
  ASSERT_FALSE(flare.Elements().empty());
  flare.SetSource(480, 110);
  flare.SetSourceVisible(true);
  flare.Update();
  const PGfxImage image = Frame();
  EXPECT_GT(Lit(image), 0.03);
  EXPECT_TRUE(MatchesReference(image, "flare", 8, 200));

  // Hidden, the next frame has nothing of it.
  flare.SetSourceVisible(false);
  // With the source hidden, the next frame must have under 0.1% of its pixels lit.
  flare.Update();
  EXPECT_LT(Lit(Frame()), 0.001);
}

} // namespace
