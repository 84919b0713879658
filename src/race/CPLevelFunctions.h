#pragma once

// Adds the "Levels" family to the main script table. The host calls it at
// start-up, before the scripts load.
void RegisterLevelFunctions();

// Adds the game camera's part of the "Cameras" family.
void RegisterCameraFunctions();
