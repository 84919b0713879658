/*
 * Checks how CPObjectDescription reads description text: the header line, [section] key = value
 * pairs, list keys gathered into their own lists, single values, and the log lines written when a
 * usable header is missing.
 */
#include "MeshFixtures.h"
#include "Render/CPObjectDescription.h"

#include <gtest/gtest.h>

using namespace meshfix;

namespace {

// Checks Parse's result against expectOk but returns what was read either way, so failing cases
// can be inspected too.
CPObjectDescription Parse(const std::string &text, bool expectOk = true) {
  CPObjectDescription d;
  EXPECT_EQ(expectOk, d.Parse(text.data(), text.size(), "test.rdf"));
  return d;
}

} // namespace

TEST(ObjectDescription, HeaderKeepsItsCaseEverythingElseIsLowered) {
  // The header takes the first line's value as written; the key before any section is dropped,
  // section names and values are lowered, and [BODY] reopens body.
  CPObjectDescription d = Parse("// a car\nMesh = Car.P3D\nStray = before any section\n[Body]\n"
                                "EffectFile = Simple.FX\nTexturefile1 = A.tga\n[w0]\nvisible = 0\n"
                                "[BODY]\ntexturefile1 = b.tga\n");
  EXPECT_EQ("Car.P3D", d.header);
  ASSERT_EQ(2u, d.sections.size());
  const auto *body = d.FindSection("body");
  ASSERT_NE(nullptr, body);
  EXPECT_EQ("simple.fx", *CPObjectDescription::Find(body, "effectfile"));
  // The reopened section continues, and the later line wins.
  EXPECT_EQ("b.tga", *CPObjectDescription::Find(body, "texturefile1"));
  EXPECT_EQ(nullptr, CPObjectDescription::Find(body, "stray"));
  EXPECT_EQ("0", *CPObjectDescription::Find(d.FindSection("w0"), "visible"));
  EXPECT_EQ(nullptr, d.FindSection("none"));
  EXPECT_EQ(nullptr, CPObjectDescription::Find(nullptr, "visible"));
}

TEST(ObjectDescription, ListKeysAreCollectedWhereverTheyStand) {
  // List fields are split at commas, trimmed and lowered; a trailing empty field is dropped but an
  // inner one, the sixth of the second sprite, is kept. linecolor keeps its last value and
  // shadowtextures stays one string.
  CPObjectDescription d = Parse("x = empty\nsprite = Glow, 1, 2, 3, 0.5,\nlod = null, 100\n[glow]\n"
                                "effectfile = holey.fx\nsprite = b,0,0,0,1,,0,0,1,30\nlight = l, root, 0, 1, 2, 3, 1, "
                                "1, 1, 0.1, 12\nlinekeypoint = 1, 2, 3\nlinekeypoint = 4, 5, 6\nlinecolor = ff00ff\n"
                                "linecolor = FF123456\ndescription = Car.xml\nshadowtextures = sh, _s.tga, _sh.fx\n"
                                "psystem = fire, root, 0, 0, 1, 0.25, Flame, smoke\n");
  EXPECT_EQ("empty", d.header);
  ASSERT_EQ(2u, d.sprites.size());
  EXPECT_EQ((CPObjectDescription::Fields{"glow", "1", "2", "3", "0.5"}), d.sprites[0]);
  EXPECT_EQ((CPObjectDescription::Fields{"b", "0", "0", "0", "1", "", "0", "0", "1", "30"}), d.sprites[1]);
  ASSERT_EQ(1u, d.lods.size());
  EXPECT_EQ((CPObjectDescription::Fields{"null", "100"}), d.lods[0]);
  ASSERT_EQ(1u, d.lights.size());
  EXPECT_EQ(11u, d.lights[0].size());
  ASSERT_EQ(2u, d.lineKeyPoints.size());
  EXPECT_EQ("6", d.lineKeyPoints[1][2]);
  EXPECT_EQ("ff123456", d.lineColor);
  EXPECT_EQ("car.xml", d.description);
  EXPECT_EQ("sh, _s.tga, _sh.fx", d.shadowTextures);
  ASSERT_EQ(1u, d.particleSystems.size());
  EXPECT_EQ((CPObjectDescription::Fields{"fire", "root", "0", "0", "1", "0.25", "flame", "smoke"}),
            d.particleSystems[0]);
  // List keys never land in a section.
  EXPECT_EQ(1u, d.FindSection("glow")->size());
}

TEST(ObjectDescription, AFileWithoutAHeaderLineIsLogged) {
  struct Case {
    const char *text;
    bool ok;
    const char *log;
  };
  const Case cases[] = {
      {"", false, "no header line"},
      {"// only a comment\n", false, "no header line"},
      {"[body]\nvisible = 0\n", false, "starts with a section"},
      {"mesh\n", true, "names nothing"},
  };
  for (const Case &c : cases) {
    LogCatcher log;
    CPObjectDescription d = Parse(c.text, c.ok);
    EXPECT_NE(std::string::npos, log.Text().find(c.log)) << c.text << ": " << log.Text();
    EXPECT_NE(std::string::npos, log.Text().find("test.rdf"));
  }
}
