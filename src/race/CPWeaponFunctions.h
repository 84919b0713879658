#pragma once

// Registers the "Weapons and shots" script family.
void RegisterWeaponFunctions();
// Registers the "Bonuses" script family.
void RegisterBonusFunctions();
// How often the scripts said the player fired (PlayerShot).
int PlayerShotCount();
