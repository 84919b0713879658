#pragma once

class PGfxDevice;

// Shared by a device and everything it created; the device clears it when it
// goes, so resources that outlive it stop reaching for it.
struct PGfxDeviceLink {
  PGfxDevice *device = nullptr;
};
