/*
 * Drives the launcher window and its options dialog through a scripted UI. Each test queues
 * clicks, commands, closes and inspections on ui_, and RunLauncherWindow then plays them against
 * the dialog code and returns the id that ended the window. Results are checked on the recorded
 * dialogs, the created web view, the settings globals and the config file written on saving. Each
 * run creates a single web host, so tests release it between runs and the fixture releases any
 * left over.
 */
#include "launcher_fixture.h"

#include "launcher/CPPortal.h"
#include "launcher/CPWebHost.h"

#include "platform/PWebView.h"

#include <filesystem>
#include <fstream>

namespace {

class LauncherWindowTest : public LauncherFixture {
protected:
  // Releasing the web host here keeps one test's instance from carrying into the next.
  void TearDown() override {
    if (CPWebHost *host = CPWebHost::Instance())
      host->Release();
    LauncherFixture::TearDown();
  }
};

TEST_F(LauncherWindowTest, InitialisesCaptionCentringAndWebView) {
  ui_->SetScreenSize({1024, 768});
  ui_->SetBaseUnits({6, 13});
  // The inspection runs during RunLauncherWindow. Centring gives (1024 − 667) / 2 = 178.5,
  // truncated to 178, and (768 − 540) / 2 = 114.
  ui_->Inspect([](PDialog &d) {
    EXPECT_EQ(d.Text(), "Velbrook Rally");
    EXPECT_TRUE(d.Template().caption.empty());
    // 443 x 331 units at 6 x 13 is 665 x 538 pixels, plus a 1-pixel border.
    EXPECT_EQ(d.WindowRect(), (PRect{178, 114, 178 + 667, 114 + 540}));
  });
  RunLauncherWindow();

  ASSERT_EQ(ui_->dialogs.size(), 1u);
  // The launcher window answers 0 to its initialisation, while the options dialog answers 1.
  EXPECT_EQ(ui_->dialogs[0].initAnswer, 0);
  EXPECT_EQ(ui_->webViewBegins, 1);
  ASSERT_EQ(ui_->webViews.size(), 1u);
  const PWebView &view = *ui_->webViews[0];
  // The browser bounds use the same unit conversion as the window: 429 × 6 / 4 = 643.5 → 644 and
  // 298 × 13 / 8 = 484.25 → 484.
  EXPECT_EQ(view.ControlId(), kIdWebArea);
  EXPECT_EQ(view.Address(), "http://" + PortalHost() + "/splash/velbrookrally/pads.php");
  // The browser fills the black area: 429 x 298 units.
  EXPECT_EQ(view.Bounds(), (PRect{0, 0, 644, 484}));
  ASSERT_NE(CPWebHost::Instance(), nullptr);
  EXPECT_EQ(CPWebHost::Instance()->Browser(), &view);
}

// The page shown when the portal cannot be reached: the game folder's own,
// with its folder for relative addresses, else ours with the game's name.
TEST_F(LauncherWindowTest, OfflinePageComesFromTheGameFolder) {
  RunLauncherWindow();
  ASSERT_EQ(ui_->webViews.size(), 1u);
  // With no page in the game folder, the built-in page is used with an empty base folder.
  const std::string builtIn = ui_->webViews[0]->OfflineHtml();
  EXPECT_NE(builtIn.find("<h1>Velbrook Rally</h1>"), std::string::npos) << builtIn;
  EXPECT_NE(builtIn.find("could not be reached"), std::string::npos) << builtIn;
  EXPECT_EQ(ui_->webViews[0]->OfflineBase(), "");
  // Released so that the second run creates a fresh host and web view.
  CPWebHost::Instance()->Release();

  std::filesystem::create_directories(dir_ / "DATA" / "interface");
  std::ofstream(dir_ / "DATA" / "interface" / "Offline.html") << "<p>our own</p>";
  RunLauncherWindow();
  ASSERT_EQ(ui_->webViews.size(), 2u);
  EXPECT_EQ(ui_->webViews[1]->OfflineHtml(), "<p>our own</p>");
  // The base is the canonical path of the page's folder, so relative addresses in the page resolve
  // there.
  EXPECT_EQ(ui_->webViews[1]->OfflineBase(), std::filesystem::canonical(dir_ / "DATA" / "interface").string());
}

TEST_F(LauncherWindowTest, CentringTruncatesTowardZeroOnSmallScreens) {
  ui_->SetBaseUnits({6, 13});
  ui_->SetScreenSize({666, 539});  // one pixel smaller than the window
  // (666 − 667) / 2 is −0.5, which truncates to 0 rather than flooring to −1.
  ui_->Inspect([](PDialog &d) {
    EXPECT_EQ(d.WindowRect().left, 0);
    EXPECT_EQ(d.WindowRect().top, 0);
  });
  RunLauncherWindow();
}

struct ResultCase {
  const char *name;
  std::function<void(PScriptedUI &)> steps;
  int result;
};

TEST_F(LauncherWindowTest, ResultsOfTheVisibleButtonsAndClosing) {
  const ResultCase cases[] = {
      {"start game", [](PScriptedUI &ui) { ui.Click(kIdStartGame); }, kIdStartGame},
      {"exit", [](PScriptedUI &ui) { ui.Click(kIdExit); }, kIdExit},
      {"close request", [](PScriptedUI &ui) { ui.Close(); }, kIdExit},
      {"escape is ignored", [](PScriptedUI &ui) { ui.Escape().Escape().Click(kIdStartGame); }, kIdStartGame},
      {"other commands are ignored", [](PScriptedUI &ui) { ui.Command(4242).Command(kIdWebArea).Click(kIdExit); },
       kIdExit},
  };
  // Each case clears the recorded dialogs and releases the host so the runs stay independent; none
  // of these endings writes the config.
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    ui_->dialogs.clear();
    c.steps(*ui_);
    EXPECT_EQ(RunLauncherWindow(), c.result);
    ASSERT_EQ(ui_->dialogs.size(), 1u);
    CPWebHost::Instance()->Release();
  }
  EXPECT_FALSE(ConfigExists());
}

