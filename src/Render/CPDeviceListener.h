#pragma once

#include <vector>

// Objects holding device resources: told before the device is reset, so they
// can let go of what the reset invalidates, and after it, to rebuild.
class CPDeviceListener {
public:
  CPDeviceListener();
  CPDeviceListener(const CPDeviceListener &);
  CPDeviceListener &operator=(const CPDeviceListener &) { return *this; }
  virtual ~CPDeviceListener();

  virtual void OnLostDevice() = 0;
  virtual void OnResetDevice() = 0;

  // Every listener, in construction order.
  static const std::vector<CPDeviceListener *> &Listeners();
  // Walk the list in order. A listener destroyed by an earlier one's handler
  // is skipped.
  static void NotifyLostDevice();
  static void NotifyResetDevice();
};
