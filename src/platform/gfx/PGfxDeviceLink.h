#pragma once

#include <chrono>

class PGfxDevice;

// Shared by a device and everything it created; the device clears it when it
// goes, so resources that outlive it stop reaching for it.
struct PGfxDeviceLink {
  PGfxDevice *device = nullptr;
  // Wall time spent in the backend: draws, clears, presents, uploads.
  double backendSeconds = 0.0;
};

// Adds the time of one backend call to the link's total.
class PGfxBackendTimer {
public:
  explicit PGfxBackendTimer(PGfxDeviceLink *link) : link_(link), start_(std::chrono::steady_clock::now()) {}
  ~PGfxBackendTimer() {
    if (link_)
      link_->backendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  PGfxBackendTimer(const PGfxBackendTimer &) = delete;
  PGfxBackendTimer &operator=(const PGfxBackendTimer &) = delete;

private:
  PGfxDeviceLink *link_;
  std::chrono::steady_clock::time_point start_;
};
