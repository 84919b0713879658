/*
 * Routes host input events to the interfaces and their scripts. Mouse events go to static
 * dispatchers, using a pointer position tracked across calls. Character and key events are posted
 * to the "interface" script category only while some interface is active. A key press also clears
 * the input manager's assign-key mode.
 */
#include "interface/CPInterfaceInput.h"

#include "gamedata/CPInputManager.h"
#include "interface/CPInterface.h"
#include "platform/input/PInput.h"
#include "script/CPScriptManager.h"

#include <algorithm>
#include <string>

namespace {

// Scan codes that, on key down, also post the control characters 8, 13 and 27.
constexpr int kScanEscape = 1, kScanBackspace = 14, kScanEnter = 28, kScanPadEnter = 156;

// True when at least one registered interface reports itself active.
bool AnyActive() {
  const auto &all = CPInterface::All();
  return std::any_of(all.begin(), all.end(), [](const CPInterface *i) { return i->IsInterfaceActive(); });
}

void Post(const char *command, const std::string &parameters) {
  if (CPScriptManager *scripts = CPScriptManager::Instance())
    scripts->PostToCategory("interface", command, parameters);
}

} // namespace

void DeliverInterfaceInput(const PInputEvent &event) {
  // Presses happen where the pointer was at that point of the frame's events.
  static bool moved = false;
  static float x = 0.0f, y = 0.0f;
  // Until the first mouse move arrives, button events use the polled pointer state. After one
  // arrives, moved stays true and the position comes only from move events.
  if (!moved)
    if (const PInput *input = PInput::Instance()) {
      x = static_cast<float>(input->State().mouseX);
      y = static_cast<float>(input->State().mouseY);
    }
  switch (event.type) {
  case PInputEvent::MouseMove:
    moved = true;
    x = static_cast<float>(event.x);
    y = static_cast<float>(event.y);
    CPInterface::DispatchMouseMove(x, y);
    break;
  case PInputEvent::MouseDown:
    CPInterface::DispatchMouseDown(event.code, x, y);
    break;
  case PInputEvent::MouseUp:
    CPInterface::DispatchMouseUp(event.code, x, y);
    break;
  case PInputEvent::Char:
    // Only the low byte is posted, as a decimal string, so code 0x441 posts "65".
    if (AnyActive())
      Post("char", std::to_string(event.code & 0xFF));
    break;
  case PInputEvent::KeyDown:
    if (!AnyActive())
      break;
    Post("key_down", std::to_string(event.code) + "," + KeyName(event.code));
    // The key the controls menu waited for has come.
    if (CPInputManager *actions = CPInputManager::Instance())
      actions->assignKeyMode = false;
    // The control character is posted after key_down, so scripts see both events for these keys.
    if (event.code == kScanBackspace)
      Post("char", "8");
    else if (event.code == kScanEnter || event.code == kScanPadEnter)
      Post("char", "13");
    else if (event.code == kScanEscape)
      Post("char", "27");
    break;
  default:
    break;
  }
}
