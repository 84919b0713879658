/*
 * Exercises the shop side of CPGameData. Each test writes a small catalogue text with seven item
 * sections and an autoequip section into the working folder, then builds the game data object from
 * it. The tests read the catalogue back through C++ accessors and the Lua shop functions, covering
 * item info tuples, listings limited by level and by what the edited car has fitted, the edited
 * and committed cars, the price of a car set, automatic buying within a budget, money messages and
 * the car name table. The last test loads the sample game's own data and checks that it holds
 * together.
 */
#include "GameDataFixture.h"

#include "core/CPLog.h"

#include <filesystem>

namespace {

const char *kShop = R"(// name; title; price; numbers; description; level
[weapons]
gun;  t_gun;  100; 2; 0.5; 3; 4.5; 6.5; 7; 8.5; 9.5; d_gun; 1
laser; t_laser; 300; 1; 1; 1; 1; 1; 1; 1; 1; d_laser; 2
flak; t_flak; 900; 1; 1; 1; 1; 1; 1; 1; 1; d_flak; 15
beam; t_beam; 999; 1; 1; 1; 1; 1; 1; 1; 1; d_beam; 16
short; t_short; 1
[mines]
spike; t_spike; 50; 2; 3.5; 4.5; 5; 6.5; 7.5; 8.5; d_spike; 1
[superweapons]
nuke; t_nuke; 40; d_nuke; 1
[bumpers]
ram; t_ram; 20; 1.5; d_ram; 1
[equipment]
nitro; t_nitro; 10; 2; d_nitro; 1
radar; t_radar; 15; 1; d_radar; 1
[armor]
plate; t_plate; 30; 5; d_plate; 1
[engines]
v8; t_v8; 60; 1; 2; 3; 4; 5; d_v8; 1
[autoequip]
gun; none; none; none; none; none; none; none; none; 0; none
laser; none; none; none; none; none; none; none; none; 0; none
laser; gun; none; nitro; none; ram; none; none; none; 0; none
laser; gun; none; nitro; radar; ram; v8; plate; nuke; 3; spike
gun; gun; gun; none; none; none; none; none; none; 0; none
flak; laser; gun; nitro; radar; ram; v8; plate; nuke; 2; spike
)";

class ShopTest : public GameDataFixture {
public:
  ShopTest() {
    // Both files must exist before CPGameData is built, because building it reads the shop
    // catalogue. The string table holds only the gun's title and description.
    Write("Data/shop.txt", kShop);
    Write("Data/strings.txt", "t_gun~Machine gun\nd_gun~Fires fast\n");
    data = std::make_unique<CPGameData>();
    data->LoadStrings();
  }
};

