#pragma once

#include "platform/gfx/PGfxImage.h"

#include <algorithm>

// The race HUD's top-left panel on a 640 x 480 screen (8, 8, 236 x 112 of the
// 1024 x 768 layout, anchored top left): it darkens what lies behind it and
// carries white numbers.
struct HudPanelPixels {
  static constexpr int kX0 = 8, kY0 = 8, kX1 = 244, kY1 = 120;
  int dark = 0, white = 0, all = 0;

  // Dark enough for the panel over any picture, with text on it.
  bool Shown() const { return dark * 10 >= all * 7 && white >= 150; }
};

inline HudPanelPixels CountHudPanel(const PGfxImage &image) {
  HudPanelPixels n;
  for (int y = HudPanelPixels::kY0; y < HudPanelPixels::kY1; ++y)
    for (int x = HudPanelPixels::kX0; x < HudPanelPixels::kX1; ++x) {
      const std::uint8_t *p = image.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
      ++n.all;
      n.dark += high < 110;
      n.white += low > 200;
    }
  return n;
}
