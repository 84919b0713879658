#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Where GL draws: a context made current with no surface (offscreen, EGL) or
// an SDL2 window's. The device draws into its own framebuffer object either
// way; a window only gets that picture on Present.
class PGfxGlContext {
public:
  virtual ~PGfxGlContext() = default;
  virtual bool MakeCurrent() = 0;
  // The default framebuffer's size; 0 x 0 when there is none.
  virtual bool HasWindow() const = 0;
  virtual void Swap() {}
  virtual void Resize(std::uint32_t, std::uint32_t) {}
};

// Null with the reason in `error` when no context can be made.
std::unique_ptr<PGfxGlContext> PGfxCreateEglContext(std::string *error);
std::unique_ptr<PGfxGlContext> PGfxCreateSdlContext(std::uint32_t width, std::uint32_t height,
                                                    const std::string &title, std::string *error);
