#pragma once

#include <string>
#include <vector>

// The scripts the game starts, in this order, when the game folder has them.
const std::vector<std::string> &GameScripts();

// The game in its window: the engine started in the current directory (the
// game folder), the host opened, the game's scripts started, frames until
// the player quits. Returns the exit status: 0 after a clean quit, 1 when
// the game cannot run here (no display, no graphics device), said in one
// line on standard error.
int GameMain();
