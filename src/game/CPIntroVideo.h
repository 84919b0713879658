#pragma once

class CPHost;

// The video the game opens with, in Data\Video.
constexpr const char *kIntroVideo = "intro.avi";

// Plays Data\Video\<name> full screen, with its sound, in the host's frames
// until it ends, the player presses a key, clicks or presses a controller
// button, or quits. A video that cannot be played is skipped (the log says
// why). Returns whether the player skipped it.
bool PlayIntroVideo(CPHost &host, const char *name = kIntroVideo);
