#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

enum class CPShopKind { Weapon, Mine, SuperWeapon, Bumper, Equipment, Armor, Engine };
constexpr int kShopKinds = 7;

// The numbers of a record after the title key, price first: 'i' for a 32-bit
// integer, 'f' for a float.
const char *ShopLayout(CPShopKind kind);
// The section name of the kind in the catalogue file.
const char *ShopSection(CPShopKind kind);

struct CPShopItem {
  std::string titleKey;
  // Integers and floats alike, each exact in its own type.
  std::vector<double> numbers;
  std::string descriptionKey;
  std::int32_t level = 0;

  std::int32_t Price() const { return numbers.empty() ? 0 : static_cast<std::int32_t>(numbers[0]); }
};

// Items by name for look-ups, and the same items in insertion order for
// listing.
class CPShopCatalogue {
public:
  CPShopCatalogue() { byName_.reserve(100); }

  // A name added again replaces the record in both.
  void Add(const std::string &name, const CPShopItem &item);
  const CPShopItem *Find(const std::string &name) const;
  const std::vector<std::pair<std::string, CPShopItem>> &List() const { return list_; }
  void Clear();

private:
  std::unordered_map<std::string, CPShopItem> byName_;
  std::vector<std::pair<std::string, CPShopItem>> list_;
};

// The car's fitted items: values 1-9 of the configuration as scripts see it
// (weapons 1-3, equipment 1-2, bumper, engine, armour, super weapon), value 10
// the super-weapon count, value 11 the mine. "" is nothing fitted.
struct CPCarConfig {
  std::array<std::string, 9> values;
  std::int32_t superWeaponCount = 0;
  std::string mine;

  const std::string &Weapon(int slot) const { return values[slot]; }
  const std::string &Equipment(int slot) const { return values[3 + slot]; }
  const std::string &Bumper() const { return values[5]; }
  const std::string &Engine() const { return values[6]; }
  const std::string &Armor() const { return values[7]; }
  const std::string &SuperWeapon() const { return values[8]; }

  bool operator==(const CPCarConfig &) const = default;
};
