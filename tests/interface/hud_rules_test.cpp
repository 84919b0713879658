// The race HUD's rules on an interface that records what they do to it.
#include "interface/CPRaceHud.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace {

// An interface holding the named elements; unknown names are skipped.
class RecordingHud : public CPHudTarget {
public:
  // Every named element starts visible at (0, 0), so a test sees exactly what the rules hide or
  // move. Setting an unknown name changes nothing and reading one returns false, while texts and
  // the cursor are kept under any name.
  explicit RecordingHud(std::set<std::string> names) {
    for (const std::string &n : names)
      elements[n] = {true, 0.0f, 0.0f};
  }
  void SetVisible(const std::string &name, bool visible) override {
    if (auto it = elements.find(name); it != elements.end())
      it->second.visible = visible;
  }
  bool GetPosition(const std::string &name, float &x, float &y) const override {
    auto it = elements.find(name);
    if (it == elements.end())
      return false;
    x = it->second.x, y = it->second.y;
    return true;
  }
  void SetPosition(const std::string &name, float x, float y) override {
    if (auto it = elements.find(name); it != elements.end())
      it->second.x = x, it->second.y = y;
  }
  void SetText(const std::string &name, const std::string &text) override { texts[name] = text; }
  void SetCursor(const std::string &name) override { cursor = name; }
  void RebuildBuffers() override { ++rebuilds; }

  std::set<std::string> Shown() const {
    std::set<std::string> shown;
    for (auto &[name, e] : elements)
      if (e.visible)
        shown.insert(name);
    return shown;
  }
  // at() throws on an unknown name, so asking for one fails the test instead of making an element.
  bool Shows(const std::string &name) const { return elements.at(name).visible; }
  std::pair<float, float> At(const std::string &name) const {
    return {elements.at(name).x, elements.at(name).y};
  }

  struct Element {
    bool visible;
    float x, y;
  };
  std::map<std::string, Element> elements;
  std::map<std::string, std::string> texts;
  std::string cursor;
  int rebuilds = 0;
};

// Builds the full set of HUD names: twelve weapons, each with an "_off" twin, and seven equipment
// icons, each with a "2" form for the second equipment slot. It adds the slot, charge, armour,
// engine and mine icons, plus 17 bullet bars and 12 overheat bars.
std::set<std::string> Vocabulary() {
  std::set<std::string> names;
  for (const char *w : {"lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x", "hmgun", "rlauncher", "ssrlauncher",
                        "plasma", "firethrower", "autoshotgun"}) {
    names.insert(w);
    names.insert(std::string(w) + "_off");
  }
  for (const char *n : {"contact", "emcontact", "timer", "nocontact", "emnocontact", "cassette", "no_mina", "mines",
                        "slot1", "slot2", "slot3", "super1", "super2", "super3", "nosuper1", "nosuper2", "nosuper3",
                        "krest", "steel", "steelfibre", "titan", "energy", "engine1", "engine2", "engine3",
                        "noequipment1", "noequipment2", "mina"})
    names.insert(n);
  for (const char *e : {"analyzer", "repair", "laser", "bullets", "firerate", "damage", "regeneration"}) {
    names.insert(e);
    names.insert(std::string(e) + "2");
  }
  for (int i = 1; i <= 17; ++i)
    names.insert("bullet" + std::to_string(i));
  for (int i = 1; i <= 12; ++i)
    names.insert("overheat" + std::to_string(i));
  return names;
}

// rfind from position 0 is a starts-with test, so "bullet" also matches "bullets" and "bullets2",
// which the ammunition test subtracts.
std::set<std::string> Prefixed(const std::set<std::string> &shown, const std::string &prefix) {
  std::set<std::string> out;
  for (const std::string &n : shown)
    if (n.rfind(prefix, 0) == 0)
      out.insert(n);
  return out;
}

TEST(RaceHudRules, LitCountRoundsHalvesUp) {
  struct Case {
    double fraction;
    int n, lit;
  } cases[] = {{0.5, 12, 6}, {0.04, 12, 0}, {0.05, 12, 1}, {1.0, 17, 17}, {0.0, 17, 0},
               {0.5 / 17, 17, 1}, {-0.3, 12, -3}, {1e12, 17, 2147483647}};
  for (const Case &c : cases)
    EXPECT_EQ(LitCount(c.fraction, c.n), c.lit) << c.fraction << " of " << c.n;
}

