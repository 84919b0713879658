/*
 * Tests PDialog through the scripted UI, PScriptedUI, and the text UI. They cover the conversion
 * from dialog units to pixels, which clicks count, check-box cycling, and End keeping only its
 * first result. For the text UI, TextUITest::Run points std::cin at a string and captures stdout,
 * so a dialog is answered by typed lines and judged by what it printed. Recorder supplies the
 * dialog procedure throughout and keeps the command ids that reach it.
 */
#include "platform/PUI.h"
#include "platform/PUIScripted.h"
#include "platform/PWebView.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace {

// Control 14 is the only one with a nonzero rectangle, and its numbers feed the pixel-conversion
// test; the two booleans are visible then enabled.
PDialogTemplate SampleTemplate() {
  using K = PControlKind;
  PDialogTemplate t;
  t.resourceId = 7;
  t.caption = "Sample";
  t.style = PDialogStyle::PopupThinBorder;
  t.cx = 100;
  t.cy = 50;
  t.controls = {
      {10, K::PushButton, "Go", 0, 0, 10, 10, true, true},
      {11, K::PushButton, "Hidden", 0, 0, 10, 10, false, true},
      {12, K::PushButton, "Greyed", 0, 0, 10, 10, true, false},
      {13, K::CheckBox, "Box", 0, 0, 10, 10, true, true},
      {14, K::BlackRect, "", 3, 5, 7, 9, true, true},
      {15, K::PushButton, "Stop", 0, 0, 10, 10, true, true},
  };
  return t;
}

// Records the commands it gets; 15 ends with 15, a close request with 99.
struct Recorder {
  std::vector<int> commands;
  // The lambda captures `this`, so the Recorder must outlive every dialog that uses its procedure.
  PDialogProc Proc() {
    return [this](PDialog &d, PMessage m, int id) -> std::intptr_t {
      if (m == PMessage::Command) {
        commands.push_back(id);
        if (id == 15)
          d.End(15);
      } else if (m == PMessage::Close) {
        d.End(99);
      }
      return 0;
    };
  }
};

TEST(DialogTest, DialogUnitsBecomePixelsFromTheBaseUnits) {
  PScriptedUI ui;
  ui.SetBaseUnits({7, 15});
  PDialog d(ui, SampleTemplate(), nullptr, nullptr);
  // x * 7 / 4 and y * 15 / 8, rounded.
  EXPECT_EQ(d.ClientSize().cx, 175);
  EXPECT_EQ(d.ClientSize().cy, 94);
  // For control 14: 3 * 7 / 4 = 5.25 gives 5, 5 * 15 / 8 = 9.375 gives 9, the width 7 * 7 / 4 =
  // 12.25 gives 12, and the height 9 * 15 / 8 = 16.875 gives 17.
  EXPECT_EQ(d.ControlRect(14), (PRect{5, 9, 5 + 12, 9 + 17}));
  // An unknown id gives an empty rectangle.
  EXPECT_EQ(d.ControlRect(404), PRect{});
}

TEST(DialogTest, ClicksFollowStateAndCheckBoxesFlip) {
  PScriptedUI ui;
  Recorder rec;
  PDialog d(ui, SampleTemplate(), nullptr, rec.Proc());
  EXPECT_TRUE(d.Click(10));
  // Hidden, disabled, static and unknown controls refuse the click and send no command, as the
  // recorded list confirms.
  EXPECT_FALSE(d.Click(11));
  EXPECT_FALSE(d.Click(12));
  EXPECT_FALSE(d.Click(14));
  EXPECT_FALSE(d.Click(404));
  EXPECT_TRUE(d.Click(13));
  EXPECT_EQ(d.Check(13), kChecked);
  EXPECT_TRUE(d.Click(13));
  EXPECT_EQ(d.Check(13), kUnchecked);
  d.SetCheck(13, kIndeterminate);
  // An indeterminate check box becomes checked when clicked.
  EXPECT_TRUE(d.Click(13));
  EXPECT_EQ(d.Check(13), kChecked);
  EXPECT_EQ(rec.commands, (std::vector<int>{10, 13, 13, 13}));
  d.Enable(12, true);
  d.Show(11, true);
  EXPECT_TRUE(d.Click(11));
  EXPECT_TRUE(d.Click(12));
  // The text match trims spaces and ignores case; an empty text matches nothing.
  EXPECT_EQ(d.FindByText("  gO "), 10);
  EXPECT_EQ(d.FindByText("box"), 13);
  EXPECT_EQ(d.FindByText(""), kNoControlId);
}

TEST(DialogTest, EndKeepsTheFirstResult) {
  PScriptedUI ui;
  PDialog d(ui, SampleTemplate(), nullptr, nullptr);
  d.End(3);
  // The second End is ignored.
  d.End(4);
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.Result(), 3);
}

