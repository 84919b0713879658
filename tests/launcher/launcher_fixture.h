/*
 * Gives launcher tests an isolated working directory and fake platform services. SetUp makes a
 * temporary directory current, resets the settings singleton, and hands a scripted UI and a
 * recording shell to SetUI and SetShell, keeping raw pointers for the tests. TearDown detaches
 * both, returns to the previous directory and deletes the temporary one.
 */
#pragma once

#include "launcher/CPDialogs.h"

#include "core/CPSettings.h"

#include "platform/PShell.h"
#include "platform/PUIScripted.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

// Runs each test in a fresh temporary game folder with a scripted dialog
// driver, a recording shell and the settings at their defaults.
class LauncherFixture : public ::testing::Test {
protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    char tmpl[] = "/tmp/velbrook-launcher-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::current_path(dir_);
    // The settings object is created only when none exists, so later tests reuse it and
    // RestoreDefaults undoes what an earlier test changed.
    if (!CPSettings::Instance())
      new CPSettings;
    CPSettings::RestoreDefaults();
    OptionCopies() = {};
    auto ui = std::make_unique<PScriptedUI>();
    // The raw pointer is taken before the unique_ptr is moved away; SetUI then holds the object,
    // so ui_ is only used until TearDown.
    ui_ = ui.get();
    SetUI(std::move(ui));
    auto shell = std::make_unique<PRecordingShell>();
    shell_ = shell.get();
    SetShell(std::move(shell));
  }
  void TearDown() override {
    SetUI(nullptr);
    SetShell(nullptr);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static bool ConfigExists() { return std::filesystem::exists("config.cfg"); }

  // "name = value" lines of config.cfg.
  static std::map<std::string, std::string> ReadConfig() {
    std::map<std::string, std::string> values;
    std::ifstream in("config.cfg", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // Only lines containing " = " count, and a repeated key keeps its last value, e.g. "width =
      // 640" gives {"width", "640"}.
      auto eq = line.find(" = ");
      if (eq != std::string::npos)
        values[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return values;
  }

  int RunLauncherWindow() { return ui_->RunModal(LauncherWindowTemplate(), LauncherWindowProc, nullptr); }

  PScriptedUI *ui_ = nullptr;
  PRecordingShell *shell_ = nullptr;
  std::filesystem::path dir_, old_;
};