TEST_F(ShopTest, CatalogueFileFillsTheSevenCatalogues) {
  EXPECT_EQ(data->Catalogue(CPShopKind::Weapon).List().size(), 4u); // "short" is refused
  // The refused row is reported with its line number in the text.
  EXPECT_NE(log.find("line 7"), std::string::npos) << log;
  EXPECT_EQ(data->AutoEquip().size(), 6u);
  EXPECT_EQ(data->AutoEquip()[3].mine, "spike");
  EXPECT_EQ(data->AutoEquip()[3].superWeaponCount, 3);
  // A none slot is stored as an empty string.
  EXPECT_EQ(data->AutoEquip()[0].values[1], "");
  // Weapon info is title text, price, the eight numbers, description text and level, which makes
  // 12 values; the other kinds differ only in how many numbers they carry. A name from another
  // catalogue, or no name, returns nothing, and only item names count as valid names, not title
  // keys.
  RunLua(R"LUA(
    local r = {GetWeaponInfo("gun")}
    assert(#r == 12)
    assert(r[1] == "Machine gun" and r[2] == 100 and r[3] == 2 and r[4] == 0.5 and r[10] == 9.5)
    assert(r[11] == "Fires fast" and r[12] == 1)
    assert(select('#', GetMineInfo("spike")) == 11)
    assert(select('#', GetSuperWeaponInfo("nuke")) == 4)
    assert(select('#', GetBumperInfo("ram")) == 5)
    assert(select('#', GetEquipmentInfo("nitro")) == 5)
    assert(select('#', GetArmorInfo("plate")) == 5)
    local e = {GetEngineInfo("v8")}
    assert(#e == 9 and e[1] == "" and e[7] == 5 and e[8] == "" and e[9] == 1)
    assert(select('#', GetWeaponInfo("nuke")) == 0)
    assert(select('#', GetArmorInfo()) == 0)
    assert(IsValidGameDataName("v8") and IsValidGameDataName("spike"))
    assert(not IsValidGameDataName("t_gun") and not IsValidGameDataName("nothing"))
  )LUA");
  // Titles missing from the string table were added with the empty text.
  EXPECT_EQ(data->GetString("t_v8"), "");
}

TEST_F(ShopTest, ListingsFollowTheLevelLimitAndLeaveOutFittedItems) {
  // At first only gun (level 1) is listed, mission 2 adds laser (level 2), and SetDifficult(1)
  // also admits flak at 15 but not beam at 16. Items fitted in the edited car are left out, while
  // the committed car's gun still lists. A fitted superweapon with count 2 stays listed, and a
  // count of 3 empties that listing even with none fitted.
  RunLua(R"LUA(
    local function names(f)
      local n, t = f()
      assert(n == #t)
      return table.concat(t, ",")
    end
    assert(names(GetWeaponNames) == "gun", names(GetWeaponNames))
    SetCurrentMission(2)
    assert(names(GetWeaponNames) == "gun,laser")
    SetDifficult(1)
    result = names(GetWeaponNames)
    SetCarInfo("", "", "gun", "nitro", "", "ram", "v8", "plate", "nuke", 2, "spike")
    CommitCarSettings()
    SetCarInfo("", "flak", "", "nitro", "", "ram", "v8", "plate", "nuke", 2, "spike")
    assert(names(GetWeaponNames) == "gun,laser", names(GetWeaponNames))
    assert(names(GetEquipmentNames) == "radar")
    assert(names(GetBumperNames) == "" and names(GetArmorNames) == "" and names(GetEngineNames) == "")
    assert(names(GetMineNames) == "")
    assert(names(GetSuperWeaponNames) == "nuke")
    SetCarInfo("", "", "", "", "", "", "", "", "", 3, "")
    local n, t = GetSuperWeaponNames()
    assert(n == 0 and next(t) == nil)
  )LUA");
  // result was read after SetDifficult(1) but before anything was fitted.
  EXPECT_EQ(Text("t", "result"), "gun,laser,flak");
}

TEST_F(ShopTest, CarInfoEditedAndCommitted) {
  // The count 2.9 is truncated to 2. The committed car keeps a zero count until CommitCarSettings,
  // and SetCarInfo with fewer arguments clears the remaining slots to empty and 0.
  RunLua(R"LUA(
    SetCarInfo("a", "b", "c", "d", "e", "f", "g", "h", "i", 2.9, "k")
    local r = {GetCarInfo()}
    assert(#r == 11 and r[10] == 2 and r[11] == "k" and r[1] == "a" and r[9] == "i")
    assert(select(10, GetRealCarInfo()) == 0)
    CommitCarSettings()
    SetCarInfo("x")
    local c = {GetRealCarInfo()}
    assert(c[1] == "a" and c[10] == 2 and c[11] == "k")
    local e = {GetCarInfo()}
    assert(e[1] == "x" and e[2] == "" and e[10] == 0)
  )LUA");
}

TEST_F(ShopTest, ConfigurationValueAddsSuperWeaponsByCount) {
  CPCarConfig c = data->AutoEquip()[3];
  // laser 300 + gun 100 + nitro 10 + radar 15 + ram 20 + v8 60 + plate 30 + spike 50
  // + 3 x nuke 40
  EXPECT_FLOAT_EQ(data->ConfigurationValue(c), 705.0f);
  // An unknown name is priced at 0, so dropping laser takes 300 off.
  c.values[0] = "unknown";
  EXPECT_FLOAT_EQ(data->ConfigurationValue(c), 405.0f);
  // Emptying the superweapon slot removes all 3 x 40 even though the count stays 3.
  c.values[8] = "";
  EXPECT_FLOAT_EQ(data->ConfigurationValue(c), 285.0f);
}

TEST_F(ShopTest, AutoSettingTakesTheRichestSetTheBudgetAllows) {
  struct Case {
    int mission;
    float money;
    const char *fitted; // weapon in slot 1 before
    int entry;          // -1: nothing changes
    float moneyAfter;
  } cases[] = {
      // Entries by value: 100, 300, 430, 705, 300, 1565.
      {2, 1000.0f, "", 4, 700.0f},   // 5 is too dear, 4 is the first that fits
      {2, 1600.0f, "", 5, 35.0f},
      {1, 0.0f, "flak", 2, 470.0f},  // the fitted flak is credited back
      {1, 5.0f, "", -1, 5.0f},       // entry 0 costs 100
      {9, 5000.0f, "", 5, 3435.0f},  // only the six entries exist
  };
  // The cases show a scan from the last entry the mission reaches down to the first one the budget
  // covers. Mission 1 reaches only the first three entries and mission 2 reaches all six, and
  // entry 5 is still taken at mission 2 even though flak is level 15. In the flak case the fitted
  // 900 joins the budget: entries 3 and 4 are out of reach, entry 2 at 430 fits, and 900 - 430
  // leaves 470.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mission);
    data->currentMission = c.mission;
    // Each case starts from an empty car so that nothing fitted by an earlier case carries over.
    data->car = CPCarConfig{};
    data->car.values[0] = c.fitted;
    const CPCarConfig before = data->car;
    data->SetMoney(c.money);
    RunLua("AutoSetting(); money = GetMoney()");
    EXPECT_FLOAT_EQ(static_cast<float>(Number("t", "money")), c.moneyAfter);
    if (c.entry < 0) {
      EXPECT_EQ(data->car, before);
      // If nothing is bought, no money message is sent.
      EXPECT_EQ(Text("gamemenu", "got"), "");
    } else {
      EXPECT_EQ(data->car, data->AutoEquip()[c.entry]);
      char text[32];
      // The message carries the money left, with two decimals.
      std::snprintf(text, sizeof text, "change_money(%.2f)", c.moneyAfter);
      EXPECT_EQ(Text("gamemenu", "got"), text);
    }
    // AutoSetting changes only the edited car; the committed car stays empty.
    EXPECT_EQ(data->committedCar, CPCarConfig{});
  }
}

TEST_F(ShopTest, MoneyIsPostedToTheGameMenu) {
  RunLua("SetMoney(12.345); assert(math.abs(GetMoney() - 12.345) < 1e-4)");
  // 12.345 is posted rounded to two decimals.
  EXPECT_EQ(Text("gamemenu", "got"), "change_money(12.35)");
}

TEST_F(ShopTest, ActiveCarHasItsShopName) {
  // Player names map to shop car names through this table, and an empty name gives an empty one.
  const std::pair<const char *, const char *> cases[] = {
      {"bmw", "bmw_i745"}, {"zil_130_", "zil_130"}, {"uaz", "uaz_469"},
      {"audi_tt", "audi_tt"}, {"volswagen_toureg", "volk_t"}, {"gaz_3110_main", "gaz_z110"},
      {"tank", "tank"}, {"", ""}};
  for (auto [player, shop] : cases) {
    data->playerName = player;
    EXPECT_EQ(data->GetActiveCar(), shop);
  }
  data->playerName = "bmw";
  RunLua("assert(GetActiveCar() == 'bmw_i745')");
}

TEST(ShopEmptyTest, EmptyCataloguesListNothing) {
  TempDir dir;
  // The fresh folder has no shop file, so every catalogue is empty, and AutoSetting with no
  // entries leaves the money as it was.
  CPGameData data;
  EXPECT_TRUE(data.Catalogue(CPShopKind::Engine).List().empty());
  data.SetMoney(50);
  data.AutoSetting();
  EXPECT_FLOAT_EQ(data.GetMoney(), 50.0f);
}

} // namespace

namespace {

// The sample game's catalogue loads whole and its car sets name real items
// at rising prices.
TEST(SampleShopTest, CatalogueAndCarSetsAreConsistent) {
  TempDir dir;
  std::filesystem::create_directories("Data");
  std::filesystem::copy_file(std::filesystem::path(VELBROOK_GAME_DIR) / "Data" / "shop.txt", "Data/shop.txt");
  std::filesystem::copy_file(std::filesystem::path(VELBROOK_GAME_DIR) / "Data" / "strings.txt",
                             "Data/strings.txt");
  std::string log;
  // The listener is installed before construction because building CPGameData loads the catalogue,
  // and any refused row would be logged then. An empty log means every row loaded.
  GetLog().SetListener([&](int, const std::string &text) { log += text; });
  CPGameData data;
  GetLog().SetListener(nullptr);
  EXPECT_EQ(log, "");
  ASSERT_TRUE(data.LoadStrings());
  int items = 0;
  for (int k = 0; k < kShopKinds; ++k)
    for (const auto &[name, item] : data.Catalogue(static_cast<CPShopKind>(k)).List()) {
      ++items;
      EXPECT_NE(data.GetString(item.titleKey), "") << name;
    }
  EXPECT_EQ(items, 11);
  ASSERT_EQ(data.AutoEquip().size() % 3, 0u);
  float previous = 0;
  for (const CPCarConfig &set : data.AutoEquip()) {
    const CPShopKind kinds[9] = {CPShopKind::Weapon, CPShopKind::Weapon, CPShopKind::Weapon,
                                 CPShopKind::Equipment, CPShopKind::Equipment, CPShopKind::Bumper,
                                 CPShopKind::Engine, CPShopKind::Armor, CPShopKind::SuperWeapon};
    for (int i = 0; i < 9; ++i)
      if (!set.values[i].empty()) {
        EXPECT_NE(data.Catalogue(kinds[i]).Find(set.values[i]), nullptr) << set.values[i];
      }
    if (!set.mine.empty()) {
      EXPECT_NE(data.Catalogue(CPShopKind::Mine).Find(set.mine), nullptr);
    }
    const float value = data.ConfigurationValue(set);
    // Strictly rising values keep each later set richer than the earlier ones. This matters
    // because AutoSetting takes the last affordable set it reaches.
    EXPECT_GT(value, previous);
    previous = value;
  }
}

} // namespace
