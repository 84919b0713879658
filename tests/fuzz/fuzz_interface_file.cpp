// Interface files: any bytes load into a screen that can be drawn, hovered,
// clicked and walked with the keyboard; every quad of the batch comes from a
// visible element.
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "Render/CPRenderObject.h"
#include "interface/CPInterface.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const bool quiet = [] {
    GetLog().SetListener([](int, const std::string &) {});
    g_screenWidth = 800;
    g_screenHeight = 600;
    return true;
  }();
  (void)quiet;
  CPInterface screen;
  screen.LoadImage(std::string(reinterpret_cast<const char *>(data), size), 0);
  std::size_t visible = 0;
  for (const CPWindow *w : screen.DrawList())
    visible += w->IsVisible();
  if (screen.GetBatch()->GetLocalVertices().size() != 4 * std::min<std::size_t>(visible, 16384))
    std::abort();
  screen.SilentActivate(CPInterface::kTaskPriority);
  for (float p : {0.0f, 10.0f, 100.0f, 400.0f}) {
    screen.OnMouseMove(p, p);
    screen.OnMouseDown(0, p, p);
    screen.OnMouseUp(0, p, p);
  }
  screen.MenuNext();
  screen.MenuPrevious();
  screen.SetCursor("cursor");
  screen.Deactivate();
  return 0;
}
