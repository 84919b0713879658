/*
 * Exposes C entry points for mouse, pointer, window, memory and message-box queries. Each takes an
 * input parameter block, its size and an optional output buffer of 32-bit slots. They share the
 * library state returned by Lib(). The mouse commands accumulate relative motion into
 * mouseX/mouseY, clamped to the display, and the pointer commands keep a show/hide counter. Memory
 * results are byte counts capped at INT32_MAX so they fit the int return.
 */
#include <SDL.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "KVLibrary.h"
#include "KVParams.h"
#include "Korvex2DDll.h"

using namespace kv;

namespace {

// What the library's surfaces may use in all: the budget that video-memory queries report.
constexpr uint64_t kVideoBudget = uint64_t{256} << 20;

// 4 GiB, for example, reports as 2147483647.
int32_t Bytes32(uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX)); }

// Writes slot index of the caller's buffer as four raw bytes; a null buffer skips the write.
void Put32(void* out, int index, int32_t v) {
    if (out) std::memcpy(static_cast<uint8_t*>(out) + index * 4, &v, 4);
}

// Small moves (|delta| <= 10) pass through one-to-one and larger ones are multiplied by speed; pos
// 100, delta 20, speed 2 gives 140. The 64-bit arithmetic keeps delta * speed from overflowing
// before the clamp, and size 0 clamps to 0.
int32_t MoveAxis(int32_t pos, int32_t delta, int32_t speed, int32_t size) {
    const int64_t d = static_cast<int64_t>(delta);
    const int64_t moved = pos + (d >= -10 && d <= 10 ? d : d * speed);
    return static_cast<int32_t>(std::clamp<int64_t>(moved, 0, std::max(size - 1, 0)));
}

// Reads "Name: value kB" lines and converts the matching value from kB to bytes. The key must
// include its colon, and a missing file or key gives 0.
uint64_t MemInfo(const char* key) {
    std::ifstream f("/proc/meminfo");
    std::string name;
    uint64_t kb;
    std::string unit;
    while (f >> name >> kb) {
        std::getline(f, unit);
        if (name == key) return kb * 1024;
    }
    return 0;
}

}  // namespace

