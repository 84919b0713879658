/*
 * Works on the window holding the current OpenGL context. Going full screen first picks the
 * display mode closest to the window's current size and gives it to the window, then switches;
 * going back skips the mode search. Every failure returns false with the reason in why.
 * PWindowDisplayNamed only checks two environment variables.
 */
#include "platform/input/PWindow.h"

#include <SDL.h>

#include <cstdlib>

bool PWindowSetFullScreen(bool on, std::string &why) {
  SDL_Window *window = SDL_GL_GetCurrentWindow();
  if (!window) {
    why = "no game window";
    return false;
  }
  if (on) {
    SDL_DisplayMode want{}, got{};
    SDL_GetWindowSize(window, &want.w, &want.h);
    int display = SDL_GetWindowDisplayIndex(window);
    // A negative display index is SDL's error result.
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got)) {
      why = std::string("no display mode near the window's size: ") + SDL_GetError();
      return false;
    }
    if (SDL_SetWindowDisplayMode(window, &got) != 0) {
      why = SDL_GetError();
      return false;
    }
  }
  if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN : 0) != 0) {
    why = SDL_GetError();
    return false;
  }
  return true;
}

bool PWindowDisplayNamed() {
  // A variable set to an empty string counts as not named.
  for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char *value = std::getenv(name); value && *value)
      return true;
  return false;
}
