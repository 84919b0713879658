#pragma once

#include <string>

// The game window that the graphics device drew its context on.

// Switches it to full screen at its own size (a display mode change), or
// back. False with the reason when there is no window or the mode is refused.
bool PWindowSetFullScreen(bool on, std::string &why);
// Whether a display to open windows on is named in the environment.
bool PWindowDisplayNamed();
