/*
 * Checks the platform input layer in three parts. The first maps USB usage numbers to the key
 * codes that the bindings name. The second is the PInput state, which Poll builds from the events
 * its sources push. The third is PInputScript, a source that replays a growing text file of
 * commands as events. Feed is a scripted source for PInput. InputScriptTest adds a script source
 * and renders each poll's events as words, so a whole frame can be compared as one string. Log
 * messages are collected through a listener, which is removed again in the destructor.
 */
#include "platform/input/PInput.h"
#include "platform/input/PInputScript.h"

#include "core/CPLog.h"
#include "core/TempDir.h"
#include "gamedata/CPInputManager.h"

#include <gtest/gtest.h>

namespace {

// Usage numbers with no key, including negatives and values past the table, give 0. Scanning
// usages 0 to 511 counts how often each key code is produced; only code 183 may be produced twice.
TEST(InputKeysTest, WindowKeysBecomeTheBindingsScanCodes) {
  // USB usage number of the key, the name the bindings give its code.
  const std::pair<int, const char *> cases[] = {
      {4, "A"},          {29, "Z"},        {30, "1"},         {39, "0"},          {40, "Enter"},
      {41, "Esc"},       {42, "Backspace"}, {44, "Space"},    {49, "\\"},         {53, "`"},
      {58, "F1"},        {68, "F11"},      {69, "F12"},       {72, "Pause"},      {82, "Up"},
      {81, "Down"},      {80, "Left"},     {79, "Right"},     {88, "NumPad Enter"}, {95, "NumPad 7"},
      {84, "Numpad /"},  {224, "LCtrl"},   {228, "RCtrl"},    {225, "LShift"},    {229, "RShift"},
      {226, "LAlt"},     {230, "RAlt"},    {76, "Del"},       {70, "SysRq"},      {104, "F13"},
  };
  for (auto [usage, name] : cases)
    EXPECT_STREQ(KeyName(PInputKeyFromScancode(usage)), name) << usage;
  for (int unknown : {0, 1, 2, 3, 50, 102, 500, -4})
    EXPECT_EQ(PInputKeyFromScancode(unknown), 0) << unknown;

  // No two keys share a code, save print screen and its system-request twin.
  std::vector<int> seen(256, 0);
  for (int usage = 0; usage < 512; ++usage)
    if (int key = PInputKeyFromScancode(usage))
      ++seen[key];
  for (int key = 0; key < 256; ++key)
    EXPECT_LE(seen[key], key == 183 ? 2 : 1) << key;
}

// A source that hands over what a test gives it.
class Feed : public PInputSource {
public:
  const char *Name() const override { return "feed"; }
  // Pushes the queued events and then empties the queue, so each event reaches exactly one Poll.
  void Read(PInput &input) override {
    for (auto &e : next)
      input.Push(e);
    next.clear();
  }
  std::vector<PInputEvent> next;
};

// Constructing PInput makes it the instance. Poll drops key codes outside the keyboard and mouse
// buttons outside the mouse, and clamps the pointer to the screen: 900 becomes 639 and -5 becomes
// 0. So five events in leave three. Losing focus releases whatever is held by adding KeyUp and
// MouseUp events, and resets mouseDx.
TEST(InputTest, StateFollowsTheEventsAndFocusLossLetsGo) {
  PInput input;
  EXPECT_EQ(PInput::Instance(), &input);
  input.SetScreenSize(640, 480);
  auto feed = std::make_unique<Feed>();
  Feed *f = feed.get();
  input.AddSource(std::move(feed));

  PInputEvent move{PInputEvent::MouseMove};
  move.x = 900;
  move.y = -5;
  move.dx = 3;
  f->next = {{PInputEvent::KeyDown, 57}, {PInputEvent::KeyDown, 300}, move, {PInputEvent::MouseDown, 0},
             {PInputEvent::MouseDown, 7}};
  input.Poll();
  EXPECT_TRUE(input.KeyDown(57));
  EXPECT_EQ(input.State().mouseX, 639);
  EXPECT_EQ(input.State().mouseY, 0);
  EXPECT_EQ(input.State().mouseDx, 3);
  EXPECT_TRUE(input.State().mouseButtons[0]);
  // Codes outside the keyboard and buttons outside the mouse are dropped.
  ASSERT_EQ(input.Events().size(), 3u);
  EXPECT_EQ(input.Events()[2].type, PInputEvent::MouseDown);
  // The button event carries the pointer position already clamped by the move before it.
  EXPECT_EQ(input.Events()[2].x, 639);

  f->next = {{PInputEvent::FocusLost}};
  input.Poll();
  EXPECT_EQ(input.State().mouseDx, 0);
  EXPECT_FALSE(input.State().focused);
  EXPECT_FALSE(input.KeyDown(57));
  EXPECT_FALSE(input.State().mouseButtons[0]);
  ASSERT_EQ(input.Events().size(), 3u);
  EXPECT_EQ(input.Events()[1].type, PInputEvent::KeyUp);
  EXPECT_EQ(input.Events()[1].code, 57);
  EXPECT_EQ(input.Events()[2].type, PInputEvent::MouseUp);

  f->next = {{PInputEvent::FocusGained}, {PInputEvent::Quit}};
  input.Poll();
  EXPECT_TRUE(input.State().focused);
  EXPECT_TRUE(input.State().quit);
}

// The script source takes a file name and a function that turns key names into codes.
class InputScriptTest : public ::testing::Test {
protected:
  InputScriptTest() {
    GetLog().SetListener([this](int, const std::string &text) { log += text; });
    input.SetScreenSize(1024, 768);
    auto s = std::make_unique<PInputScript>("input.txt", [](const std::string &name) { return KeyCode(name); });
    script = s.get();
    input.AddSource(std::move(s));
  }
  ~InputScriptTest() override { GetLog().SetListener(nullptr); }