// With nothing committed, the krest armour and both noequipment icons are shown and the rest of
// the group is hidden. Equipment in car slot 4 shows its "2" form. Init never calls
// RebuildBuffers.
TEST(RaceHudRules, InitShowsTheCommittedArmourEngineAndEquipment) {
  struct Case {
    std::string armour, engine, equipment1, equipment2;
    std::set<std::string> shown;
  } cases[] = {
      {"", "", "", "", {"krest", "noequipment1", "noequipment2"}},
      {"titan", "engine2", "repair", "laser", {"titan", "engine2", "repair", "laser2"}},
  };
  const std::set<std::string> group = {"krest",       "steel",        "steelfibre",   "titan",     "energy",
                                       "engine1",     "engine2",      "engine3",      "analyzer",  "repair",
                                       "laser",       "bullets",      "firerate",     "damage",    "regeneration",
                                       "analyzer2",   "repair2",      "laser2",       "bullets2",  "firerate2",
                                       "damage2",     "regeneration2", "noequipment1", "noequipment2"};
  for (const Case &c : cases) {
    RecordingHud hud(group);
    CPCarConfig car;
    car.values[7] = c.armour;
    car.values[6] = c.engine;
    car.values[3] = c.equipment1;
    car.values[4] = c.equipment2;
    InitGameInterface(hud, car);
    EXPECT_EQ(hud.Shown(), c.shown) << c.armour;
    EXPECT_EQ(hud.rebuilds, 0) << "the batch is left to the script";
  }
}

// slot2 and slot3 are placed first; the weapon in car slot 1 is drawn at slot2's position, and the
// one in car slot 2 at slot3's. The current weapon's icon is plain while the others use their
// "_off" twin, and each update rebuilds the buffers once.
TEST(RaceHudRules, UpdatePlacesTheWeaponIconsOnTheirSlots) {
  RecordingHud hud(Vocabulary());
  hud.SetPosition("slot2", 300, 20);
  hud.SetPosition("slot3", 400, 20);
  CPCarConfig car;
  car.values[1] = "gauss";
  car.values[2] = "plasma";
  CPHudRacer racer;
  racer.currentWeapon = 1;
  UpdateGameInterface(hud, car, racer);
  EXPECT_TRUE(hud.Shows("slot1"));
  EXPECT_FALSE(hud.Shows("slot2"));
  EXPECT_TRUE(hud.Shows("gauss"));
  EXPECT_FALSE(hud.Shows("gauss_off"));
  EXPECT_EQ(hud.At("gauss"), std::make_pair(300.0f, 20.0f));
  EXPECT_TRUE(hud.Shows("plasma_off"));
  EXPECT_EQ(hud.At("plasma_off"), std::make_pair(400.0f, 20.0f));

  racer.currentWeapon = 0;
  UpdateGameInterface(hud, car, racer);
  EXPECT_FALSE(hud.Shows("gauss"));
  EXPECT_TRUE(hud.Shows("gauss_off"));
  EXPECT_EQ(hud.At("gauss_off"), std::make_pair(300.0f, 20.0f));
  EXPECT_EQ(hud.rebuilds, 2);
}

// Charges show superN for N up to the count and nosuperN above it. Life is truncated to three
// digits, so 87.9 gives "087". Bullets are LitCount of the current weapon's ammunition over 17, so
// 0.5 gives 9, and weapon -1 gives none even when full.
TEST(RaceHudRules, UpdateShowsChargesLifeAndTheAmmunitionBar) {
  struct Case {
    int supers;
    float life;
    int current;
    float ammunition;
    int bullets;
    std::string lifeText;
  } cases[] = {{2, 87.9f, 0, 1.0f, 17, "087"}, {0, 0.0f, 2, 0.0f, 0, "000"}, {3, 100.0f, -1, 1.0f, 0, "100"},
               {1, 5.5f, 1, 0.5f, 9, "005"}};
  for (const Case &c : cases) {
    RecordingHud hud(Vocabulary());
    CPCarConfig car;
    car.superWeaponCount = c.supers;
    CPHudRacer racer;
    racer.life = c.life;
    racer.currentWeapon = c.current;
    for (float &a : racer.ammunition)
      a = c.ammunition;
    UpdateGameInterface(hud, car, racer);
    const auto shown = hud.Shown();
    std::set<std::string> charges;
    for (int i = 1; i <= 3; ++i)
      charges.insert((i <= c.supers ? "super" : "nosuper") + std::to_string(i));
    EXPECT_EQ(Prefixed(shown, "super"), Prefixed(charges, "super")) << c.supers;
    EXPECT_EQ(Prefixed(shown, "nosuper"), Prefixed(charges, "nosuper")) << c.supers;
    EXPECT_EQ(hud.texts["life"], c.lifeText);
    EXPECT_EQ(Prefixed(shown, "bullet").size() - (shown.count("bullets") + shown.count("bullets2")),
              static_cast<std::size_t>(c.bullets))
        << c.ammunition << " with weapon " << c.current;
    EXPECT_FALSE(hud.Shows("contact"));
    EXPECT_FALSE(hud.Shows("cassette"));
  }
}

