/*
 * Supplies the process clock: local calendar time from the system clock and a monotonic
 * millisecond counter, either of which a test can replace through SetClock. GetClock answers the
 * installed clock when one is set, else a function-static system clock, and GetLocalTime and
 * GetMilliseconds both go through it.
 */
#include "platform/PClock.h"

#include <chrono>
#include <ctime>

PClock::~PClock() = default;

namespace {

class PSystemClock : public PClock {
public:
  PLocalTime LocalTime() override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    PLocalTime t;
    t.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    t.day = static_cast<std::uint16_t>(tm.tm_mday);
    t.hour = static_cast<std::uint16_t>(tm.tm_hour);
    t.minute = static_cast<std::uint16_t>(tm.tm_min);
    t.second = static_cast<std::uint16_t>(tm.tm_sec);
    // to_time_t drops the fraction of a second, so the milliseconds field is the remainder of the
    // epoch milliseconds: 1234567 ms gives 567.
    t.milliseconds =
        static_cast<std::uint16_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
  }

  std::uint32_t Milliseconds() override {
    std::timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits, then cut to 32, so the reading wraps every 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
  }
};

std::unique_ptr<PClock> &Installed() {
  static std::unique_ptr<PClock> clock;
  return clock;
}

} // namespace

PClock &GetClock() {
  static PSystemClock system;
  auto &installed = Installed();
  // Installing a null clock through SetClock returns callers to the system clock.
  return installed ? *installed : static_cast<PClock &>(system);
}

void SetClock(std::unique_ptr<PClock> clock) { Installed() = std::move(clock); }

PLocalTime GetLocalTime() { return GetClock().LocalTime(); }

std::uint32_t GetMilliseconds() { return GetClock().Milliseconds(); }
