#pragma once

struct PInputEvent;

// The host hands every input event here. Mouse movement and buttons go to
// the interfaces; while one is active, typed characters are posted as
// "char" (the Latin-1 code; backspace 8, enter 13, escape 27) and key
// presses as "key_down" (the binding scan code and the key's name) to the
// interface scripts; a key press ends the controls menu's wait for a key.
void DeliverInterfaceInput(const PInputEvent &event);
