#pragma once

#include "Render/CPMaterialManager.h"
#include "Render/PRender.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "core/TempDir.h"
#include "platform/gfx/PGfxNullDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A game folder with the sample game's effects and textures, the null
// device, the renderer and the material manager; the log is kept.
class RenderFixture : public ::testing::Test {
protected:
  RenderFixture() {
    CPSettings::RestoreDefaults();
    std::filesystem::create_directories(dir.Path() / "Data");
    for (const char *folder : {"Data/Effects", "Data/Textures"})
      std::filesystem::copy(std::filesystem::path(VELBROOK_GAME_DIR) / folder, dir.Path() / folder,
                            std::filesystem::copy_options::recursive);
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    render = std::make_unique<PRender>();
    render->SetDevice(device.get());
    materials = std::make_unique<CPMaterialManager>();
  }
  ~RenderFixture() override {
    materials.reset();
    render.reset();
    GetLog().SetListener(nullptr);
    CPSettings::RestoreDefaults();
  }

  // The renderer and a new material manager on another device (the
  // managers compile and load on the device they find in the renderer), its
  // back buffer the screen.
  void MoveRendererTo(PGfxDevice &other) {
    g_screenWidth = static_cast<int>(other.BackBufferWidth());
    g_screenHeight = static_cast<int>(other.BackBufferHeight());
    materials.reset();
    render->SetDevice(&other);
    materials = std::make_unique<CPMaterialManager>();
  }

  void Write(const std::string &relative, const std::string &bytes) { TempDir::Write(dir.Path() / relative, bytes); }
  void Remove(const std::string &relative) { std::filesystem::remove(dir.Path() / relative); }

  // An uncompressed 32-bit TGA of one colour (0xAARRGGBB).
  static std::string Tga(int width, int height, std::uint32_t argb) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width & 0xFF);
    t[13] = static_cast<char>(width >> 8);
    t[14] = static_cast<char>(height & 0xFF);
    t[15] = static_cast<char>(height >> 8);
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < width * height; ++i)
      for (int b = 0; b < 4; ++b)
        t += static_cast<char>((argb >> (8 * b)) & 0xFF);
    return t;
  }

  TempDir dir;
  std::string log;
  std::unique_ptr<PGfxNullDevice> device = std::make_unique<PGfxNullDevice>(640, 480);
  std::unique_ptr<PRender> render;
  std::unique_ptr<CPMaterialManager> materials;
};