TEST_F(LauncherWindowTest, HiddenButtonsCannotBeClickedButActOnTheirCommand) {
  // The three hidden buttons refuse their clicks, so the window is still open at the inspection;
  // only Exit ends it.
  ui_->Click(kIdStartWindowed).Click(kIdStartFullscreen).Click(kIdOptions).Inspect([](PDialog &d) {
    EXPECT_FALSE(d.Ended());
  });
  ui_->Click(kIdExit);
  EXPECT_EQ(RunLauncherWindow(), kIdExit);
  EXPECT_EQ(ui_->refusedClicks, 3);
  EXPECT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_FALSE(ConfigExists());
}

TEST_F(LauncherWindowTest, WindowModeButtonsSaveTheWholeStoreFirst) {
  for (int id : {kIdStartWindowed, kIdStartFullscreen}) {
    SCOPED_TRACE(id);
    std::filesystem::remove("config.cfg");
    // fullScreen starts opposite to the button's choice, so the saved value shows the button set
    // it: windowed saves 0, full screen saves 1.
    g_fullScreen = id == kIdStartWindowed ? 1 : 0;
    g_bloom = 0;
    g_screenWidth = 1024;
    ui_->Command(id);
    EXPECT_EQ(RunLauncherWindow(), id);
    CPWebHost::Instance()->Release();
    auto cfg = ReadConfig();
    EXPECT_EQ(cfg["fullScreen"], id == kIdStartWindowed ? "0" : "1");
    EXPECT_EQ(cfg["bloom"], "0");
    EXPECT_EQ(cfg["screenWidth"], "1024");
    // The file holds one entry per registered setting, not only the ones that changed.
    EXPECT_EQ(cfg.size(), CPSettings::Instance()->Names().size());
  }
}

