#pragma once

#include "platform/gfx/PGfxDevice.h"

#include <memory>
#include <string>

// OpenGL 3.3 core, offscreen (EGL, no surface) or in an SDL2 window. Null
// with the reason in `error` when either cannot be had.
std::unique_ptr<PGfxDevice> PGfxCreateGlDevice(const PGfxDeviceOptions &options, std::string *error);
