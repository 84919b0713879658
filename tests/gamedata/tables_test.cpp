#include "GameDataFixture.h"

#include "script/CPLuaScript.h"

#include <set>

namespace {

using TablesTest = GameDataFixture;

// The registered names of every landed family, table by table. Grows with
// each subsystem until the tables hold 30, 230 and 51 entries (310 script
// globals with "Update").
TEST_F(TablesTest, TheTablesHoldEveryLandedFamily) {
  const CPScriptTables &tables = ScriptTables();
  EXPECT_TRUE(tables.HasFamily("profile"));
  EXPECT_TRUE(tables.HasFamily("action bindings"));
  EXPECT_TRUE(tables.HasFamily("shop"));
  // Script host and system 21; settings 14 and files and web 3, profile 20,
  // bindings 7 and shop 22; GetRealCarInfo.
  EXPECT_EQ(tables.Entries(ScriptTable::System).size(), 21u);
  EXPECT_EQ(tables.Entries(ScriptTable::Main).size(), 66u);
  ASSERT_EQ(tables.Entries(ScriptTable::Extra).size(), 1u);
  EXPECT_STREQ(tables.Entries(ScriptTable::Extra)[0].name, "GetRealCarInfo");

  std::set<std::string> names{"Update"};
  for (auto table : {ScriptTable::System, ScriptTable::Main, ScriptTable::Extra})
    for (const ScriptFunction &f : tables.Entries(table))
      EXPECT_TRUE(names.insert(f.name).second) << f.name << " registered twice";
  EXPECT_EQ(names.size(), 89u);

  lua_State *L = CPLuaScript::OpenScriptState(tables);
  for (const std::string &n : names) {
    lua_getglobal(L, n.c_str());
    EXPECT_TRUE(lua_iscfunction(L, -1)) << n;
    lua_pop(L, 1);
  }
  lua_close(L);
}

} // namespace
