/*
 * Presents the mouse as a buffered device fed by SDL2 events or a test script. Acquire binds a
 * window and a script file; Poll drains both into Move and Button, which add to the pending
 * movement and push buffered events. ReadState and ReadBuffer each poll first, so reading is what
 * advances the device, and Release drops the window, pending state and buffer.
 */
#include "KVMouse.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv {

void KVMouse::Acquire(SDL_Window* window) {
    // Acquiring again starts from an empty state and a fresh script offset.
    Release();
    window_ = window;
    acquired_ = true;
    const char* script = std::getenv("KORVEX2D_MOUSE_SCRIPT");
    script_ = script ? script : "";
    scriptOffset_ = 0;
    if (window_) {
        // Events from before the display opened are not the device's.
        SDL_PumpEvents();
        // This range covers motion, button and wheel events.
        SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    }
}

void KVMouse::Release() {
    acquired_ = false;
    window_ = nullptr;
    pending_ = State{};
    buffer_.clear();
}

void KVMouse::Push(KVMouseEvent e) {
    // A full buffer loses the newer events, as the device's does.
    if (buffer_.size() < kBufferSize) buffer_.push_back(e);
}

void KVMouse::Move(int32_t dx, int32_t dy, int32_t dz) {
    pending_.dx += dx;
    pending_.dy += dy;
    pending_.dz += dz;
    // Each non-zero axis becomes its own event, so a diagonal move fills two slots.
    if (dx) Push({KVMouseEvent::X, dx});
    if (dy) Push({KVMouseEvent::Y, dy});
    if (dz) Push({KVMouseEvent::Z, dz});
}

void KVMouse::Button(int b, bool down) {
    // Only buttons 0 to 3 exist; other numbers change nothing.
    if (b < 0 || b > 3) return;
    pending_.buttons[b] = down ? 0x80 : 0;
    Push({static_cast<KVMouseEvent::Kind>(KVMouseEvent::Button0 + b), down ? 0x80 : 0});
}

void KVMouse::PollScript() {
    // The file is reopened on each poll and read from where the last complete line ended, so lines
    // appended meanwhile are taken exactly once.
    FILE* f = std::fopen(script_.c_str(), "r");
    if (!f) return;
    if (std::fseek(f, scriptOffset_, SEEK_SET) == 0) {
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            if (!std::strchr(line, '\n')) break;  // a line still being written
            scriptOffset_ = std::ftell(f);
            int a = 0, b = 0, c = 0;
            // "move dx dy" without a third number moves z by 0.
            if (std::sscanf(line, "move %d %d %d", &a, &b, &c) >= 2) Move(a, b, c);
            else if (std::sscanf(line, "press %d", &a) == 1) Button(a, true);
            else if (std::sscanf(line, "release %d", &a) == 1) Button(a, false);
        }
    }
    std::fclose(f);
}

void KVMouse::Poll() {
    if (!script_.empty()) PollScript();
    if (!window_) return;
    SDL_PumpEvents();
    SDL_Event ev[64];
    int n;
    const Uint32 id = SDL_GetWindowID(window_);
    while ((n = SDL_PeepEvents(ev, 64, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEWHEEL)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = ev[i];
            // Only the foreground window's mouse counts: the device is non-exclusive, foreground.
            switch (e.type) {
            case SDL_MOUSEMOTION:
                // Touch-generated mouse motion is left out, and only the relative movement is
                // used.
                if (e.motion.windowID == id && e.motion.which != SDL_TOUCH_MOUSEID) Move(e.motion.xrel, e.motion.yrel, 0);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.windowID != id) break;
                // The device numbers left, right, middle, then the first extra button.
                static const int order[6] = {-1, 0, 2, 1, 3, -1};
                // SDL numbers left 1, middle 2, right 3 and the first extra button 4; the table
                // maps these to 0, 2, 1 and 3, and any other button to nothing.
                const int b = e.button.button < 6 ? order[e.button.button] : -1;
                if (b >= 0) Button(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                // Each wheel step counts as 120 units of z.
                if (e.wheel.windowID == id) Move(0, 0, e.wheel.y * 120);
                break;
            default: break;
            }
        }
    }
    // Nobody else reads this window's queue; keep it from filling up.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

KVMouse::State KVMouse::ReadState() {
    Poll();
    State s = pending_;
    // Movement is used up by the read, while buttons keep their last state.
    pending_.dx = pending_.dy = pending_.dz = 0;
    return s;
}

bool KVMouse::ReadBuffer(KVMouseEvent* out, size_t max, size_t& count) {
    count = 0;
    // Unlike ReadState, the buffer cannot be read before Acquire.
    if (!acquired_) return false;
    Poll();
    // Events beyond max stay buffered for the next read, oldest first.
    while (count < max && !buffer_.empty()) {
        out[count++] = buffer_.front();
        buffer_.pop_front();
    }
    return true;
}

}  // namespace kv