// The mines shown are count × factor truncated, so 3 × 2.5 = 7.5 gives "07", and the mine's icon
// takes no_mina's place. The weapon kind picks the cursor. Without mines, no_mina comes back and
// the text reads "00".
TEST(RaceHudRules, UpdateShowsTheMinesAndTheCursorOfTheWeaponKind) {
  RecordingHud hud(Vocabulary());
  hud.SetPosition("no_mina", 50, 700);
  CPHudRacer racer;
  racer.carriesMines = true;
  racer.mineCount = 3;
  racer.mineFactor = 2.5f;
  racer.mineName = "mina";
  racer.weaponKind = 4;
  UpdateGameInterface(hud, CPCarConfig{}, racer);
  EXPECT_TRUE(hud.Shows("mines"));
  EXPECT_FALSE(hud.Shows("no_mina"));
  EXPECT_EQ(hud.texts["mines"], "07");
  EXPECT_TRUE(hud.Shows("mina"));
  EXPECT_EQ(hud.At("mina"), std::make_pair(50.0f, 700.0f));
  EXPECT_EQ(hud.cursor, "rocket");

  racer.carriesMines = false;
  const std::pair<int, const char *> kinds[] = {{0, "bullet"}, {1, "bullet"}, {2, "bullet"}, {3, "rocket"},
                                                {5, "plazma"}, {6, "bullet"}, {7, "plazma"}, {8, "shotgun"},
                                                {9, "shotgun"}};
  for (auto [kind, cursor] : kinds) {
    racer.weaponKind = kind;
    UpdateGameInterface(hud, CPCarConfig{}, racer);
    EXPECT_EQ(hud.cursor, cursor) << "kind " << kind << " (9 keeps the last)";
  }
  EXPECT_TRUE(hud.Shows("no_mina"));
  EXPECT_FALSE(hud.Shows("mines"));
  EXPECT_EQ(hud.texts["mines"], "00");
}

TEST(RaceHudRules, ScoreTimeOverheatAndKills) {
  RecordingHud hud(Vocabulary());
  // Scores are padded to five digits, and longer numbers are not cut.
  UpdateScore(hud, 42);
  EXPECT_EQ(hud.texts["score"], "00042");
  UpdateScore(hud, 123456);
  EXPECT_EQ(hud.texts["score"], "123456");

  struct Case {
    float left, overheat;
    std::string time;
    std::size_t lit;
  } cases[] = {{125.7f, 0.5f, "02:05", 6}, {59.99f, 0.04f, "00:59", 0}, {60.0f, 0.05f, "01:00", 1},
               {0.0f, 1.0f, "00:00", 12}};
  // Time left shows as minutes:seconds truncated, so 125.7 gives "02:05" and 59.99 gives "00:59".
  // Overheat lights LitCount of 12 bars, 0.5 giving 6, and kills are padded to five digits.
  for (const Case &c : cases) {
    UpdateTime(hud, c.left, c.overheat, 7);
    EXPECT_EQ(hud.texts["time"], c.time) << c.left;
    EXPECT_EQ(Prefixed(hud.Shown(), "overheat").size(), c.lit) << c.overheat;
    EXPECT_EQ(hud.texts["kills"], "00007");
  }
}

// Racers are labelled "0" to "4" and the player "10", ordered by rising progress, with ties in
// label order and the player after the racers. In the first case the three -1 racers come first,
// then "0" at 10, the player at 20 and "1" at 30. Progress beyond 32 bits, ±4294967296, keeps its
// order.
TEST(RaceHudRules, StandingsGoFromTheLastPlaceToTheFirst) {
  struct Case {
    std::int64_t racers[5];
    std::int64_t player;
    std::vector<std::string> order;
  } cases[] = {
      {{10, 30, -1, -1, -1}, 20, {"2", "3", "4", "0", "10", "1"}},
      {{-1, -1, -1, -1, -1}, -1, {"0", "1", "2", "3", "4", "10"}},
      {{500, 400, 300, 200, 100}, 0, {"10", "4", "3", "2", "1", "0"}},
      {{4294967296, -4294967296, 0, 0, 0}, 1, {"1", "2", "3", "4", "10", "0"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Standings(c.racers, c.player), c.order) << c.player;
}

// With no engine committed, engine1 stays shown. Once engine3 is committed, the flag shows or
// hides only engine3 and leaves engine1 as it was.
TEST(RaceHudRules, EngineStateSwitchesOnlyTheCommittedEngine) {
  RecordingHud hud(Vocabulary());
  CPCarConfig car;
  EngineState(hud, car, false);
  EXPECT_TRUE(hud.Shows("engine1"));
  car.values[6] = "engine3";
  EngineState(hud, car, false);
  EXPECT_FALSE(hud.Shows("engine3"));
  EXPECT_TRUE(hud.Shows("engine1"));
  EngineState(hud, car, true);
  EXPECT_TRUE(hud.Shows("engine3"));
}

} // namespace