class TextUITest : public ::testing::Test {
protected:
  // Runs the sample dialog in text mode on `input`; answers the result.
  int Run(const std::string &input) {
    std::istringstream in(input);
    // Swaps cin's buffer for the input; it is put back after the run so later tests read the real
    // stdin.
    auto *old = std::cin.rdbuf(in.rdbuf());
    auto ui = CreateTextUI();
    testing::internal::CaptureStdout();
    int result = ui->RunModal(SampleTemplate(), rec.Proc(), nullptr);
    out = testing::internal::GetCapturedStdout();
    std::cin.rdbuf(old);
    return result;
  }
  Recorder rec;
  std::string out;
};

TEST_F(TextUITest, PrintsEnabledVisibleButtonsNumberedInTemplateOrder) {
  // "3" picks the third listed choice, Stop, which ends with 15; the hidden and greyed buttons are
  // neither listed nor counted.
  EXPECT_EQ(Run("3\n"), 15);
  EXPECT_NE(out.find("== Sample =="), std::string::npos) << out;
  EXPECT_NE(out.find("1) Go"), std::string::npos) << out;
  EXPECT_NE(out.find("2) [ ] Box"), std::string::npos) << out;
  EXPECT_NE(out.find("3) Stop"), std::string::npos) << out;
  EXPECT_EQ(out.find("Hidden"), std::string::npos) << out;
  EXPECT_EQ(out.find("Greyed"), std::string::npos) << out;
}

TEST_F(TextUITest, ChoicesByNumberOrNameAndBadInput) {
  // Traced: "1" is Go (10), "box" flips the check box (13), the empty line gives no listed
  // complaint, 0, 4, -1, 1-2 and the names Greyed and nothing are rejected, and "sToP" ends with
  // 15.
  EXPECT_EQ(Run("1\nbox\n\n0\n4\n-1\n1-2\nGreyed\nnothing\nsToP\n"), 15);
  EXPECT_EQ(rec.commands, (std::vector<int>{10, 13, 15}));
  EXPECT_NE(out.find("[x] Box"), std::string::npos) << out;
  for (const char *bad : {"No such choice: 0", "No such choice: 4", "No such choice: -1", "No such choice: 1-2",
                          "No such choice: Greyed", "No such choice: nothing"})
    EXPECT_NE(out.find(bad), std::string::npos) << bad;
}

TEST_F(TextUITest, EndOfInputIsACloseRequest) {
  // After "go" the input runs out, which arrives as Close, and Recorder ends with 99.
  EXPECT_EQ(Run("go\n"), 99);
  EXPECT_EQ(rec.commands, std::vector<int>{10});
  EXPECT_EQ(Run(""), 99);
}

TEST_F(TextUITest, ShowsTheAddressOfItsWebViews) {
  std::istringstream in("");
  auto *old = std::cin.rdbuf(in.rdbuf());
  auto ui = CreateTextUI();
  std::shared_ptr<PWebView> view;
  testing::internal::CaptureStdout();
  ui->RunModal(SampleTemplate(),
               [&](PDialog &d, PMessage m, int) -> std::intptr_t {
                 if (m == PMessage::InitDialog) {
                   view = d.CreateWebView(14);
                   view->Navigate("http://example.invalid/page");
                 } else if (m == PMessage::Close) {
                   d.End(1);
                 }
                 return 0;
               },
               nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  std::cin.rdbuf(old);
  EXPECT_NE(printed.find("page: http://example.invalid/page"), std::string::npos) << printed;
  view->Close();
  // Once closed, the view ignores Navigate and keeps its last address.
  view->Navigate("http://late.invalid/");
  EXPECT_EQ(view->Address(), "http://example.invalid/page");
}

TEST(ScriptedUITest, NestedDialogsTakeTheirStepsInOrder) {
  PScriptedUI ui;
  PDialogTemplate child = SampleTemplate();
  child.resourceId = 8;
  Recorder outer, inner;
  auto outerProc = [&](PDialog &d, PMessage m, int id) -> std::intptr_t {
    if (m == PMessage::Command && id == 10)
      d.RunChild(child, inner.Proc());
    return outer.Proc()(d, m, id);
  };
  // One queue of scripted clicks serves both dialogs in order: 10 opens the child, 13 and 15 go to
  // the child and end it, and the last 15 ends the outer dialog.
  ui.Click(10).Click(13).Click(15).Click(15);
  EXPECT_EQ(ui.RunModal(SampleTemplate(), outerProc, nullptr), 15);
  ASSERT_EQ(ui.dialogs.size(), 2u);
  // The child is listed first in `dialogs`.
  EXPECT_EQ(ui.dialogs[0].resourceId, 8);
  EXPECT_EQ(inner.commands, (std::vector<int>{13, 15}));
  EXPECT_EQ(outer.commands, (std::vector<int>{10, 15}));
}

}  // namespace
