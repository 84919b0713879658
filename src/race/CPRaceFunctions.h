#pragma once

// Adds the "Race rules, rounds, timers and checkpoints" family to the main
// script table. The host calls it at start-up, before the scripts load.
void RegisterRaceFunctions();

// Adds the functions a demonstration race reads its results with and drives
// the player's car by the AI with.
void RegisterRaceDemoFunctions();
