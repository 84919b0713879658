#pragma once

#include "core/CPSettings.h"
#include "gamedata/CPGameData.h"
#include "host/CPHost.h"
#include "interface/CPFontManager.h"
#include "interface/CPInterface.h"
#include "interface/CPInterfaceFunctions.h"
#include "script/ScriptFixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The test game folder (tests/interface/game) with the sample game's effects
// and menu texture, the game data's strings, the fonts, and the host on the
// null device reading its input from "input.txt" of the game folder.
class InterfaceFixture : public ScriptFixture {
public:
  InterfaceFixture() {
    namespace fs = std::filesystem;
    const fs::path game(VELBROOK_GAME_DIR), test(VELBROOK_TEST_GAME_DIR);
    fs::copy(test / "Data", dir.Path() / "Data", fs::copy_options::recursive);
    fs::copy(game / "Data" / "Effects", dir.Path() / "Data" / "Effects", fs::copy_options::recursive);
    fs::create_directories(dir.Path() / "Data" / "Textures");
    for (const char *t : {"menu.png", "error.tga"})
      fs::copy(game / "Data" / "Textures" / t, dir.Path() / "Data" / "Textures" / t);
    // The screen's own script and a bystander record what they are told.
    WriteScript("testmenu", kCommandRecorder);
    WriteScript("watcher", kCommandRecorder);
    RegisterInterfaceFunctions();
    data->LoadStrings("Data\\strings.txt");
    fonts->LoadFontList();
  }
  ~InterfaceFixture() override {
    owned.clear();
    CPInterface::DestroyCreated();
    host.reset();
    fonts.reset();
    data.reset();
    CPSettings::RestoreDefaults();
  }

  // The host at that screen size; the scripts of the list loaded.
  void Open(int width = 1024, int height = 768, const std::string &backend = "null") {
    g_screenWidth = width;
    g_screenHeight = height;
    host = std::make_unique<CPHost>();
    CPHostOptions options;
    options.gfxBackend = backend;
    options.inputScript = (dir.Path() / "input.txt").string();
    std::string why;
    ASSERT_TRUE(host->Open(options, why)) << why;
    ASSERT_TRUE(manager->LoadScriptList());
  }

  // Appends lines to the input script the host reads as it grows.
  void Input(const std::string &lines) {
    std::ofstream(dir.Path() / "input.txt", std::ios::app) << lines;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      host->Frame(1.0 / 60);
  }

  // A screen built from a file image, as Load builds it.
  CPInterface *Screen(const std::string &image, int offset = 0) {
    owned.push_back(std::make_unique<CPInterface>());
    owned.back()->LoadImage(image, offset);
    return owned.back().get();
  }

  std::unique_ptr<CPGameData> data = std::make_unique<CPGameData>();
  std::unique_ptr<CPFontManager> fonts = std::make_unique<CPFontManager>();
  std::unique_ptr<CPHost> host;
  std::vector<std::unique_ptr<CPInterface>> owned;
};