extern "C" {

// Returns 0 without writing anything while the library is closed or the mouse is not acquired.
// Otherwise it fills six slots: x, y, the buttons (high bit of each state byte), then the raw dx
// and dy.
int UpdateMouseKV(const void*, int, void* out) {
    KVLibrary& L = Lib();
    if (!L.open || !L.mouse.Acquired()) return 0;
    const KVMouse::State s = L.mouse.ReadState();
    L.mouseX = MoveAxis(L.mouseX, s.dx, L.mouseSpeed, L.display.Width());
    L.mouseY = MoveAxis(L.mouseY, s.dy, L.mouseSpeed, L.display.Height());
    Put32(out, 0, L.mouseX);
    Put32(out, 1, L.mouseY);
    Put32(out, 2, (s.buttons[0] & 0x80) ? 1 : 0);
    Put32(out, 3, (s.buttons[1] & 0x80) ? 1 : 0);
    Put32(out, 4, s.dx);
    Put32(out, 5, s.dy);
    return 1;
}

// Counts presses (data with the high bit set) for each button. A failed read writes zeros and
// returns -1; otherwise it returns the number of all events read, releases included.
int MouseHitKV(const void*, int, void* out) {
    KVLibrary& L = Lib();
    KVMouseEvent events[KVMouse::kBufferSize];
    size_t n = 0;
    if (!L.open || !L.mouse.ReadBuffer(events, KVMouse::kBufferSize, n)) {
        Put32(out, 0, 0);
        Put32(out, 1, 0);
        return -1;
    }
    int32_t hits[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
        if ((events[i].kind == KVMouseEvent::Button0 || events[i].kind == KVMouseEvent::Button1) && (events[i].data & 0x80))
            ++hits[events[i].kind - KVMouseEvent::Button0];
    Put32(out, 0, hits[0]);
    Put32(out, 1, hits[1]);
    return static_cast<int>(n);
}

// The parameters are consumed before the open check. The position is set directly, clamped to the
// display, with no speed scaling.
int MoveMouseKV(const void* in, int, void*) {
    KVParams p(in);
    const int32_t x = p.Int(), y = p.Int();
    KVLibrary& L = Lib();
    if (!L.open) return 0;
    L.mouseX = std::clamp(x, 0, L.display.Width() - 1);
    L.mouseY = std::clamp(y, 0, L.display.Height() - 1);
    return 0;
}

// Reports the desktop-wide cursor position when a window exists, and the stored cursorX/cursorY
// otherwise.
int UpdateWindowsMouseKV(const void*, int, void* out) {
    KVLibrary& L = Lib();
    int x = L.cursorX, y = L.cursorY;
    if (L.display.HasWindow()) SDL_GetGlobalMouseState(&x, &y);
    Put32(out, 0, x);
    Put32(out, 1, y);
    return 1;
}

int GetMouseSpeedKV(const void*, int, void*) { return Lib().mouseSpeed; }

int SetMouseSpeedKV(const void* in, int, void*) {
    KVParams p(in);
    Lib().mouseSpeed = p.Int();
    return 0;
}

int UnlockKorvexMouseKV(const void*, int, void*) {
    Lib().windowsMouseReleased = true;
    return 0;
}

// Show and Hide share one counter, and the cursor is visible while it is at least 0, so two hides
// need two shows. The counter changes even without a window, and its new value is returned.
int ShowPointerKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    ++L.cursorCount;
    if (L.display.HasWindow()) SDL_ShowCursor(L.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return L.cursorCount;
}

int HidePointerKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    --L.cursorCount;
    if (L.display.HasWindow()) SDL_ShowCursor(L.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return L.cursorCount;
}

// Pumps events first so the focus is current; the result is 1 only when the library's window has
// keyboard focus.
int WindowStatusKV(const void*, int, void*) {
    KVLibrary& L = Lib();
    if (!L.display.HasWindow()) return 0;
    SDL_PumpEvents();
    return SDL_GetKeyboardFocus() == L.display.Window() ? 1 : 0;
}

// Falls back to sysinfo's freeram times mem_unit when MemAvailable is missing or zero.
int AvailSysMemKV(const void*, int, void*) {
    uint64_t v = MemInfo("MemAvailable:");
    struct sysinfo si;
    if (!v && sysinfo(&si) == 0) v = static_cast<uint64_t>(si.freeram) * si.mem_unit;
    return Bytes32(v);
}

int TotalSysMemKV(const void*, int, void*) {
    struct sysinfo si;
    if (sysinfo(&si) != 0) return 0;
    return Bytes32(static_cast<uint64_t>(si.totalram) * si.mem_unit);
}

// The fixed 256 MiB budget minus the bytes surfaces use, floored at 0.
int AvailVidMemKV(const void*, int, void*) {
    const uint64_t used = Lib().VideoBytesUsed();
    return Bytes32(used >= kVideoBudget ? 0 : kVideoBudget - used);
}

int TotalVidMemKV(const void*, int, void*) { return Bytes32(kVideoBudget); }

// The first string only selects the owner window. Without a window, or if SDL fails, the caption
// and text go to stderr instead. The caption length is returned in either case.
int MessageBoxKV(const void* in, int, void*) {
    KVParams p(in);
    const std::string title = p.Str(), caption = p.Str(), text = p.Str();
    KVLibrary& L = Lib();
    bool shown = false;
    if (L.display.HasWindow()) {
        // The owner is the library's window when the title names it.
        SDL_Window* owner = title == SDL_GetWindowTitle(L.display.Window()) ? L.display.Window() : nullptr;
        shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), owner) == 0;
    }
    if (!shown) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return static_cast<int>(caption.size());
}

}  // extern "C"