  void Append(const std::string &text) {
    std::ofstream(dir.Path() / "input.txt", std::ios::app | std::ios::binary) << text;
  }
  // The events of one frame, one word each.
  std::string Frame() {
    input.Poll();
    std::string out;
    for (const PInputEvent &e : input.Events()) {
      // Indexed by e.type, so the words must stay in the event types' own order.
      static const char *names[] = {"down", "up", "char", "move", "press", "release", "wheel", "pad",
                                    "padup", "axis", "quit", "resize", "blur", "focus"};
      out += std::string(out.empty() ? "" : " ") + names[e.type] + ":";
      if (e.type == PInputEvent::MouseMove)
        out += std::to_string(e.x) + "," + std::to_string(e.y);
      else if (e.type == PInputEvent::MouseWheel)
        out += std::to_string(e.dz);
      else
        out += std::to_string(e.code);
    }
    return out;
  }

  TempDir dir;
  std::string log;
  PInput input;
  PInputScript *script = nullptr;
};

// Frame 1 presses Space, NumPad 7 and code 30, then "wait 2" ends the frame. Frame 2 only releases
// the tapped Space, and frame 3 is empty. Frame 4 runs the rest. "mouse" sets an absolute
// position. "move" adds dx, dy and a wheel amount: 100 + 2000 clamps to 1023, 200 - 5 gives 195,
// and mouseDx totals 2100. A click releases in the next frame. Comment and blank lines still count
// towards the 12 lines read.
TEST_F(InputScriptTest, CommandsBecomeEventsFrameByFrame) {
  Append("# a menu run\n"
         "key Space\n"
         "keydown NumPad 7\n"
         "keydown 30\n"
         "wait 2\n"
         "keyup 30\n"
         "mouse 100 200\n"
         "move 2000 -5 240\n"
         "click 0\n"
         "\n"
         "text Ab\n"
         "quit\n");
  EXPECT_EQ(Frame(), "down:57 down:71 down:30");
  EXPECT_TRUE(input.KeyDown(71));
  // The tapped key comes up in the next frame; the wait holds the rest.
  EXPECT_EQ(Frame(), "up:57");
  EXPECT_EQ(Frame(), "");
  EXPECT_TRUE(input.KeyDown(30));
  EXPECT_EQ(Frame(), "up:30 move:100,200 move:1023,195 wheel:240 press:0 char:65 char:98 quit:0");
  EXPECT_EQ(input.State().mouseDx, 2000 + 100);
  EXPECT_EQ(input.State().mouseDz, 240);
  EXPECT_TRUE(input.State().quit);
  EXPECT_EQ(Frame(), "release:0");
  EXPECT_EQ(script->LinesRead(), 12);
  EXPECT_EQ(log, "");
}

// A missing file is reported only once, however often it is polled. A line is used only once its
// newline arrives, so "keydo" waits until "wn B\n" completes it, and only complete lines are
// counted.
TEST_F(InputScriptTest, ReadsTheFileAsItGrows) {
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(Frame(), "");
  EXPECT_NE(log.find("input.txt: no such file"), std::string::npos);
  std::size_t lines = std::count(log.begin(), log.end(), '\n');
  EXPECT_EQ(lines, 1u) << "the missing file is named once";

  Append("keydown A\nkeydo");
  EXPECT_EQ(Frame(), "down:30");
  EXPECT_EQ(Frame(), "");
  Append("wn B\n");
  EXPECT_EQ(Frame(), "down:48");
  EXPECT_EQ(script->LinesRead(), 2);
}

TEST_F(InputScriptTest, LinesItCannotUseAreNamedAndSkipped) {
  const char *bad[] = {"keydown Nope",  "key 0",     "key 256",      "mouse 1",    "move 1 2 3 4",
                       "press 4",       "click -1",  "wait",         "wait -2",    "quit now",
                       "jump 3",        "mouse a b", "move 99999999999 0"};
  std::string text;
  for (const char *line : bad)
    text += std::string(line) + "\n";
  Append(text + "key Esc\n");
  EXPECT_EQ(Frame(), "down:1");
  for (const char *line : bad)
    EXPECT_NE(log.find(std::string("cannot use \"") + line + "\""), std::string::npos) << line;
  EXPECT_NE(log.find("input.txt, line 3:"), std::string::npos);
}

} // namespace
