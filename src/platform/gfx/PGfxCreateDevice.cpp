/*
 * Picks and builds the graphics device from the backend named in the options, or else the one
 * named in an environment variable; when no backend is named, it tries OpenGL and falls back to
 * the null device.
 */
#include "core/CPLog.h"
#include "platform/gfx/PGfxDevice.h"
#include "platform/gfx/PGfxNullDevice.h"
#include "platform/gfx/gl/PGfxGlDevice.h"

#include <cstdlib>

std::unique_ptr<PGfxDevice> PGfxCreateDevice(const PGfxDeviceOptions &options) {
  std::string backend = options.backend;
  if (backend.empty())
    if (const char *forced = std::getenv("VELBROOK_GFX"))
      backend = forced;
  // Each side must be between 1 and 8192, checked before any backend is tried.
  if (options.width == 0 || options.height == 0 || options.width > 8192 || options.height > 8192) {
    GetLog().Print(1, "Graphics device: bad back buffer size %ux%u\n", options.width, options.height);
    return nullptr;
  }
  if (backend == "null")
    return std::make_unique<PGfxNullDevice>(options.width, options.height);
  // Only "null", "gl" or no name are accepted.
  if (!backend.empty() && backend != "gl") {
    GetLog().Print(1, "Graphics device: unknown backend \"%s\"\n", backend.c_str());
    return nullptr;
  }
  std::string error;
  if (auto device = PGfxCreateGlDevice(options, &error))
    return device;
  GetLog().Print(1, "Graphics device: no OpenGL (%s)%s\n", error.c_str(),
                 backend.empty() ? ", using the null device" : "");
  // The fallback applies only when no backend was named; an explicit "gl" that fails returns null.
  if (backend.empty())
    return std::make_unique<PGfxNullDevice>(options.width, options.height);
  return nullptr;
}
