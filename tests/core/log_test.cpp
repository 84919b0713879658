/*
 * Checks the single process-wide log. Reports made with nothing attached are dropped, an attached
 * file receives formatted DX and script error reports and is appended to when attached again, and
 * a listener receives each report's severity and text.
 */
#include "TempDir.h"

#include "core/CPLog.h"

#include <gtest/gtest.h>

TEST(Log, ReportsAreDiscardedUntilAFileOrListenerIsAttached) {
  TempDir dir;
  CPLog &log = GetLog();
  EXPECT_EQ(&log, &GetLog()) << "one process-wide log";
  log.Print(0, "before %d\n", 1);

  ASSERT_TRUE(log.AttachFile("velbrook.log"));
  DXERROR(E_FAIL);
  // DXERROR records the file and line of its call site, one line up.
  int line = __LINE__ - 1;
  ReportScriptError("[string \"test\"]:3: boom");
  log.AttachFile("");

  std::string expected = "DXError if " + std::string(__FILE__) + " on line " + std::to_string(line) +
                         "\nE_FAIL\nAn undetermined error occurred\n"
                         "\nScript Error!\n[string \"test\"]:3: boom\n";
  EXPECT_EQ(TempDir::Read("velbrook.log"), expected);

  // Appends rather than truncates.
  ASSERT_TRUE(log.AttachFile("velbrook.log"));
  log.Print(1, "%s", "more");
  log.AttachFile("");
  EXPECT_EQ(TempDir::Read("velbrook.log"), expected + "more");
}

TEST(Log, ListenerSeesSeverityAndUnknownCodesAreShownInHex) {
  std::vector<std::pair<int, std::string>> seen;
  GetLog().SetListener([&](int severity, const std::string &text) { seen.emplace_back(severity, text); });
  ReportDXError("Sound.cpp", 12, static_cast<HRESULT>(0x80001234u));
  GetLog().Print(1, "buffer %s", "lost");
  GetLog().SetListener(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 0);
  // An unknown code is shown in hex, with n/a where a description would be; DX errors carry
  // severity 0.
  EXPECT_EQ(seen[0].second, "DXError if Sound.cpp on line 12\n0x80001234\nn/a\n");
  EXPECT_EQ(seen[1], (std::pair<int, std::string>{1, "buffer lost"}));
}
