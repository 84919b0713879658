#pragma once
#include <cstdint>
#include <deque>
#include <string>

struct SDL_Window;

namespace kv {

// One buffered device event: an axis movement or a button change.
struct KVMouseEvent {
    enum Kind { X, Y, Z, Button0, Button1, Button2, Button3 } kind;
    int32_t data;  // movement, or 0x80 for a press and 0 for a release
};

// The system mouse as a device: movement since the last state read, four buttons,
// and a buffer of the first 10 events since the last buffer read. Events come from
// SDL2's relative motion and buttons in the library's window, or, for tests, from a
// script file named by KORVEX2D_MOUSE_SCRIPT ("move dx dy [dz]", "press b", "release b").
class KVMouse {
public:
    static constexpr size_t kBufferSize = 10;

    void Acquire(SDL_Window* window);
    void Release();
    bool Acquired() const { return acquired_; }

    struct State {
        int32_t dx = 0, dy = 0, dz = 0;
        uint8_t buttons[4] = {0, 0, 0, 0};
    };
    State ReadState();
    // Takes up to max buffered events; false when the device cannot be read.
    bool ReadBuffer(KVMouseEvent* out, size_t max, size_t& count);

private:
    void Poll();
    void Move(int32_t dx, int32_t dy, int32_t dz);
    void Button(int b, bool down);
    void Push(KVMouseEvent e);
    void PollScript();

    bool acquired_ = false;
    SDL_Window* window_ = nullptr;
    State pending_;
    std::deque<KVMouseEvent> buffer_;
    std::string script_;
    long scriptOffset_ = 0;
};

}  // namespace kv
