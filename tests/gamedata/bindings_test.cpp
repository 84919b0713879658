/*
 * Tests the scan-code name table and the input manager's action bindings, loaded from
 * semicolon-separated files and changed through C++ or through scripts. An action is bound by name
 * (keyText) or by code (byCode). A key press reaches an action through the slots, and the file
 * written back keeps the loaded order and quoting.
 */
#include "GameDataFixture.h"

#include "gamedata/CPInputManager.h"

namespace {

class BindingsTest : public GameDataFixture {
public:
  // The same instance that the script functions act on, as the Lua-then-C++ checks below rely on.
  CPInputManager &input() { return *CPInputManager::Instance(); }
};

TEST(KeyNamesTest, TableHasTheScanCodeNames) {
  const std::pair<int, const char *> cases[] = {
      {0, "undefined key"}, {1, "Esc"},   {43, "\\"},          {57, "Space"}, {84, "undefined key"},
      {156, "NumPad Enter"}, {211, "Del"}, {212, "undefined key"}, {-1, "undefined key"}};
  for (auto [code, name] : cases)
    EXPECT_STREQ(KeyName(code), name) << code;
  int named = 0;
  // Counts the named codes over the whole table, 0 to kKeyNames - 1.
  for (int code = 0; code < kKeyNames; ++code)
    named += std::string(KeyName(code)) != "undefined key";
  EXPECT_EQ(named, 118);
  EXPECT_EQ(KeyCode("Space"), 57);
  // Name lookup is case-sensitive.
  EXPECT_EQ(KeyCode("space"), -1);
}

TEST_F(BindingsTest, ActionsFileRoundTripsExactly) {
  // Fire is bound by code, Jump by the name of the same key, and Look by a name the table lacks.
  const std::string file = "Fire;Shoot;57;true\r\nJump;Hop;Space;false\r\nLook;Look back;Nope;false\r\n";
  Write("Actions.cfg", file);
  RunLua(R"LUA(
    LoadActions("Actions.cfg")
    local n, keys, captions = GetActionNames()
    assert(n == 3)
    assert(keys[1] == "57" and keys[2] == "Space" and keys[3] == "Nope")
    assert(captions[1] == "Shoot" and captions[2] == "Hop" and captions[3] == "Look back")
    SaveActions()
  )LUA");
  // Saving rewrites the file byte for byte, CRLF endings and the unknown "Nope" included.
  EXPECT_EQ(Read("Actions.cfg"), file);
  EXPECT_EQ(input().Binding("Fire")->code, 57);
  EXPECT_TRUE(input().Binding("Fire")->byCode);
  EXPECT_EQ(input().Binding("Jump")->code, 57);
  // Fire and Jump both land on code 57 without clashing, because by-code bindings use slot 256 +
  // code and by-name bindings use slot code.
  EXPECT_EQ(input().Slot(256 + 57).action, "Fire");
  EXPECT_EQ(input().Slot(256 + 57).keyText, "");
  EXPECT_EQ(input().Slot(57).action, "Jump");
  EXPECT_EQ(input().Binding("Look")->code, 0);
}

// Fields holding the delimiter or a quote are written quoted, quotes doubled,
// so they come back as they were; the other fields stay as they are.
TEST_F(BindingsTest, FieldsWithDelimitersOrQuotesSurviveUpdate) {
  // Each of these three lines quotes a different field: an action name holding the delimiter with
  // a caption holding doubled quotes, a caption holding the delimiter, and an action name that is
  // a single quote character.
  const std::string file = "\"Fire;Alt\";\"Shoot \"\"hard\"\"\";Space;false\r\n"
                           "Jump;\"a;b\";42;true\r\n"
                           "\"\"\"\";Quote;J;false\r\n";
  Write("Actions.cfg", file);
  ASSERT_TRUE(input().LoadActions("Actions.cfg"));
  ASSERT_EQ(input().ActionList(), (std::vector<std::string>{"Fire;Alt", "Jump", "\""}));
  RunLua("UpdateActions()");
  EXPECT_EQ(input().ActionList(), (std::vector<std::string>{"Fire;Alt", "Jump", "\""}));
  ASSERT_NE(input().Binding("Fire;Alt"), nullptr);
  EXPECT_EQ(input().Binding("Fire;Alt")->caption, "Shoot \"hard\"");
  EXPECT_EQ(input().Binding("Fire;Alt")->code, 57);
  EXPECT_EQ(input().Binding("Jump")->caption, "a;b");
  EXPECT_EQ(input().Binding("Jump")->code, 42);
  EXPECT_EQ(input().Slot(57).action, "Fire;Alt");
  EXPECT_EQ(input().Slot(KeyCode("J")).action, "\"");
  EXPECT_EQ(Read("Actions.cfg"), file);
}

TEST_F(BindingsTest, LoadingReplacesNamedSlotsButKeepsCodeSlots) {
  // In this table A is 30 and S is 31. Fire uses slot 256 + 30, Jump slot 30, and Huge's code 9999
  // is kept as text.
  Write("a.cfg", "Fire;Shoot;30;true\nJump;Hop;A;false\n");
  Write("b.cfg", "Brake;Stop;S;false\nHuge;Big;9999;true\n");
  ASSERT_TRUE(input().LoadActions("a.cfg"));
  ASSERT_TRUE(input().LoadActions("b.cfg"));
  // The second load cleared Jump's named slot 30, but slot 256 + 30 still names Fire, even though
  // Fire's binding is gone.
  EXPECT_EQ(input().Slot(30).action, "");
  EXPECT_EQ(input().Slot(31).action, "Brake");
  EXPECT_EQ(input().Slot(256 + 30).action, "Fire");
  EXPECT_EQ(input().ActionList(), (std::vector<std::string>{"Brake", "Huge"}));
  EXPECT_EQ(input().Binding("Fire"), nullptr);
  EXPECT_EQ(input().Binding("Huge")->keyText, "9999");

  // A missing file changes nothing; a name leaving the folder is refused.
  Write("Data/evil.cfg", "X;Y;A;false\n");
  // None of the three loads changes the list, not even the existing Data/evil.cfg, and at least
  // one refusal is logged.
  RunLua("LoadActions('missing.cfg'); LoadActions('Data/evil.cfg'); LoadActions('../Actions.cfg')");
  EXPECT_EQ(input().ActionList(), (std::vector<std::string>{"Brake", "Huge"}));
  EXPECT_NE(log.find("refused"), std::string::npos);
}

TEST_F(BindingsTest, AKeyTriggersOneActionAndUpdateKeepsTheFileOrder) {
  Write("Actions.cfg", "Fire;Shoot;Space;false\nJump;Hop;J;false\nNitro;Boost;42;true\n");
  // Jump takes Space by name from Fire. Nitro's unknown key name leaves it on 42. Fire then moves
  // to F1 by code, which is 59.
  RunLua(R"LUA(
    LoadActions("Actions.cfg")
    SetAction("Jump", "Space", false)
    SetAction("Nitro", "No such key", true)
    SetAction("Fire", "F1", true)
    UpdateActions()
    local n, keys = GetActionNames()
    result = table.concat(keys, "|")
  )LUA");
  EXPECT_EQ(Text("t", "result"), "59|Space|42");
  EXPECT_EQ(Read("Actions.cfg"), "Fire;Shoot;59;true\r\nJump;Hop;Space;false\r\nNitro;Boost;42;true\r\n");
  EXPECT_EQ(input().Slot(57).action, "Jump");
  EXPECT_EQ(input().Slot(256 + 59).action, "Fire");

  // Taking a key leaves its former action on "undefined key".
  input().SetAction("Fire", "Space", false);
  // Only the key goes: the binding stays in the list with code 0 and its caption.
  EXPECT_EQ(input().Binding("Jump")->keyText, "undefined key");
  EXPECT_EQ(input().Binding("Jump")->code, 0);
  EXPECT_EQ(input().Binding("Jump")->caption, "Hop");
  EXPECT_EQ(input().Binding("Fire")->code, 57);
}

TEST_F(BindingsTest, ModesAndTheFrameTime) {
  // The 0.5 passed here does not show inside the later script run, where GetDeltaTime reads 0.
  Pass(0.5f);
  RunLua(R"LUA(
    SetAssignKey()
    SetActions(false)
    assert(GetDeltaTime() == 0)
  )LUA");
  EXPECT_TRUE(input().assignKeyMode);
  EXPECT_FALSE(input().actionsEnabled);
  // A number is accepted as a boolean here.
  RunLua("SetActions(1)");
  EXPECT_TRUE(input().actionsEnabled);
}

TEST_F(BindingsTest, AnActionIsDownWhileItsKeyIsHeld) {
  Write("Actions.cfg", "Fire;Shoot;Space;false\nNitro;Boost;42;true\nLook;Look back;Nope;false\n");
  ASSERT_TRUE(input().LoadActions("Actions.cfg"));
  input().SetKeyDown(57, true);
  input().SetKeyDown(42, true);
  EXPECT_TRUE(input().IsActionDown("Fire"));
  EXPECT_TRUE(input().IsActionDown("Nitro"));
  // An unknown key name binds code 0, which no key ever holds.
  input().SetKeyDown(0, true);
  EXPECT_FALSE(input().IsKeyDown(0));
  EXPECT_FALSE(input().IsActionDown("Look"));
  EXPECT_FALSE(input().IsActionDown("Brake"));

  // Turning actions off or entering assign-key mode each hides a held key from IsActionDown.
  input().actionsEnabled = false;
  EXPECT_FALSE(input().IsActionDown("Fire"));
  input().actionsEnabled = true;
  input().assignKeyMode = true;
  EXPECT_FALSE(input().IsActionDown("Fire"));
  input().assignKeyMode = false;

  // A rebound action follows its new key.
  input().SetAction("Fire", "F1", false);
  EXPECT_FALSE(input().IsActionDown("Fire"));
  input().SetKeyDown(59, true);
  EXPECT_TRUE(input().IsActionDown("Fire"));
  input().SetKeyDown(59, false);
  EXPECT_FALSE(input().IsActionDown("Fire"));
}

} // namespace
