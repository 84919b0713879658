/*
 * Loads screen description files through the fixture's Screen helper and checks what the loader
 * makes of them: element positions after the half-pixel shift, anchoring against a 1024 by 768
 * layout, texture coordinates, the light line, glyph placement, the font atlas and the font list.
 * Each screen text starts with three header lines (script name, texture with its size, light) and
 * then keyword lines, each opening a block of element lines. Bad files go through a parameterised
 * table that expects a partial load, a log message and no crash on later calls. Tests set the
 * screen size globals before loading, since placement depends on them.
 */
#include "InterfaceFixture.h"

#include "Render/CPRenderObject.h"

#include <cmath>

namespace {

using InterfaceFile = InterfaceFixture;

// Builds the three header lines every screen file starts with; the default 512-pixel square
// texture sets the scale of the texture coordinates checked below.
std::string Header(const std::string &texture = "menu.png, 512, 512") {
  return "nobody\n" + texture + "\nlight, off\n";
}

// At the 1024 by 768 reference size nothing is moved or scaled, so the window sits at its file
// position less half a pixel.
TEST_F(InterfaceFile, AWindowLineAtTheReferenceSize) {
  g_screenWidth = 1024, g_screenHeight = 768;
  CPInterface *i = Screen(Header() + "window\nok 0,0,100,50,0,0,100,50\n");
  CPWindow *w = i->FindElement("ok");
  ASSERT_TRUE(w);
  EXPECT_FLOAT_EQ(w->GetX(), -0.5f);
  EXPECT_FLOAT_EQ(w->GetY(), -0.5f);
  const CPMeshVertex *v = w->GetVertices();
  // Vertex 2 is the far corner, so it holds the quad's local size.
  EXPECT_FLOAT_EQ(v[2].x, 100.0f);
  EXPECT_FLOAT_EQ(v[2].y, 50.0f);
  EXPECT_FLOAT_EQ(v[0].u0, 0.0f);
  // Texture coordinates are pixels over the texture size: 100/512 = 0.1953125 and 50/512 =
  // 0.09765625.
  EXPECT_FLOAT_EQ(v[2].u0, 0.1953125f);
  EXPECT_FLOAT_EQ(v[2].v0, 0.09765625f);
  // The batch holds the quad at the window's position.
  const auto &batch = i->GetBatch()->GetLocalVertices();
  ASSERT_EQ(batch.size(), 4u);
  // Batch vertices add the window position to the local corner: −0.5 + 100 = 99.5 and −0.5 + 50 =
  // 49.5.
  EXPECT_FLOAT_EQ(batch[2].x, 99.5f);
  EXPECT_FLOAT_EQ(batch[2].y, 49.5f);
  // Two triangles sharing the 0–2 diagonal make the quad.
  EXPECT_EQ(i->GetBatch()->GetIndexList(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
}

// One anchor mode, the screen size it is loaded at, and the expected window position and
// far-corner size.
struct AnchorCase {
  const char *mode;
  int width, height;
  float x, y, w, h;
};

class Anchors : public InterfaceFixture, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(Anchors, MoveOrStretchTheLayoutToTheScreen) {
  const AnchorCase &c = GetParam();
  g_screenWidth = c.width, g_screenHeight = c.height;
  // The two fields after the eight numbers are a flag and the anchor mode under test.
  CPInterface *i = Screen(Header() + "window\nok 0,0,100,50,0,0,100,50,true," + c.mode + "\n");
  CPWindow *w = i->FindElement("ok");
  ASSERT_TRUE(w);
  EXPECT_FLOAT_EQ(w->GetX(), c.x);
  EXPECT_FLOAT_EQ(w->GetY(), c.y);
  EXPECT_FLOAT_EQ(w->GetVertices()[2].x, c.w);
  EXPECT_FLOAT_EQ(w->GetVertices()[2].y, c.h);
}

// At 800 by 600 the difference from the layout is 800 − 1024 = −224 and 600 − 768 = −168: "rd"
// moves by all of it, giving −224.5 and −168.5 after the half pixel, while the "c" modes move x by
// half, −112.5; "stretch" keeps the position and scales the size, 100 × 800/1024 = 78.125 and 50 ×
// 600/768 = 39.0625. "CENTER" in capitals lands like "lu", so the mode is matched with its case.
// At 1920 by 1080 the difference is +896 and +312.
INSTANTIATE_TEST_SUITE_P(
    Screens, Anchors,
    ::testing::Values(AnchorCase{"rd", 800, 600, -224.5f, -168.5f, 100, 50},
                      AnchorCase{"stretch", 800, 600, -0.5f, -0.5f, 78.125f, 39.0625f},
                      AnchorCase{"center", 800, 600, -112.5f, -84.5f, 100, 50},
                      AnchorCase{"lu", 800, 600, -0.5f, -0.5f, 100, 50},
                      AnchorCase{"ld", 800, 600, -0.5f, -168.5f, 100, 50},
                      AnchorCase{"ru", 800, 600, -224.5f, -0.5f, 100, 50},
                      AnchorCase{"cd", 800, 600, -112.5f, -168.5f, 100, 50},
                      AnchorCase{"cu", 800, 600, -112.5f, -0.5f, 100, 50},
                      AnchorCase{"CENTER", 800, 600, -0.5f, -0.5f, 100, 50},
                      AnchorCase{"center", 1920, 1080, 447.5f, 155.5f, 100, 50},
                      AnchorCase{"rd", 1920, 1080, 895.5f, 311.5f, 100, 50},
                      AnchorCase{"cd", 1920, 1080, 447.5f, 311.5f, 100, 50},
                      AnchorCase{"ru", 1920, 1080, 895.5f, -0.5f, 100, 50},
                      AnchorCase{"stretch", 1920, 1080, -0.5f, -0.5f, 187.5f, 70.3125f}));

// Texts and edit boxes take plus half a pixel: "rd" at 1920 by 1080 puts the text at 10 + 896 +
// 0.5 = 906.5 and 20 + 312 + 0.5 = 332.5, and the "cd" edit box at 10 + 448 + 0.5 = 458.5.
TEST_F(InterfaceFile, TextsAndEditBoxesTakeAnchorsToo) {
  g_screenWidth = 1920, g_screenHeight = 1080;
  CPInterface *i = Screen(Header() + "text\nt small,10,20,menu_start,rd\ntextedit\ne 10,20,small,5,cd,HI\n");
  const TextElement *t = i->FindText("t");
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->x, 906.5f);
  EXPECT_FLOAT_EQ(t->y, 332.5f);
  // The text's last field is an id looked up in the loaded strings, so menu_start shows its
  // string.
  EXPECT_EQ(t->text, "Start Race");
  const TextElement *e = i->FindText("e");
  ASSERT_TRUE(e);
  EXPECT_FLOAT_EQ(e->x, 458.5f);
  EXPECT_FLOAT_EQ(e->y, 332.5f);
  ASSERT_TRUE(i->FindEditBox("e"));
  EXPECT_EQ(i->FindEditBox("e")->GetText(), "HI");
}

// Keywords match in any case, but only a window named exactly "cursor" becomes the screen's cursor
// and stays out of FindElement; "Cursor" is an ordinary element. The three "b" lines make one
// button, so the draw list holds "Cursor" and "b".
TEST_F(InterfaceFile, KeywordsFoldCaseButTheCursorNameDoesNot) {
  CPInterface *i = Screen(Header() + "WINDOW\nCursor 0,0,10,10,0,0,10,10\nBuTtOn\nb 0,0,1,1,0,0,1,1\n"
                                     "b 0,0,1,1,0,0,1,1\nb 0,0,1,1,0,0,1,1\nwindow\ncursor 5,5,16,24,0,0,16,24\n");
  EXPECT_TRUE(i->FindElement("Cursor"));
  EXPECT_TRUE(i->FindElement("b"));
  EXPECT_FALSE(i->FindElement("cursor"));
  ASSERT_TRUE(i->GetCurrentCursor());
  EXPECT_EQ(i->GetCurrentCursor()->GetName(), "cursor");
  EXPECT_EQ(i->DrawList().size(), 2u);
  EXPECT_EQ(i->ButtonList().size(), 1u);
}

TEST_F(InterfaceFile, TheLightLineSwitchesTheLightAndPicksTheEffect) {
  // Only "on" in lower case switches the light on, as the second load shows; the 10000 range is
  // not among the file's values.
  CPInterface *i = Screen("nobody\nmenu.png,256,256\nx,on,0,0,1,1,0.5,0.25,smooth\n");
  ASSERT_TRUE(i->IsLightOn());
  EXPECT_EQ(i->GetLight().type, PGfxLightDirectional);
  EXPECT_FLOAT_EQ(i->GetLight().diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(i->GetLight().direction.z, 1.0f);
  EXPECT_FLOAT_EQ(i->GetLight().range, 10000.0f);
  EXPECT_FALSE(Screen("nobody\nmenu.png,256,256\nx,On,0,0,1,1,1,1\n")->IsLightOn());
}

// Files from outside: each loads what it can, says what it could not in
// the log, and never crashes.
struct BadFile {
  // what labels the case in failure output; logged is text the log must contain, where an empty
  // one skips that check; elements is the draw list size expected after loading.
  const char *what, *text, *logged;
  std::size_t elements;
};

class BadFiles : public InterfaceFixture, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, LoadWhatTheyCan) {
  const BadFile &c = GetParam();
  CPInterface *i = Screen(c.text);
  EXPECT_EQ(i->DrawList().size(), c.elements) << c.what;
  if (*c.logged) {
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "; log: " << log;
  }
  // Whatever was built, empty or partial, these calls must still run.
  i->RebuildBuffers();
  i->OnMouseMove(5, 5);
  i->MenuNext();
}

// A truncated window or button, unreadable numbers, an unknown keyword before a window, or a
// missing texture still leave one element each.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFile{"empty", "", "", 0},
        BadFile{"script only", "nobody", "no script \"nobody\"", 0},
        BadFile{"zero texture size", "nobody\nmenu.png,0,x\nl,off\nwindow\nw 1,1,2,2,3,3,4,4\n",
                "texture size \"0\", \"x\" cannot be used", 1},
        BadFile{"bad numbers", "nobody\nmenu.png,256,256\nl,off\nwindow\nw a,b,c,,1e999,-,,\n", "", 1},
        BadFile{"truncated window", "nobody\nmenu.png,256,256\nl,off\nwindow\n", "file ends inside a window", 1},
        BadFile{"truncated button", "nobody\nmenu.png,256,256\nl,off\nbutton\nb 0,0,1,1,0,0,1,1\n",
                "file ends inside a button", 1},
        BadFile{"truncated text", "nobody\nmenu.png,256,256\nl,off\ntext\n", "file ends inside a text", 0},
        BadFile{"truncated edit box", "nobody\nmenu.png,256,256\nl,off\ntextedit\n", "file ends inside an edit box",
                0},
        BadFile{"unknown font", "nobody\nmenu.png,256,256\nl,off\ntext\nt nofont,1,1,menu_start\n",
                "no font \"nofont\"", 0},
        BadFile{"unknown keyword", "nobody\nmenu.png,256,256\nl,off\nslider\nwindow\nw 0,0,1,1,0,0,1,1\n",
                "\"slider\" is no element", 1},
        BadFile{"missing texture", "nobody\nnothere.png,256,256\nl,off\nwindow\nw 0,0,1,1,0,0,1,1\n", "", 1}));

