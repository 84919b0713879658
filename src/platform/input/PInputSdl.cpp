/*
 * Turns SDL2's event queue into PInput events on each Read: keys by scancode, typed text decoded
 * to Latin-1, mouse positions scaled from window to screen pixels, the wheel in steps of 120, and
 * controller buttons and axes both as pad events and, for some, as keys. The controller subsystem
 * is started in the constructor and stopped in the destructor only if it started. stickKey_
 * remembers the left stick's arrow between calls so each crossing of the threshold gives exactly
 * one down and one up.
 */
#include "platform/input/PInputSdl.h"

#include "core/CPLog.h"

#include <SDL.h>

namespace {

constexpr int kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kEsc = 1, kSpace = 57;
// The left stick counts as an arrow key once it is past half its travel either way.
constexpr float kStickThreshold = 0.5f;

int PadKey(int button) {
  // 0 for buttons with no key, which Read then skips.
  switch (button) {
  case SDL_CONTROLLER_BUTTON_DPAD_UP: return kUp;
  case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kDown;
  case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kLeft;
  case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kRight;
  case SDL_CONTROLLER_BUTTON_A: return kEnter;
  case SDL_CONTROLLER_BUTTON_B:
  case SDL_CONTROLLER_BUTTON_START: return kEsc;
  case SDL_CONTROLLER_BUTTON_X: return kSpace;
  default: return 0;
  }
}

// The left, right, middle and first extra buttons as the interfaces number them.
int MouseButton(int sdlButton) {
  // -1 for any other button, which Read drops.
  switch (sdlButton) {
  case SDL_BUTTON_LEFT: return 0;
  case SDL_BUTTON_RIGHT: return 1;
  case SDL_BUTTON_MIDDLE: return 2;
  case SDL_BUTTON_X1: return 3;
  default: return -1;
  }
}

// Window pixels to screen pixels, for a window the player has resized.
void ToScreen(const PInput &input, Uint32 windowId, int &x, int &y) {
  // Size stays 0 when the window id is unknown, leaving the coordinates as SDL gave them.
  int w = 0, h = 0;
  if (SDL_Window *window = SDL_GetWindowFromID(windowId))
    SDL_GetWindowSize(window, &w, &h);
  if (w > 0 && h > 0) {
    // Window 2048x1536 on a 1024x768 screen: x 1000 becomes 1000 * 1024 / 2048 = 500; the product
    // is taken in long long so large values do not overflow int.
    x = static_cast<int>(static_cast<long long>(x) * input.ScreenWidth() / w);
    y = static_cast<int>(static_cast<long long>(y) * input.ScreenHeight() / h);
  }
}

// UTF-8 to Latin-1; characters beyond it are dropped.
void PushText(PInput &input, const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    unsigned code = *p++;
    if (code >= 0x80) {
      // The lead byte gives the number of continuation bytes and the mask keeps its payload bits:
      // C3 A9 gives 3, then (3 << 6) | 29 hex = E9.
      int more = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
      code &= 0x3F >> more;
      for (; more > 0 && (*p & 0xC0) == 0x80; --more)
        code = (code << 6) | (*p++ & 0x3F);
      // Cut-off sequences and code points above 255 are skipped; scanning resumes at the byte that
      // ended the sequence.
      if (more > 0 || code > 0xFF)
        continue;
    }
    input.Push({PInputEvent::Char, static_cast<int>(code)});
  }
}

} // namespace

PInputSdl::PInputSdl() {
  // A failure is only logged; controllers_ then stops the destructor from quitting a subsystem
  // that never started.
  controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!controllers_)
    GetLog().Print(1, "Input: no game controllers (%s)\n", SDL_GetError());
}

