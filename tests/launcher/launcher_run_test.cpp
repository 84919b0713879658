/*
 * Drives CPApplication::Run and LauncherMain against the scripted UI and recording shell. The way
 * the launcher window ends decides the one program or address the shell is asked to open. A window
 * that cannot be created, or a refused launch, still ends the run, and web view and platform start
 * and stop in pairs. The portal test checks which VELBROOK_PORTAL_HOST values replace the built-in
 * host.
 */
#include "launcher_fixture.h"

#include "launcher/CPApplication.h"
#include "launcher/CPPortal.h"
#include "launcher/CPWebHost.h"

#include "core/CPShutdown.h"

#include "platform/PWebView.h"

namespace {

using LauncherRunTest = LauncherFixture;

TEST_F(LauncherRunTest, WindowResultChoosesWhatIsOpened) {
  const std::string stats = "http://" + PortalHost() + "/stats/velbrookrally.html";
  // Starting in any of the three ways opens the game executable; Exit, or a window closed with
  // nothing scripted, opens the statistics page.
  const std::pair<std::function<void(PScriptedUI &)>, std::string> cases[] = {
      {[](PScriptedUI &ui) { ui.Click(kIdStartGame); }, "objects\\vbrally.exe"},
      {[](PScriptedUI &ui) { ui.Command(kIdStartWindowed); }, "objects\\vbrally.exe"},
      {[](PScriptedUI &ui) { ui.Command(kIdStartFullscreen); }, "objects\\vbrally.exe"},
      {[](PScriptedUI &ui) { ui.Click(kIdExit); }, stats},
      {[](PScriptedUI &) {}, stats},  // the window is closed
  };
  CPApplication app;
  for (auto &[steps, target] : cases) {
    SCOPED_TRACE(target);
    // One application runs all five cases, so requests and web views are cleared each time to
    // check only that run.
    shell_->requests.clear();
    ui_->webViews.clear();
    steps(*ui_);
    app.Run();
    EXPECT_EQ(shell_->requests, std::vector<std::string>{target});
    // The web view is torn down once the window has ended.
    EXPECT_EQ(CPWebHost::Instance(), nullptr);
    ASSERT_EQ(ui_->webViews.size(), 1u);
    EXPECT_TRUE(ui_->webViews[0]->Closed());
  }
  EXPECT_EQ(ui_->webViewBegins, 5);
  EXPECT_EQ(ui_->webViewEnds, 5);
}

TEST_F(LauncherRunTest, WindowThatCannotBeCreatedOpensTheStatistics) {
  ui_->FailToCreate(kLauncherWindowId);
  CPApplication app;
  app.Run();
  EXPECT_EQ(shell_->requests, std::vector<std::string>{StatisticsAddress()});
}

TEST_F(LauncherRunTest, FailedLaunchIsReportedAndRunStillEnds) {
  shell_->succeed = false;
  ui_->Click(kIdStartGame);
  CPApplication app;
  // Capturing starts before Run so the report of the refused launch lands in err.
  testing::internal::CaptureStderr();
  app.Run();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("objects\\vbrally.exe"), std::string::npos) << err;
  EXPECT_NE(err.find("refused by the test"), std::string::npos) << err;
}

TEST_F(LauncherRunTest, StartGameDoesNotWriteConfigAndEmptyFolderStillShowsWindow) {
  // No Data folder at all: no script list, no strings.
  ui_->Click(kIdStartGame);
  CPApplication app;
  app.Run();
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_EQ(ui_->dialogs[0].caption, "Velbrook Rally");
  EXPECT_FALSE(ConfigExists());
}

TEST_F(LauncherRunTest, EntrySequence) {
  // ShuttingDown is global, so it is cleared before and after to leave other tests unaffected.
  ShuttingDown = false;
  ui_->Click(kIdExit);
  EXPECT_EQ(LauncherMain(), 0);
  EXPECT_TRUE(ShuttingDown);
  EXPECT_EQ(CPApplication::Instance(), nullptr);
  EXPECT_EQ(ui_->inits, 1);
  EXPECT_EQ(ui_->shutdowns, 1);
  EXPECT_EQ(shell_->requests.size(), 1u);
  ShuttingDown = false;
}

}  // namespace

namespace {

TEST(PortalTest, HostOverrideMustBeAPlainHost) {
  const std::string builtIn = [] {
    ::unsetenv("VELBROOK_PORTAL_HOST");
    return PortalHost();
  }();
  // Accepted are dotted names or addresses with hyphens only inside a label and a port from 1 to
  // 65535. Refused are a path, query, user part, space, empty label, leading or trailing hyphen,
  // doubled or empty colon part, or an out-of-range port.
  const std::pair<const char *, bool> cases[] = {
      {"127.0.0.1:8080", true},     {"portal.example", true},      {"a-b.example", true},
      {"evil.example/x?", false},   {"host:80/..", false},         {"user@host", false},
      {"host:", false},             {"-host", false},              {"host:1234567", false},
      {"ho st", false},             {"host:8a", false},            {"host:0", false},
      {"host:65536", false},        {"host:99999", false},         {"host:65535", true},
      {"host:1", true},             {"a..b", false},               {"host.", false},
      {"a.-b", false},              {"a.b-", false},               {"host::80", false},
  };
  testing::internal::CaptureStderr();
  for (auto &[host, valid] : cases) {
    ::setenv("VELBROOK_PORTAL_HOST", host, 1);
    // A rejected value falls back to the built-in host instead of failing; its rejection goes to
    // stderr, checked at the end.
    EXPECT_EQ(PortalHost(), valid ? std::string(host) : builtIn) << host;
  }
  ::setenv("VELBROOK_PORTAL_HOST", "127.0.0.1:8080", 1);
  EXPECT_EQ(PortalPageAddress(), "http://127.0.0.1:8080/splash/velbrookrally/pads.php");
  EXPECT_EQ(StatisticsAddress(), "http://127.0.0.1:8080/stats/velbrookrally.html");
  ::unsetenv("VELBROOK_PORTAL_HOST");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a host name"), std::string::npos);
}

}  // namespace