TEST_F(InterfaceFile, AMissingFileGivesAnEmptyInterfaceAndAPathOutsideIsRefused) {
  // Load is called directly rather than through Screen, so the object is made and kept by hand in
  // the fixture's list.
  owned.push_back(std::make_unique<CPInterface>());
  CPInterface *i = owned.back().get();
  i->Load("nothere", 0);
  EXPECT_TRUE(i->DrawList().empty());
  EXPECT_FALSE(i->GetInterfaceScript());
  EXPECT_TRUE(i->GetBatch()->GetLocalVertices().empty());
  // A name that climbs out of the data folder is refused and logged.
  i->Load("../../etc/passwd", 0);
  EXPECT_NE(log.find("file name refused"), std::string::npos) << log;
  // The same object still loads a good file after both failures.
  i->Load("test", 0);
  EXPECT_EQ(i->DrawList().size(), 4u);
}

// "AB^C" draws three glyphs at four vertices each, 12 in all; the caret starts a new line and
// draws nothing.
TEST_F(InterfaceFile, LabelsPlaceTheirGlyphsAndStepDownAtACaret) {
  CPInterface *i = Screen(Header() + "text\nt small,10,20,menu_start\n");
  ASSERT_TRUE(i->SetText("t", "AB^C"));
  const CPFont &font = fonts->GetFont("small");
  ASSERT_GT(font.lineHeight, 0.0f);
  auto *mesh = dynamic_cast<CPRenderObject *>(i->FindText("t")->object->GetVisual());
  const auto &v = mesh->GetLocalVertices();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_FLOAT_EQ(v[0].x, 10.5f);
  // B starts at A's advance less 2 pixels, while each quad is exactly as wide as its advance.
  EXPECT_FLOAT_EQ(v[4].x, 10.5f + font.advances['A'] - 2.0f);
  EXPECT_FLOAT_EQ(v[1].x - v[0].x, font.advances['A']);
  // C, vertices 8 to 11, goes back to the left edge one line height lower; vertex 10 is its lower
  // corner, so the quad is one line height tall.
  EXPECT_FLOAT_EQ(v[8].x, 10.5f);
  EXPECT_FLOAT_EQ(v[8].y, 20.5f + font.lineHeight);
  EXPECT_FLOAT_EQ(v[10].y, 20.5f + 2 * font.lineHeight);
  // The quad's texture coordinates are the glyph's rectangle in the atlas.
  EXPECT_FLOAT_EQ(v[0].u0, font.glyphs['A'].left);
  EXPECT_FLOAT_EQ(v[2].v0, font.glyphs['A'].bottom);
}

