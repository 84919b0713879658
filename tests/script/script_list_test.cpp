/*
 * Checks how CPScriptManager reads the list written by WriteList. Each line gives a name, a type
 * word and categories. Comment and bracket lines are skipped, quoted fields are accepted, and a
 * later duplicate replaces the earlier script. Loading stops at the first script whose file is
 * missing or whose name is refused. Names collects script names in list order so that category
 * contents can be compared.
 */
#include "ScriptFixture.h"

using ListTest = ScriptFixture;

namespace {
std::vector<std::string> Names(const std::vector<CPLuaScript *> &scripts) {
  std::vector<std::string> names;
  for (CPLuaScript *s : scripts)
    names.push_back(s->GetName());
  return names;
}
} // namespace

// Leading spaces are skipped, and the name MENU still finds menu, so name lookup ignores letter
// case.
TEST_F(ListTest, FieldsGiveNameTypeAndCategories) {
  for (auto name : {"menu", "level1", "sys", "odd", "gap", "trail"})
    WriteScript(name, "Update()");
  WriteList("// the game's scripts\n"
            "[interfaces]\n"
            "  MENU t_interface Interface gamemenu\n"
            "level1 t_level \"race maps\"\n"
            "sys t_system\n"
            "odd T_SYSTEM\n"
            "gap  t_level\n"
            "trail t_interface  interface\n");
  ASSERT_TRUE(manager->LoadScriptList());
  EXPECT_EQ(manager->ScriptCount(), 6u);
  ASSERT_NE(Script("menu"), nullptr);
  EXPECT_EQ(Script("menu")->GetType(), CPLuaScript::kInterface);
  EXPECT_EQ(Script("level1")->GetType(), CPLuaScript::kLevel);
  EXPECT_EQ(Script("sys")->GetType(), CPLuaScript::kSystem);
  // Type words are compared exactly.
  EXPECT_EQ(Script("odd")->GetType(), CPLuaScript::kUnset);
  // Two spaces make an empty type word; the real one becomes a category.
  EXPECT_EQ(Script("gap")->GetType(), CPLuaScript::kUnset);
  EXPECT_EQ(Names(manager->GetCategory("t_level")), std::vector<std::string>{"gap"});
  // Among the categories they make a category with an empty name.
  EXPECT_EQ(Names(manager->GetCategory("")), std::vector<std::string>{"trail"});

  // Categories keep list order, so menu, listed first, comes before trail.
  EXPECT_EQ(Names(manager->GetCategory("interface")), (std::vector<std::string>{"menu", "trail"}));
  EXPECT_EQ(Names(manager->GetCategory("gamemenu")), std::vector<std::string>{"menu"});
  EXPECT_EQ(Names(manager->GetCategory("race maps")), std::vector<std::string>{"level1"});
  // The bracketed line creates neither a script nor a category.
  EXPECT_TRUE(manager->GetCategory("interfaces").empty());
}

// b has no file, so loading fails there: a stays loaded, and c after it is never read.
TEST_F(ListTest, AMissingScriptStopsTheListAndKeepsEarlierOnes) {
  WriteScript("a", "");
  WriteScript("c", "");
  WriteList("a t_system\nb t_system\nc t_system\n");
  EXPECT_FALSE(manager->LoadScriptList());
  EXPECT_NE(Script("a"), nullptr);
  EXPECT_EQ(Script("b"), nullptr);
  EXPECT_EQ(Script("c"), nullptr);
}

// Names that would reach files outside Data\Scripts are refused, said in the
// log, and stop the list as a missing script does.
TEST_F(ListTest, ScriptNamesStayInTheScriptsFolder) {
  WriteScript("a", "");
  TempDir::Write(dir.Path() / "outside.lua", "");
  TempDir::Write(dir.Path() / "Data" / "inside.lua", "");
  WriteScript("sub/deep", "");
  // Parent steps, either slash and a bare .. are all refused, even sub/deep, whose file exists.
  for (const char *name : {"../../outside", "..\\inside", "sub/deep", "sub\\deep", ".."}) {
    SCOPED_TRACE(name);
    // A fresh manager for each name, so each refusal is checked with only a loaded before it.
    manager = std::make_unique<CPScriptManager>();
    log.clear();
    WriteList(std::string("a t_system\n\"") + name + "\" t_system\n");
    EXPECT_FALSE(manager->LoadScriptList());
    EXPECT_NE(Script("a"), nullptr);
    EXPECT_EQ(manager->ScriptCount(), 1u);
    EXPECT_NE(log.find("file name refused"), std::string::npos) << log;
  }
}

TEST_F(ListTest, AMissingListLoadsNothing) {
  EXPECT_FALSE(manager->LoadScriptList());
  EXPECT_EQ(manager->ScriptCount(), 0u);
}

TEST_F(ListTest, ALaterLineReplacesTheScriptOfTheSameName) {
  WriteScript("a", "Update()");
  WriteList("a t_system first\na t_level second\n");
  ASSERT_TRUE(manager->LoadScriptList());
  EXPECT_EQ(manager->ScriptCount(), 1u);
  EXPECT_EQ(Script("a")->GetType(), CPLuaScript::kLevel);
  ASSERT_EQ(manager->GetCategory("first").size(), 1u);
  // The first category still holds the replaced object rather than the new one.
  EXPECT_NE(manager->GetCategory("first")[0], Script("a"));
  EXPECT_EQ(manager->GetCategory("second")[0], Script("a"));
}

// Only running members receive category posts, and a direct post to a script that is not running
// is dropped as well.
TEST_F(ListTest, CategoryPostingReachesOnlyRunningMembers) {
  for (auto name : {"a", "b", "c"})
    WriteScript(name, "while true do Update() end");
  WriteList("a t_interface hud\nb t_interface hud\nc t_interface other\n");
  ASSERT_TRUE(manager->LoadScriptList());
  ASSERT_TRUE(StartScript("a"));
  ASSERT_TRUE(StartScript("c"));
  manager->PostToCategory("hud", "show", "1,2");
  EXPECT_EQ(Script("a")->QueuedCommands(), 1u);
  EXPECT_EQ(Script("b")->QueuedCommands(), 0u);
  EXPECT_EQ(Script("c")->QueuedCommands(), 0u);
  manager->PostToObject(Script("c"), "direct", "");
  manager->PostToObject(Script("b"), "direct", "");
  EXPECT_EQ(Script("c")->QueuedCommands(), 1u);
  EXPECT_EQ(Script("b")->QueuedCommands(), 0u);
}
