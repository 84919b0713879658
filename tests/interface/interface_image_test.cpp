/*
 * Draws two screens of the sample game on the gl device at a given size and mouse position, reads
 * the back buffer and compares it with a stored reference picture. SetUp copies the game's
 * interface folder and strings into the fixture's folder and loads the strings and font list
 * before any screen is made. Draw then creates the screen, sets any label texts, locks its
 * backdrop and panel, activates it, moves the mouse, updates and renders one frame.
 */
#include "InterfaceFixture.h"

#include "gfx/FrameCompare.h"

#include "platform/gfx/PGfxDevice.h"

#include <set>

namespace {

// The sample game's screens drawn offscreen by the host on the gl device and
// compared with the pictures in tests/data/interface.
class InterfaceImage : public InterfaceFixture {
protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path game(VELBROOK_GAME_DIR);
    fs::copy(game / "Data" / "Interface", dir.Path() / "Data" / "Interface",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(game / "Data" / "strings.txt", dir.Path() / "Data" / "strings.txt",
             fs::copy_options::overwrite_existing);
    ASSERT_TRUE(data->LoadStrings("Data\\strings.txt"));
    fonts = std::make_unique<CPFontManager>();
    ASSERT_TRUE(fonts->LoadFontList());
    ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
  }

  PGfxImage Draw(const std::string &screen, int width, int height, float mouseX, float mouseY,
                 const std::vector<std::pair<std::string, std::string>> &texts = {}) {
    Open(width, height, "gl");
    CPInterface *i = CPInterface::Create(screen, 0);
    for (const auto &[name, text] : texts)
      EXPECT_TRUE(i->SetText(name, text)) << name;
    // Locked elements are drawn but never hovered, so the mouse reaches the buttons above them.
    for (const char *under : {"backdrop", "panel"})
      i->LockButton(under);
    i->SilentActivate(CPInterface::kTaskPriority);
    CPInterface::DispatchMouseMove(mouseX, mouseY);
    i->Update();
    // One frame of 1/60 s is rendered and then read back.
    host->Frame(1.0 / 60);
    PGfxImage image;
    EXPECT_EQ(S_OK, host->Device()->ReadBackBuffer(&image));
    return image;
  }

  // Counts distinct colours over every third pixel in each direction, packing p[0], p[1] and p[2]
  // into 24 bits; a blank or flat frame gives a small count.
  static std::size_t Colours(const PGfxImage &image) {
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < image.height; y += 3)
      for (std::uint32_t x = 0; x < image.width; x += 3) {
        const std::uint8_t *p = image.Pixel(x, y);
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      }
    return colours.size();
  }
};

TEST_F(InterfaceImage, TheMainMenuWithTheStartButtonHovered) {
  const PGfxImage frame = Draw("mainmenu", 1024, 768, 500, 320);
  // More than 40 colours rules out a cleared or flat frame before the picture comparison.
  EXPECT_GT(Colours(frame), 40u) << "not a plain picture";
  EXPECT_TRUE(MatchesReference(frame, "main_menu", 8, 200));
}

TEST_F(InterfaceImage, TheOptionsCentredOnAWideScreen) {
  // Label texts are set before activation so they appear in the drawn frame.
  const PGfxImage frame = Draw("options", 1280, 720, 0, 0,
                               {{"action1_label", "Accelerate: Up"},
                                {"action2_label", "Brake: Down"},
                                {"action3_label", "Steer left: Left"},
                                {"action4_label", "Steer right: Right"}});
  EXPECT_GT(Colours(frame), 40u);
  EXPECT_TRUE(MatchesReference(frame, "options_wide", 8, 200));
}

} // namespace