TEST_F(InterfaceFile, FontsRasteriseTheFaceTheyName) {
  const CPFont &big = fonts->GetFont("big"), &small = fonts->GetFont("small");
  EXPECT_GT(big.lineHeight, small.lineHeight);
  EXPECT_GT(big.advances['W'], big.advances['i']);
  // Control character 1 has no advance.
  EXPECT_EQ(big.advances[1], 0.0f);
  // The atlas has ink inside the W's cell and nothing in its margin column.
  const CPGlyphRect &g = big.glyphs['W'];
  // Glyph rectangles are in 0 to 1 atlas units; multiplying by the atlas size and rounding gives
  // the cell in pixels.
  const int x0 = static_cast<int>(std::lround(g.left * big.atlasWidth));
  const int x1 = static_cast<int>(std::lround(g.right * big.atlasWidth));
  const int y0 = static_cast<int>(std::lround(g.top * big.atlasHeight));
  const int y1 = static_cast<int>(std::lround(g.bottom * big.atlasHeight));
  int ink = 0;
  // Counts pixels of the cell whose coverage is above 128.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      ink += big.coverage[static_cast<std::size_t>(y * big.atlasWidth + x)] > 128;
  EXPECT_GT(ink, 20);
  EXPECT_EQ(big.colour, 0xFFFFD060u);
}