TEST_F(LauncherWindowTest, FailedSaveStillEndsTheWindow) {
  // A directory named config.cfg makes the save fail. The window still ends with the button's id,
  // names the file on stderr and keeps the new full-screen value in memory.
  std::filesystem::create_directory("config.cfg");
  ui_->Command(kIdStartFullscreen);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunLauncherWindow(), kIdStartFullscreen);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("config.cfg"), std::string::npos);
  EXPECT_EQ(g_fullScreen, 1);
}

class OptionsDialogTest : public LauncherWindowTest {
protected:
  // Opens the options dialog from the launcher window, plays `steps` in it,
  // then leaves the launcher window with Exit.
  void RunOptions(const std::function<void(PScriptedUI &)> &steps) {
    // Steps queued after the options command play inside the options dialog. The Inspect that
    // follows runs once it has closed, back in the launcher window.
    ui_->Command(kIdOptions);
    steps(*ui_);
    ui_->Inspect([](PDialog &d) {
      EXPECT_EQ(d.Template().resourceId, kLauncherWindowId);
      EXPECT_FALSE(d.Ended());
    });
    ui_->Click(kIdExit);
    EXPECT_EQ(RunLauncherWindow(), kIdExit);
    ASSERT_EQ(ui_->dialogs.size(), 2u);
    // The options dialog ends before the launcher window, so it is recorded first.
    EXPECT_EQ(ui_->dialogs[0].resourceId, kOptionsDialogId);
  }
};

TEST_F(OptionsDialogTest, InitialStateFollowsTheSettings) {
  g_bloom = 0;
  g_blur = 1;
  g_lensflare = 0;
  g_dust = 1;
  RunOptions([](PScriptedUI &ui) {
    // With bloom off, motion blur is greyed yet shows its checked value; lens flare is hidden and
    // smoke is greyed.
    ui.Inspect([](PDialog &d) {
      EXPECT_EQ(d.Text(), "Options");
      EXPECT_EQ(d.Owner()->Template().resourceId, kLauncherWindowId);
      EXPECT_EQ(d.Check(kIdBloom), kUnchecked);
      EXPECT_FALSE(d.Enabled(kIdMotionBlur));
      EXPECT_EQ(d.Check(kIdMotionBlur), kChecked);
      EXPECT_EQ(d.Check(kIdLensFlare), kUnchecked);
      EXPECT_EQ(d.Check(kIdSmoke), kChecked);
      EXPECT_FALSE(d.Visible(kIdLensFlare));
      EXPECT_FALSE(d.Enabled(kIdSmoke));
    });
    ui.Click(kIdCancel);
  });
  EXPECT_EQ(ui_->dialogs[0].initAnswer, 1);
  EXPECT_EQ(ui_->dialogs[0].result, kIdCancel);
}

TEST_F(OptionsDialogTest, OkWithoutChangesSavesTheCurrentValues) {
  g_bloom = 1;
  g_blur = 0;
  RunOptions([](PScriptedUI &ui) { ui.Click(kIdOk); });
  EXPECT_EQ(ui_->dialogs[0].result, kIdOk);
  auto cfg = ReadConfig();
  EXPECT_EQ(cfg["bloom"], "1");
  EXPECT_EQ(cfg["blur"], "0");
}

TEST_F(OptionsDialogTest, BloomOffDisablesMotionBlurButKeepsItsValue) {
  g_bloom = 0;
  g_blur = 1;
  RunOptions([](PScriptedUI &ui) {
    // Turning bloom on enables motion blur; unchecking blur and then turning bloom off again greys
    // it, unchecked.
    ui.Click(kIdBloom).Inspect([](PDialog &d) { EXPECT_TRUE(d.Enabled(kIdMotionBlur)); });
    ui.Click(kIdMotionBlur).Click(kIdBloom).Inspect([](PDialog &d) {
      EXPECT_FALSE(d.Enabled(kIdMotionBlur));
      EXPECT_EQ(d.Check(kIdMotionBlur), kUnchecked);
    });
    // A greyed box cannot be clicked.
    ui.Click(kIdMotionBlur).Click(kIdOk);
  });
  // Only the click on the greyed box is refused; OK then saves bloom 0 and blur 0 to both the
  // globals and the file.
  EXPECT_EQ(ui_->refusedClicks, 1);
  EXPECT_EQ(g_bloom, 0);
  EXPECT_EQ(g_blur, 0);
  auto cfg = ReadConfig();
  EXPECT_EQ(cfg["bloom"], "0");
  EXPECT_EQ(cfg["blur"], "0");
}

