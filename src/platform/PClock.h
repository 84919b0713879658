#pragma once

#include <cstdint>
#include <memory>

// The local calendar time, field for field as the saves store it.
struct PLocalTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// Wall-clock readings. The system clock unless a test installed another.
class PClock {
public:
  virtual ~PClock();
  virtual PLocalTime LocalTime() = 0;
  // Milliseconds since the system started, wrapping at 2^32: the multimedia
  // timer's reading.
  virtual std::uint32_t Milliseconds() = 0;
};

PClock &GetClock();
void SetClock(std::unique_ptr<PClock> clock);
PLocalTime GetLocalTime();
std::uint32_t GetMilliseconds();

// A clock that says what it is told.
class PFixedClock : public PClock {
public:
  explicit PFixedClock(const PLocalTime &time = {}) : time(time) {}
  PLocalTime LocalTime() override { return time; }
  std::uint32_t Milliseconds() override { return milliseconds; }
  PLocalTime time;
  std::uint32_t milliseconds = 0;
};
