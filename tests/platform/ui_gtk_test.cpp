// The window backend under an X server, driven by xdotool from a helper
// thread while the dialog runs its modal loop on the main thread.
#include "platform/PUI.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A 200 x 100 dialog-unit template whose size the driver's click scaling assumes; the two booleans
// after each rectangle mark the control visible and enabled, so Hidden is neither.
PDialogTemplate TestTemplate() {
  using K = PControlKind;
  PDialogTemplate t;
  t.resourceId = 900;
  t.caption = "Velbrook UI test";
  t.style = PDialogStyle::PopupThinBorder;
  t.fontName = "MS Sans Serif";
  t.fontPoints = 8;
  t.cx = 200;
  t.cy = 100;
  t.controls = {
      {20, K::CheckBox, "Sharp", 10, 10, 80, 10, true, true},
      {21, K::PushButton, "Hidden", 10, 30, 60, 14, false, false},
      {22, K::PushButton, "Done", 130, 80, 60, 14, true, true},
      {23, K::BlackRect, "", 100, 10, 90, 60, true, true},
  };
  return t;
}

TEST(GtkUITest, ButtonsCheckBoxesEscapeAndPlacement) {
  const char *display = std::getenv("DISPLAY");
  // Without a display the test is skipped rather than failed.
  if (!display || !*display)
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  auto ui = CreateGtkUI();
  ASSERT_TRUE(ui->Init());

  std::vector<int> commands, checks;
  PRect placed, real;
  PDialogTemplate tmpl = TestTemplate();
  // Clicks at dialog-unit points, scaled by the window's real size.
  std::thread driver([&] {
    std::string window;
    // Polls up to 100 times at 100 ms for a window of this process with exactly this caption,
    // since the dialog appears only once RunModal runs on the main thread.
    for (int i = 0; i < 100 && window.empty(); ++i) {
      window = Capture("xdotool search --all --pid " + std::to_string(::getpid()) +
                       " --name '^Velbrook UI test$' 2>/dev/null | head -1");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // With no window the driver gives up and the expectations below fail instead of the test
    // hanging.
    if (window.empty())
      return;
    // Strips the newline that xdotool prints after the window id.
    window.erase(window.find_last_not_of('\n') + 1);
    int x = 0, y = 0, w = 1, h = 1;
    std::sscanf(Capture("xdotool getwindowgeometry --shell " + window).c_str(),
                "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h);
    real = {x, y, x + w, y + h};
    auto click = [&](double dx, double dy) {
      // Maps dialog units to pixels in proportion to the real window: in a 400-pixel-wide window,
      // dx 160 gives x + 160 * 400 / 200 = x + 320.
      Capture("xdotool mousemove " + std::to_string(x + static_cast<int>(dx * w / 200)) + " " +
              std::to_string(y + static_cast<int>(dy * h / 100)) + " click 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    click(15, 15);  // the check box's mark
    click(15, 15);
    // A click on the hidden button must produce no command.
    click(20, 37);  // where the hidden button would be
    Capture("xdotool key Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    click(160, 87);  // Done
  });

  int result = ui->RunModal(
      tmpl,
      [&](PDialog &d, PMessage m, int id) -> std::intptr_t {
        if (m == PMessage::InitDialog) {
          d.Center();
          placed = d.WindowRect();
        } else if (m == PMessage::Command) {
          commands.push_back(id);
          if (id == 20)
            checks.push_back(d.Check(20));
          if (id == 22)
            d.End(7);
        } else {
          // Any other message ends with 9, so a result of 7 shows that only commands arrived, with
          // Escape coming in as kIdCancel.
          d.End(9);
        }
        return 0;
      },
      nullptr);
  driver.join();

  EXPECT_EQ(result, 7);
  EXPECT_EQ(commands, (std::vector<int>{20, 20, kIdCancel, 22}));
  EXPECT_EQ(checks, (std::vector<int>{kChecked, kUnchecked}));
  // The real window is where and as large as the dialog says.
  EXPECT_EQ(real, placed);
  PSize screen = ui->ScreenSize();
  EXPECT_EQ(placed.left, (screen.cx - placed.Width()) / 2);
  EXPECT_EQ(placed.top, (screen.cy - placed.Height()) / 2);
  ui->Shutdown();
}

}  // namespace
