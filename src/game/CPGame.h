#pragma once

#include <string>
#include <vector>

// What the command line asked of the game. The launcher passes nothing.
struct GameOptions {
  // Straight into a race on this level (Data\Levels\<name>.lvl), skipping
  // the menus; empty: the title and the menus.
  std::string race;
  bool help = false;
};

// False with a one-line reason when the arguments are not usable.
bool ParseGameOptions(const std::vector<std::string> &args, GameOptions &options, std::string &why);
const char *GameUsage();

// The scripts the game starts, in this order, when the game folder has them
// (the race script follows them).
const std::vector<std::string> &GameScripts();
// The scripts started before the race script when the game goes straight
// into a race.
const std::vector<std::string> &RaceOnlyScripts();
// The script that runs the races: one when the game is asked for a race
// directly, else each race the menus start.
constexpr const char *kRaceScript = "race";
// The main menu; its end (the player's "Exit") ends the game.
constexpr const char *kMenuScript = "mainmenu";
// The race's interface scripts: the HUD, and the race messages with the
// results screen. They run for the whole game and wait for the race's calls.
constexpr const char *kHudScript = "gamemenu";
constexpr const char *kRaceMessagesScript = "game_interface";
// The category of scripts that hear the game's own keys during a race
// ("escape").
constexpr const char *kRaceCategory = "game";

struct PInputEvent;

// The music stops while the game's window is not in focus (the host stands
// the game still then) and goes on from there when the focus comes back.
void MusicFollowsFocus(const PInputEvent &event);

// Loads Actions.cfg; when the game folder has none, writes the default
// bindings there first (said in the log). False when no bindings could be
// loaded at all.
bool LoadGameControls();

// The game in its window: the engine started in the current directory (the
// game folder), the host opened, the game's scripts started, frames until
// the player quits. Returns the exit status: 0 after a clean quit, 1 when
// the game cannot run here (no display, no graphics device), said in one
// line on standard error.
int GameMain(const GameOptions &options = {});
