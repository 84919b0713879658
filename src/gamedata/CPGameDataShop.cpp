// The shop's catalogues, the car configuration's price, money and auto-equip.
#include "core/CPFileReader.h"
#include "core/CPLog.h"
#include "core/CPTextReader.h"
#include "core/CPTokenizer.h"
#include "gamedata/CPGameData.h"
#include "script/CPScriptManager.h"

#include <cstdio>
#include <cstring>

namespace {

// Two decimals, e.g. 1234.5 becomes "1234.50".
std::string MoneyText(float money) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(money));
  return text;
}

// Sends the amount as text to the gamemenu script's change_money handler; nothing happens without
// a script manager.
void PostMoney(float money) {
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToScript("gamemenu", "change_money", MoneyText(money));
}

std::vector<std::string> Split(const std::string &line) {
  std::vector<std::string> fields;
  CPTokenizer tokens(line, ";", true);
  std::string field;
  while (tokens.NextToken(field))
    fields.push_back(field);
  return fields;
}

// A "none" field becomes the empty string, which ConfigurationValue counts as no item.
std::string Fitted(const std::string &field) { return field == "none" ? std::string() : field; }

} // namespace

// A file that fails to load returns false with the old catalogues kept; otherwise all are cleared
// first. Lines that are not value lines name a section, and value lines under an unknown section
// are skipped.
bool CPGameData::LoadShop(const std::string &path) {
  CPFileReader file(path, false);
  if (FAILED(file.Load()))
    return false;
  for (auto &catalogue : catalogues_)
    catalogue.Clear();
  autoEquip_.clear();

  CPTextReader reader(file.Data(), file.Size());
  std::string line;
  int kind = -1; // a catalogue, kShopKinds for the auto-equip list
  while (reader.ReadLine(line)) {
    if (!reader.IsValueLine()) {
      kind = -1;
      for (int k = 0; k < kShopKinds; ++k)
        if (line == ShopSection(static_cast<CPShopKind>(k)))
          kind = k;
      if (line == "autoequip")
        kind = kShopKinds;
      if (kind < 0)
        GetLog().Print(0, "%s: unknown section [%s]\n", path.c_str(), line.c_str());
      continue;
    }
    if (kind < 0)
      continue;
    std::vector<std::string> f = Split(line);
    if (kind == kShopKinds) {
      // An autoequip line holds nine item values, the super weapon count and the mine.
      if (f.size() != 11) {
        GetLog().Print(0, "%s line %zu: a car set needs 11 values\n", path.c_str(), reader.LineCount());
        continue;
      }
      CPCarConfig config;
      for (int i = 0; i < 9; ++i)
        config.values[i] = Fitted(f[i]);
      config.superWeaponCount = LeadingInt(f[9]);
      config.mine = Fitted(f[10]);
      autoEquip_.push_back(config);
      continue;
    }
    const char *layout = ShopLayout(static_cast<CPShopKind>(kind));
    const std::size_t numbers = std::strlen(layout);
    // An item line is name, title key, one field per layout letter, description key and level: the
    // weapons layout "iififfiff" has 9 letters, so 13 fields.
    if (f.size() != numbers + 4 || f[0].empty()) {
      GetLog().Print(0, "%s line %zu: [%s] items have %zu fields\n", path.c_str(), reader.LineCount(),
                     ShopSection(static_cast<CPShopKind>(kind)), numbers + 4);
      continue;
    }
    CPShopItem item;
    item.titleKey = f[1];
    for (std::size_t i = 0; i < numbers; ++i) {
      const std::string &text = f[2 + i];
      // Letters 'i' are read as integers, the others as floats, both stored as double.
      item.numbers.push_back(layout[i] == 'i' ? static_cast<double>(LeadingInt(text))
                                              : static_cast<double>(LeadingFloat(text)));
    }
    item.descriptionKey = f[2 + numbers];
    item.level = LeadingInt(f[3 + numbers]);
    // A repeated name replaces the earlier item.
    catalogues_[kind].Add(f[0], item);
  }
  return true;
}

// Sums the catalogue prices of the named items; the super weapon price is multiplied by its count
// as a 64-bit integer before conversion.
float CPGameData::ConfigurationValue(const CPCarConfig &config) const {
  float value = 0.0f;
  auto add = [&](CPShopKind kind, const std::string &name) {
    if (name.empty())
      return;
    // An item the catalogue does not hold is worth nothing.
    if (const CPShopItem *item = Catalogue(kind).Find(name))
      value += static_cast<float>(item->Price());
  };
  for (int i = 0; i < 3; ++i)
    add(CPShopKind::Weapon, config.Weapon(i));
  add(CPShopKind::Equipment, config.Equipment(0));
  add(CPShopKind::Equipment, config.Equipment(1));
  add(CPShopKind::Armor, config.Armor());
  add(CPShopKind::Bumper, config.Bumper());
  add(CPShopKind::Engine, config.Engine());
  add(CPShopKind::Mine, config.mine);
  if (!config.SuperWeapon().empty())
    if (const CPShopItem *item = Catalogue(CPShopKind::SuperWeapon).Find(config.SuperWeapon()))
      value += static_cast<float>(static_cast<std::int64_t>(item->Price()) * config.superWeaponCount);
  return value;
}

void CPGameData::AutoSetting() {
  // The budget counts the current car's items as if sold back: money 100 and a car worth 400 give
  // 500.
  const float budget = money_ + ConfigurationValue(car);
  // Only the first 3 × currentMission sets are candidates, e.g. mission 2 tries index 5 down to 0;
  // an empty list or a mission below 1 leaves last below 0 and nothing changes.
  long last = 3L * currentMission - 1;
  if (last >= static_cast<long>(autoEquip_.size()))
    last = static_cast<long>(autoEquip_.size()) - 1;
  // Takes the highest candidate the budget covers; when none fits, car and money stay as they
  // were.
  for (long i = last; i >= 0; --i) {
    const float value = ConfigurationValue(autoEquip_[static_cast<std::size_t>(i)]);
    if (value <= budget) {
      car = autoEquip_[static_cast<std::size_t>(i)];
      money_ = budget - value;
      PostMoney(money_);
      return;
    }
  }
}

void CPGameData::SetMoney(float amount) {
  money_ = amount;
  PostMoney(money_);
}

// Maps some player names to their shop names; any other name is returned unchanged.
std::string CPGameData::GetActiveCar() const {
  static const std::pair<const char *, const char *> kShopNames[] = {
      {"audi_tt", "audi_tt"},  {"bmw", "bmw_i745"}, {"gaz_3110_main", "gaz_z110"},
      {"volswagen_toureg", "volk_t"}, {"uaz", "uaz_469"}, {"zil_130_", "zil_130"},
  };
  for (const auto &[player, shop] : kShopNames)
    if (playerName == player)
      return shop;
  return playerName;
}
