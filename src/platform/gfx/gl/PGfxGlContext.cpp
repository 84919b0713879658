/*
 * Creates the GL context the device draws with: either an offscreen OpenGL 3.3 core context on a
 * surfaceless EGL display, or an SDL2 window with its own 3.3 core context. Each concrete context
 * owns its handles and releases them in its destructor. Its Init reports the first failed step
 * through error, using a comma expression that sets the message and returns false. The factories
 * discard a context whose Init failed, so its destructor undoes whatever had been made. After a
 * successful Init the context is current and the loaded driver modules are pinned in memory.
 */
#include "platform/gfx/gl/PGfxGlContext.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <epoxy/egl.h>
#include <link.h>

namespace {

// The GL loader unloads Mesa's driver at exit, before the leak checker of the
// sanitizer build runs; the driver's own blocks then show as leaks from an
// unknown module that no suppression can name. Pinned, they stay reachable.
void KeepDriverLoaded() {
  // Visits every loaded object and, for each driver module, takes a reference with RTLD_NOLOAD,
  // which loads nothing new, and RTLD_NODELETE, which keeps the module mapped after later closes.
  // Returning 0 lets the walk continue.
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *) -> int {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

class EglContext : public PGfxGlContext {
public:
  // Unbinds the context if it is current on this thread, then destroys it.
  ~EglContext() override {
    if (context_ != EGL_NO_CONTEXT) {
      if (eglGetCurrentContext() == context_)
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
  }

  bool Init(std::string *error) {
    // The surfaceless platform is a client extension, so it is queried with no display.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
      return *error = "EGL has no surfaceless platform", false;
    display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor))
      return *error = "the surfaceless EGL display does not initialise", false;
    // With these two extensions the context is created with EGL_NO_CONFIG_KHR and made current
    // with no surfaces; without them EGL would need a config and a surface.
    if (!epoxy_has_egl_extension(display_, "EGL_KHR_no_config_context") ||
        !epoxy_has_egl_extension(display_, "EGL_KHR_surfaceless_context"))
      return *error = "EGL cannot make a context without a configuration or a surface", false;
    // Selects desktop OpenGL rather than OpenGL ES for the eglCreateContext that follows.
    if (!eglBindAPI(EGL_OPENGL_API))
      return *error = "EGL has no OpenGL", false;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context_ == EGL_NO_CONTEXT)
      return *error = "EGL cannot create an OpenGL 3.3 core context", false;
    if (!MakeCurrent())
      return *error = "the EGL context cannot be made current", false;
    KeepDriverLoaded();
    return true;
  }

  // Skips the call when this context is already current.
  bool MakeCurrent() override {
    if (eglGetCurrentContext() == context_)
      return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
  }
  bool HasWindow() const override { return false; }

private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

class SdlContext : public PGfxGlContext {
public:
  // Deletes the context before its window, and shuts down the video subsystem only if Init started
  // it, so a partly initialised context is torn down too.
  ~SdlContext() override {
    if (context_)
      SDL_GL_DeleteContext(context_);
    if (window_)
      SDL_DestroyWindow(window_);
    if (started_)
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Init(std::uint32_t width, std::uint32_t height, const std::string &title, std::string *error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return *error = std::string("SDL video: ") + SDL_GetError(), false;
    started_ = true;
    // When the display cannot be reached SDL falls back to drivers that show
    // nothing; a window nobody can see is no window.
    const char *driver = SDL_GetCurrentVideoDriver();
    // A fallback to the offscreen or dummy driver is refused unless SDL_VIDEODRIVER names that
    // same driver, so a deliberate headless run still works; the error names DISPLAY, or (none).
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && std::strcmp(asked, driver) == 0)) {
      const char *display = std::getenv("DISPLAY");
      return *error = std::string("cannot reach the display ") + (display ? display : "(none)"), false;
    }
    // These attributes are set before the window and its context are created, since SDL reads them
    // at creation.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width), int(height),
                               SDL_WINDOW_OPENGL);
    if (!window_)
      return *error = std::string("SDL window: ") + SDL_GetError(), false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
      return *error = std::string("SDL OpenGL 3.3 core context: ") + SDL_GetError(), false;
    KeepDriverLoaded();
    return MakeCurrent();
  }

  bool MakeCurrent() override {
    if (SDL_GL_GetCurrentContext() == context_)
      return true;
    return SDL_GL_MakeCurrent(window_, context_) == 0;
  }
  bool HasWindow() const override { return true; }
  void Swap() override { SDL_GL_SwapWindow(window_); }
  // Only the window changes size here.
  void Resize(std::uint32_t width, std::uint32_t height) override {
    SDL_SetWindowSize(window_, int(width), int(height));
  }

private:
  bool started_ = false;
  SDL_Window *window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

} // namespace

// When Init fails, unique_ptr destroys the partial context before null is returned.
std::unique_ptr<PGfxGlContext> PGfxCreateEglContext(std::string *error) {
  auto context = std::make_unique<EglContext>();
  if (!context->Init(error))
    return nullptr;
  return context;
}

std::unique_ptr<PGfxGlContext> PGfxCreateSdlContext(std::uint32_t width, std::uint32_t height,
                                                    const std::string &title, std::string *error) {
  auto context = std::make_unique<SdlContext>();
  if (!context->Init(width, height, title, error))
    return nullptr;
  return context;
}