TEST_F(InterfaceFile, FontListLinesThatCannotBeUsedAreNamed) {
  // Line a has size 0, b a path leaving the font folder, c an extra field; each is logged whole as
  // "is not a font". Line d is well formed but its file is missing, so GetFont gives a font with
  // zero line height.
  TempDir::Write(dir.Path() / "fonts.txt", "a, DejaVuSans.ttf, 0\nb, ../x.ttf, 12\nc, DejaVuSans.ttf, 12, blue\n"
                                          "d, missing.ttf, 12\n");
  CPFontManager manager;
  // LoadFontList returns true even when single lines fail; it is false only when the list file is
  // absent.
  EXPECT_TRUE(manager.LoadFontList("fonts.txt"));
  EXPECT_NE(log.find("\"a, DejaVuSans.ttf, 0\" is not a font"), std::string::npos) << log;
  EXPECT_NE(log.find("\"b, ../x.ttf, 12\" is not a font"), std::string::npos);
  EXPECT_NE(log.find("\"c, DejaVuSans.ttf, 12, blue\" is not a font"), std::string::npos);
  EXPECT_EQ(manager.GetFont("d").lineHeight, 0.0f);
  EXPECT_NE(log.find("missing.ttf, found in no font folder"), std::string::npos);
  EXPECT_FALSE(manager.LoadFontList("none.txt"));
}

} // namespace