TEST_F(OptionsDialogTest, CancelAndCloseDiscardChanges) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "cancel");
    ui_->dialogs.clear();
    // The defaults have bloom and blur on, so unchanged globals after both boxes were toggled show
    // the edits were discarded.
    CPSettings::RestoreDefaults();
    RunOptions([close](PScriptedUI &ui) {
      ui.Click(kIdBloom).Click(kIdMotionBlur);
      if (close)
        ui.Close();
      else
        ui.Click(kIdCancel);
    });
    CPWebHost::Instance()->Release();
    EXPECT_EQ(ui_->dialogs[0].result, close ? kOptionsClosed : kIdCancel);
    EXPECT_EQ(g_bloom, 1);
    EXPECT_EQ(g_blur, 1);
  }
  EXPECT_FALSE(ConfigExists());
}

TEST_F(OptionsDialogTest, LensFlareAndSmokeCopiesAreNeverApplied) {
  g_lensflare = 1;
  g_dust = 1;
  RunOptions([](PScriptedUI &ui) {
    ui.Inspect([](PDialog &d) {
      d.SetCheck(kIdLensFlare, kUnchecked);
      d.SetCheck(kIdSmoke, kUnchecked);
    });
    // The boxes are set directly and their commands sent, since these controls cannot be clicked.
    // The copies follow the boxes, but OK leaves the globals and the saved lensflare at 1.
    ui.Command(kIdLensFlare).Command(kIdSmoke).Click(kIdOk);
  });
  EXPECT_EQ(OptionCopies().lensflare, 0);
  EXPECT_EQ(OptionCopies().smoke, 0);
  EXPECT_EQ(g_lensflare, 1);
  EXPECT_EQ(g_dust, 1);
  EXPECT_EQ(ReadConfig()["lensflare"], "1");
}

TEST_F(OptionsDialogTest, IndeterminateBoxesLeaveTheCopies) {
  g_bloom = 1;
  g_blur = 1;
  RunOptions([](PScriptedUI &ui) {
    ui.Inspect([](PDialog &d) {
      d.SetCheck(kIdBloom, kIndeterminate);
      d.SetCheck(kIdMotionBlur, kIndeterminate);
    });
    // An indeterminate bloom box does not grey motion blur, and OK leaves both globals unchanged.
    ui.Command(kIdBloom).Command(kIdMotionBlur).Inspect([](PDialog &d) {
      EXPECT_TRUE(d.Enabled(kIdMotionBlur));
    });
    ui.Click(kIdOk);
  });
  EXPECT_EQ(g_bloom, 1);
  EXPECT_EQ(g_blur, 1);
}

TEST_F(OptionsDialogTest, EachOpeningRereadsTheSettings) {
  g_bloom = 1;
  // The first opening toggles bloom off and cancels; the second opening shows bloom checked again
  // from the unchanged global.
  ui_->Command(kIdOptions).Click(kIdBloom).Click(kIdCancel);
  ui_->Command(kIdOptions).Inspect([](PDialog &d) {
    EXPECT_EQ(d.Check(kIdBloom), kChecked);
    EXPECT_TRUE(d.Enabled(kIdMotionBlur));
  });
  ui_->Click(kIdOk).Click(kIdExit);
  EXPECT_EQ(RunLauncherWindow(), kIdExit);
  // Three dialogs are recorded: two options openings and the launcher window.
  EXPECT_EQ(ui_->dialogs.size(), 3u);
  EXPECT_EQ(g_bloom, 1);
}

}  // namespace
