/*
 * Runs each argument list through ParseGameOptions. Each list must succeed or fail as listed,
 * leave why empty exactly when it succeeds, and on success set race and help.
 */
#include "game/CPGame.h"

#include <gtest/gtest.h>

namespace {

TEST(GameOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string race;
    bool help;
  };
  // A bare "--race" falls back to "demo", even when another option follows it. An empty race name,
  // an unknown option or a bare word is an error.
  const Case cases[] = {
      {{}, true, "", false},
      {{"--race"}, true, "demo", false},
      {{"--race", "oval"}, true, "oval", false},
      {{"--race", "--help"}, true, "demo", true},
      {{"--help"}, true, "", true},
      {{"--race", ""}, false, "", false},
      {{"--fast"}, false, "", false},
      {{"demo"}, false, "", false},
  };
  for (const Case &c : cases) {
    GameOptions options;
    std::string why;
    std::string line;
    // Quotes each argument so a failure message shows empty strings and spaces.
    for (const std::string &a : c.args)
      line += "'" + a + "' ";
    EXPECT_EQ(ParseGameOptions(c.args, options, why), c.ok) << line;
    EXPECT_EQ(why.empty(), c.ok) << line;
    if (c.ok) {
      EXPECT_EQ(options.race, c.race) << line;
      EXPECT_EQ(options.help, c.help) << line;
    }
  }
}

} // namespace
