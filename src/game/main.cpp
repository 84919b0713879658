#include "game/CPGame.h"

// Runs in the current directory, the game folder; arguments are not used.
int main() { return GameMain(); }
