#pragma once

#include "Render/RenderFixture.h"

#include "DynamicSky/CPSkyscape.h"

#include <filesystem>
#include <memory>
#include <string>

// The render fixture with the sample game's sky files, and a level light the
// sky's light hook works on.
class SkyFixture : public RenderFixture {
protected:
  SkyFixture() {
    std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / "Data/Clouds", dir.Path() / "Data/Clouds",
                          std::filesystem::copy_options::recursive);
    levelLight.type = PGfxLightDirectional;
    levelLight.direction = {0, 0, -1};
    render->SetLevelLight(&levelLight, [this] { ++lightChanges; });
  }
  ~SkyFixture() override { render->SetLevelLight(nullptr); }

  // A sky loaded from Data\Clouds, seeded.
  std::unique_ptr<CPSkyscape> Sky(const std::string &file = "skyscape0.txt", unsigned seed = 1) {
    auto sky = std::make_unique<CPSkyscape>();
    sky->SetSeed(seed);
    sky->Load(file);
    return sky;
  }

  PGfxLight levelLight;
  int lightChanges = 0;
};
