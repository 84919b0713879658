/*
 * Keeps one PInputState and this frame's event list for the game, fed by the sources it owns. Poll
 * clears the list and the mouse movement, then asks each source in the order it was added to Read,
 * and each source calls Push once per event. Push checks the event's code, brings the state up to
 * date and records the event, so the state after Poll matches the events in order. The constructor
 * registers the object as the one Instance returns.
 */
#include "platform/input/PInput.h"

#include <algorithm>

PInputSource::~PInputSource() = default;

PInput *PInput::instance_ = nullptr;

// The latest PInput constructed becomes the instance; the destructor clears it only while it still
// points here, so destroying an older one keeps a newer registration.
PInput::PInput() { instance_ = this; }

PInput::~PInput() {
  if (instance_ == this)
    instance_ = nullptr;
}

void PInput::AddSource(std::unique_ptr<PInputSource> source) {
  if (source)
    sources_.push_back(std::move(source));
}

void PInput::SetScreenSize(int width, int height) {
  // Sizes below 1 become 1 so every clamp range (0 to size - 1) here and in Push is valid;
  // std::clamp with hi below lo is undefined.
  screenWidth_ = std::max(width, 1);
  screenHeight_ = std::max(height, 1);
  // Keeps the pointer on a shrunk screen: going from 1024 to 640 wide moves mouseX 900 to 639.
  state_.mouseX = std::clamp(state_.mouseX, 0, screenWidth_ - 1);
  state_.mouseY = std::clamp(state_.mouseY, 0, screenHeight_ - 1);
}

void PInput::Poll() {
  events_.clear();
  // Only the movement is per frame; keys, buttons, axes, quit and focus carry over between polls.
  state_.mouseDx = state_.mouseDy = state_.mouseDz = 0;
  for (auto &source : sources_)
    source->Read(*this);
}

void PInput::Push(const PInputEvent &event) {
  PInputEvent e = event;
  switch (e.type) {
  case PInputEvent::KeyDown:
  case PInputEvent::KeyUp:
    // Code 0 is refused along with out-of-range codes, since sources use 0 for a key with no code.
    if (e.code <= 0 || e.code >= kPInputKeys)
      return;
    state_.keys[e.code] = e.type == PInputEvent::KeyDown;
    break;
  case PInputEvent::MouseMove:
    // Only the position is clamped; dx and dy stay as given, so pushing against an edge still
    // reports movement.
    e.x = std::clamp(e.x, 0, screenWidth_ - 1);
    e.y = std::clamp(e.y, 0, screenHeight_ - 1);
    state_.mouseX = e.x;
    state_.mouseY = e.y;
    state_.mouseDx += e.dx;
    state_.mouseDy += e.dy;
    break;
  case PInputEvent::MouseWheel:
    state_.mouseDz += e.dz;
    break;
  case PInputEvent::MouseDown:
  case PInputEvent::MouseUp:
    if (e.code < 0 || e.code >= kPInputMouseButtons)
      return;
    state_.mouseButtons[e.code] = e.type == PInputEvent::MouseDown;
    // Button events carry the state's pointer position, not their own.
    e.x = state_.mouseX;
    e.y = state_.mouseY;
    break;
  case PInputEvent::PadButtonDown:
  case PInputEvent::PadButtonUp:
    if (e.code < 0 || e.code >= kPInputPadButtons)
      return;
    state_.padButtons[e.code] = e.type == PInputEvent::PadButtonDown;
    break;
  case PInputEvent::PadAxis:
    if (e.code < 0 || e.code >= kPInputPadAxes)
      return;
    state_.padAxes[e.code] = std::clamp(e.value, -1.0f, 1.0f);
    break;
  case PInputEvent::Quit:
    state_.quit = true;
    break;
  case PInputEvent::FocusLost:
    // FocusLost is recorded before the releases it causes; each release goes back through Push,
    // clearing the state and recording its own event, and the return keeps FocusLost from being
    // recorded twice.
    state_.focused = false;
    events_.push_back(e);
    // Keys let go while another window had the keyboard never come back up.
    for (int code = 0; code < kPInputKeys; ++code)
      if (state_.keys[code])
        Push({PInputEvent::KeyUp, code});
    // Pad buttons and axes keep their state across a focus loss.
    for (int b = 0; b < kPInputMouseButtons; ++b)
      if (state_.mouseButtons[b])
        Push({PInputEvent::MouseUp, b});
    return;
  case PInputEvent::FocusGained:
    state_.focused = true;
    break;
  case PInputEvent::Char:
  // Recorded as events only; Resized does not change the size positions are clamped to.
  case PInputEvent::Resized:
    break;
  }
  events_.push_back(e);
}
