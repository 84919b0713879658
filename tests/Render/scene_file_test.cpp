/*
 * Checks the scene-file parser and the frame tool built on it. ParseSceneFile fills a CPSceneFile
 * from text plus a length. On failure it returns false with a message that names the line and the
 * statement at fault. The last test runs the tool as a shell command and inspects the PNG it
 * writes.
 */
#include "CPSceneFile.h"

#include "core/TempDir.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(SceneFileTest, ReadsEveryStatement) {
  // The effect field keeps its comma part whole, and a sprite's single size number lands in
  // height, as items[2] shows below.
  const std::string text = "// a comment\n"
                           "size 64 48\n"
                           "camera 0 -5 2 0 0 0 45\n"
                           "ambient 0.1 0.2 0.3\n"
                           "sun 0 1 -1 1 0.5 0.25\n"
                           "fog 3 9 0xFF102030\n"
                           "floor simple.fx,shared error.tga 0 0 0 4 6\n"
                           "wall simple.fx back2.jpg 1 2 0 2 3\n"
                           "sprite sprite.fx glow.tga 0 0 1 0.5 0x80FF0000\n";
  CPSceneFile scene;
  std::string error;
  ASSERT_TRUE(ParseSceneFile(text.data(), text.size(), scene, error)) << error;
  EXPECT_EQ(scene.width, 64u);
  EXPECT_EQ(scene.eye, CPVector3(0, -5, 2));
  EXPECT_FLOAT_EQ(scene.fov, 45.0f);
  ASSERT_EQ(scene.suns.size(), 1u);
  EXPECT_TRUE(scene.fog);
  EXPECT_EQ(scene.fogColour, 0xFF102030u);
  ASSERT_EQ(scene.items.size(), 3u);
  EXPECT_EQ(scene.items[0].effect, "simple.fx,shared");
  EXPECT_FLOAT_EQ(scene.items[0].height, 6.0f);
  EXPECT_EQ(scene.items[1].kind, CPSceneFile::Item::kWall);
  EXPECT_EQ(scene.items[2].colour, 0x80FF0000u);
  EXPECT_FLOAT_EQ(scene.items[2].height, 0.5f);
}

TEST(SceneFileTest, RefusesWhatItCannotDrawWithTheLine) {
  const std::pair<const char *, const char *> bad[] = {
      {"size 0 10\n", "line 1:"},
      {"\nsize 5000 10\n", "line 2:"},
      {"camera 0 0 0 0 0 0 60\n", "eye"},
      {"camera 0 -1 0 0 0 0 180\n", "field of view"},
      {"fog 9 3 0xFF000000\n", "fog"},
      {"floor simple.fx error.tga 0 0 nan 1 1\n", "floor"},
      {"sprite sprite.fx glow.tga 0 0 0 1 -1\n", "sprite"},
      {"loading 101\n", "loading"},
      {"teapot 1\n", "teapot"},
  };
  for (const auto &[text, why] : bad) {
    CPSceneFile scene;
    std::string error;
    EXPECT_FALSE(ParseSceneFile(text, std::strlen(text), scene, error)) << text;
    EXPECT_NE(error.find(why), std::string::npos) << text << " gave " << error;
  }
}

TEST(SceneFileTest, TheToolDrawsTheShowcaseIntoAPng) {
  TempDir dir;
  const std::string out = (dir.Path() / "frame.png").string();
  // The Mesa override variables ask the driver for OpenGL 3.3 and GLSL 330, and 2>&1 folds error
  // output into the captured text.
  const std::string printed = Capture(std::string("MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330 ") +
                                      VELBROOK_FRAME_TOOL + " --game " + VELBROOK_GAME_DIR + " " +
                                      VELBROOK_SHOWCASE + " " + out + " 2>&1");
  EXPECT_NE(printed.find("320x240"), std::string::npos) << printed;
  const std::string png = TempDir::Read(out);
  ASSERT_GT(png.size(), 1000u);
  // A PNG file starts with one byte followed by the letters PNG, so bytes 1 to 3 are compared.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_NE(Capture(std::string(VELBROOK_FRAME_TOOL) + " nowhere.scene x.png 2>&1").find("cannot read"),
            std::string::npos);
}
