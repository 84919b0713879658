#pragma once

// Adds the "Game objects" family to the main script table. The host calls
// it at start-up, before the scripts load.
void RegisterGameObjectFunctions();
