/*
 * Supplies each shop kind's section header and numeric field layout for the shop loader, and a
 * catalogue that finds items by name through a map while a list keeps them in the order first
 * added.
 */
#include "gamedata/CPShopCatalogue.h"

// One letter per numeric field, 'i' for an integer and any other for a float; an unlisted kind
// gets "i".
const char *ShopLayout(CPShopKind kind) {
  switch (kind) {
  case CPShopKind::Weapon:
    return "iififfiff";
  case CPShopKind::Mine:
    return "iiffifff";
  case CPShopKind::SuperWeapon:
    return "i";
  case CPShopKind::Bumper:
  case CPShopKind::Equipment:
  case CPShopKind::Armor:
    return "if";
  case CPShopKind::Engine:
    return "ifffff";
  }
  return "i";
}

const char *ShopSection(CPShopKind kind) {
  switch (kind) {
  case CPShopKind::Weapon:
    return "weapons";
  case CPShopKind::Mine:
    return "mines";
  case CPShopKind::SuperWeapon:
    return "superweapons";
  case CPShopKind::Bumper:
    return "bumpers";
  case CPShopKind::Equipment:
    return "equipment";
  case CPShopKind::Armor:
    return "armor";
  case CPShopKind::Engine:
    return "engines";
  }
  return "";
}

void CPShopCatalogue::Add(const std::string &name, const CPShopItem &item) {
  // A name already present is replaced in both the map and the list, keeping its list position.
  auto [it, added] = byName_.insert_or_assign(name, item);
  (void)it;
  if (!added) {
    for (auto &entry : list_)
      if (entry.first == name)
        entry.second = item;
    return;
  }
  list_.emplace_back(name, item);
}

const CPShopItem *CPShopCatalogue::Find(const std::string &name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

void CPShopCatalogue::Clear() {
  byName_.clear();
  list_.clear();
}