PInputSdl::~PInputSdl() {
  if (controllers_)
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void PInputSdl::StickToKeys(PInput &input, int axis, float value) {
  // Axis 0 is horizontal (negative left), axis 1 vertical (negative up): -0.7 on axis 0 wants
  // kLeft, 0.3 wants nothing.
  int want = value <= -kStickThreshold ? (axis == 0 ? kLeft : kUp)
             : value >= kStickThreshold ? (axis == 0 ? kRight : kDown)
                                        : 0;
  int &held = stickKey_[axis];
  // Moving within one zone pushes nothing; swinging from left to right releases left and presses
  // right in one call.
  if (want == held)
    return;
  if (held)
    input.Push({PInputEvent::KeyUp, held});
  if (want)
    input.Push({PInputEvent::KeyDown, want});
  held = want;
}

void PInputSdl::Read(PInput &input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_QUIT:
      input.Push({PInputEvent::Quit});
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        PInputEvent r{PInputEvent::Resized};
        r.x = e.window.data1;
        r.y = e.window.data2;
        input.Push(r);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        input.Push({PInputEvent::FocusLost});
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        input.Push({PInputEvent::FocusGained});
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        input.Push({PInputEvent::Quit});
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat is dropped so each press gives one down.
      if (e.key.repeat)
        break;
      if (int key = PInputKeyFromScancode(e.key.keysym.scancode))
        input.Push({e.type == SDL_KEYDOWN ? PInputEvent::KeyDown : PInputEvent::KeyUp, key});
      break;
    case SDL_TEXTINPUT:
      PushText(input, e.text.text);
      break;
    case SDL_MOUSEMOTION: {
      // Mouse motion SDL makes from touches is ignored.
      if (e.motion.which == SDL_TOUCH_MOUSEID)
        break;
      PInputEvent m{PInputEvent::MouseMove};
      m.x = e.motion.x;
      m.y = e.motion.y;
      ToScreen(input, e.motion.windowID, m.x, m.y);
      // The movement is the change in scaled position against the state, not SDL's own relative
      // motion.
      m.dx = m.x - input.State().mouseX;
      m.dy = m.y - input.State().mouseY;
      input.Push(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = MouseButton(e.button.button);
      if (b < 0)
        break;
      int x = e.button.x, y = e.button.y;
      ToScreen(input, e.button.windowID, x, y);
      // A press at a new spot moves the pointer first, because Push stamps button events with the
      // state's position.
      if (x != input.State().mouseX || y != input.State().mouseY) {
        PInputEvent m{PInputEvent::MouseMove};
        m.x = x;
        m.y = y;
        m.dx = x - input.State().mouseX;
        m.dy = y - input.State().mouseY;
        input.Push(m);
      }
      input.Push({e.type == SDL_MOUSEBUTTONDOWN ? PInputEvent::MouseDown : PInputEvent::MouseUp, b});
      break;
    }
    case SDL_MOUSEWHEEL: {
      PInputEvent w{PInputEvent::MouseWheel};
      // A flipped wheel is turned back so away from the player stays positive; each SDL step is
      // 120.
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      w.dz = y * 120;
      if (w.dz)
        input.Push(w);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Opened controllers are not stored; removal finds them again by instance id.
      if (SDL_GameControllerOpen(e.cdevice.which)) {
        GetLog().Print(0, "Input: game controller \"%s\"\n", SDL_GameControllerNameForIndex(e.cdevice.which));
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (SDL_GameController *pad = SDL_GameControllerFromInstanceID(e.cdevice.which))
        SDL_GameControllerClose(pad);
      // Both stick arrows are released on any removal so no arrow stays held.
      for (int axis = 0; axis < 2; ++axis)
        StickToKeys(input, axis, 0.0f);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      // SDL's button number is passed as the pad code; Push drops codes outside its range.
      input.Push({down ? PInputEvent::PadButtonDown : PInputEvent::PadButtonUp, e.cbutton.button});
      if (int key = PadKey(e.cbutton.button))
        input.Push({down ? PInputEvent::KeyDown : PInputEvent::KeyUp, key});
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      PInputEvent a{PInputEvent::PadAxis, e.caxis.axis};
      // -32768 gives just below -1, which Push clamps.
      a.value = e.caxis.value / 32767.0f;
      input.Push(a);
      // Only the left stick drives arrows, X as axis 0 and Y as axis 1.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        StickToKeys(input, e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1, a.value);
      break;
    }
    default:
      break;
    }
  }
}
