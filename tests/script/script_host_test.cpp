/*
 * Checks the script host's run model through the shared fixture: how loaded scripts start, take
 * one step per kernel pass, finish, fail and receive queued commands. Most tests load scripts with
 * LoadScripts, start them, call Pass a few times and read globals back with Number or Text. A few
 * drive a CPLuaScript or a bare Lua state directly.
 */
#include "ScriptFixture.h"

using HostTest = ScriptFixture;

// Over five passes the returning script runs once and finishes, while the loop's Update yields
// each time, so its n reaches 5 and it stays unfinished.
TEST_F(HostTest, ReturningScriptRunsOnceAndLoopingScriptOneStepPerPass) {
  ASSERT_TRUE(LoadScripts({{"once", "n = (n or 0) + 1"},
                           {"loop", "n = 0\nwhile true do n = n + 1; Update() end"}}));
  ASSERT_TRUE(StartScript("once"));
  ASSERT_TRUE(StartScript("loop"));
  for (int i = 0; i < 5; ++i)
    Pass();
  EXPECT_EQ(Number("once", "n"), 1);
  EXPECT_TRUE(Script("once")->IsFinished());
  EXPECT_FALSE(Script("once")->HasFailed());
  EXPECT_EQ(Number("loop", "n"), 5);
  EXPECT_FALSE(Script("loop")->IsFinished());
}

// After two passes, other's yield of 5 has finished it with n still 1.
TEST_F(HostTest, OnlyTheYieldOfUpdateKeepsTheScriptAlive) {
  ASSERT_TRUE(LoadScripts({{"other", "n = 1\ncoroutine.yield(5)\nn = 2"},
                           {"seven", "n = 1\ncoroutine.yield(7.9)\nn = 2"},
                           {"ret", "n = 1\nreturn 7"}}));
  for (auto name : {"other", "seven", "ret"})
    ASSERT_TRUE(StartScript(name));
  Pass();
  Pass();
  EXPECT_EQ(Number("other", "n"), 1);
  EXPECT_TRUE(Script("other")->IsFinished());
  // 7.9 truncates to 7, so the script goes on.
  EXPECT_EQ(Number("seven", "n"), 2);
  // Returning ends the script even when it returns 7.
  EXPECT_TRUE(Script("ret")->IsFinished());
  EXPECT_FALSE(Script("ret")->HasFailed());
}

// A script that finished, was stopped and was dropped by the kernel can be started again, but its
// coroutine has ended, so the next pass records a failure and marks it killable instead of
// resuming.
TEST_F(HostTest, RestartingAFinishedScriptFailsInsteadOfResumingADeadCoroutine) {
  ASSERT_TRUE(LoadScripts({{"once", "n = 1"}}));
  ASSERT_TRUE(StartScript("once"));
  Pass();
  Script("once")->Stop();
  Pass(); // the kernel drops it
  ASSERT_TRUE(StartScript("once"));
  Pass();
  EXPECT_TRUE(Script("once")->HasFailed());
  EXPECT_TRUE(Script("once")->CanKill());
}

// A post made before Start is dropped. After Start, both commands arrive in order within one pass:
// params are split on commas with spaces trimmed, and the quotes keep c,d together. A post to an
// unknown name is ignored.
TEST_F(HostTest, CommandsAreTakenOldestFirstAndLostWhenNotRunning) {
  ASSERT_TRUE(LoadScripts({{"rx", kCommandRecorder}}));
  manager->PostToScript("rx", "lost", "1");
  EXPECT_EQ(Script("rx")->QueuedCommands(), 0u);
  ASSERT_TRUE(StartScript("rx"));
  manager->PostToScript("rx", "first", "a, b ,\"c,d\"");
  manager->PostToScript("rx", "second", "");
  manager->PostToScript("nobody", "x", "");
  Pass();
  EXPECT_EQ(Text("rx", "got"), "first(a|b|c,d)second()");
  EXPECT_EQ(Script("rx")->GetCurrentCommand(), nullptr);
  EXPECT_EQ(Script("rx")->QueuedCommands(), 0u);
}

TEST_F(HostTest, NextCommandWalksTheQueue) {
  // Used directly, with no manager or kernel; Start alone is enough for PostCommand to queue.
  CPLuaScript script;
  ASSERT_TRUE(script.Start());
  script.PostCommand("a", {});
  script.PostCommand("b", {"1"});
  ASSERT_TRUE(script.NextCommand());
  EXPECT_EQ(script.GetCurrentCommand()->name, "a");
  // A command arriving while one is being handled keeps the current one.
  script.PostCommand("c", {});
  EXPECT_EQ(script.GetCurrentCommand()->name, "a");
  ASSERT_TRUE(script.NextCommand());
  EXPECT_EQ(script.GetCurrentCommand()->name, "b");
  ASSERT_TRUE(script.NextCommand());
  EXPECT_EQ(script.GetCurrentCommand()->name, "c");
  // Past the last command NextCommand returns false and clears the current command; calling it
  // again stays false.
  EXPECT_FALSE(script.NextCommand());
  EXPECT_EQ(script.GetCurrentCommand(), nullptr);
  EXPECT_FALSE(script.NextCommand());
}

TEST_F(HostTest, ErrorsFinishOnlyTheFailingScriptAndAreReportedWithItsName) {
  ASSERT_TRUE(LoadScripts({{"syntax", "x = = 1"},
                           {"runtime", "n = 1\nUpdate()\nlocal t = nil\nt.x = 1"},
                           {"table", "error({})"},
                           {"healthy", "n = 0\nwhile true do n = n + 1; Update() end"}}));
  EXPECT_NE(log.find("\nScript Error!\nsyntax: "), std::string::npos) << log;
  for (auto name : {"syntax", "runtime", "table", "healthy"})
    ASSERT_TRUE(StartScript(name));
  Pass();
  Pass();
  Pass();

  EXPECT_TRUE(Script("syntax")->HasFailed());
  EXPECT_NE(Script("syntax")->GetLastError().find("[string \"syntax\"]:1: unexpected symbol"), std::string::npos)
      << Script("syntax")->GetLastError();
  EXPECT_TRUE(Script("runtime")->HasFailed());
  EXPECT_NE(log.find("\nScript Error!\nruntime: [string \"runtime\"]:4: attempt to index"),
            std::string::npos)
      << log;
  // Only string errors mark the script for killing.
  EXPECT_TRUE(Script("table")->HasFailed());
  EXPECT_FALSE(Script("table")->CanKill());
  EXPECT_TRUE(Script("table")->IsFinished());

  EXPECT_FALSE(Script("healthy")->HasFailed());
  // Three passes give three increments, because the other scripts' errors do not stop this one.
  EXPECT_EQ(Number("healthy", "n"), 3);
  // String errors leave the task list at the end of the pass.
  EXPECT_EQ(kernel->RunningTasks().size(), 2u);
}

// A loaded script starts out finished, a second Start while it runs is refused, and Stop makes it
// killable and not running; a script loaded through the fixture reports type kSystem and priority
// 5000.
TEST_F(HostTest, StopSetsCanKillAndStartClearsIt) {
  ASSERT_TRUE(LoadScripts({{"s", "while true do Update() end"}}));
  CPLuaScript *s = Script("s");
  EXPECT_TRUE(s->IsFinished());
  ASSERT_TRUE(s->Start());
  EXPECT_FALSE(s->Start());
  EXPECT_FALSE(s->IsFinished());
  s->Stop();
  EXPECT_TRUE(s->CanKill());
  EXPECT_FALSE(s->IsRunning());
  EXPECT_EQ(s->GetTypeName(), "CPLuaScript-s");
  EXPECT_EQ(s->GetType(), CPLuaScript::kSystem);
  EXPECT_EQ(s->GetPriority(), 5000);
}

// Resetting the manager clears Instance and hands release_all to the running script a, which stays
// live and reads the command on the next pass.
TEST_F(HostTest, ReleaseAllGoesToRunningScriptsWhenTheManagerEnds) {
  const char *source = R"LUA(
    last = ""
    while true do
      while SetNextCommand(globalObject) do last = last .. GetCurrentCommand(globalObject) end
      Update()
    end)LUA";
  ASSERT_TRUE(LoadScripts({{"a", source}, {"b", source}}));
  CPLuaScript *a = Script("a");
  ASSERT_TRUE(StartScript("a"));
  manager.reset();
  EXPECT_EQ(CPScriptManager::Instance(), nullptr);
  ASSERT_TRUE(CPManagedObject::IsLive(a));
  Pass();
  lua_getglobal(a->GetState(), "last");
  EXPECT_STREQ(lua_tostring(a->GetState(), -1), "release_all");
}

// A missing file gives a negative result; a later Load of an existing file builds a state whose
// globalObject is the script itself.
TEST_F(HostTest, LoadReportsAMissingFileAndRebuildsTheState) {
  CPLuaScript script;
  EXPECT_LT(script.Load("absent"), 0);
  WriteScript("s", "n = 1");
  EXPECT_GE(script.Load("s"), 0);
  lua_State *L = script.GetState();
  ASSERT_NE(L, nullptr);
  lua_getglobal(L, "globalObject");
  EXPECT_EQ(lua_touserdata(L, -1), &script);
  lua_pop(L, 1);
}

// Runs in a death-test child: an error raised outside any protected call reaches the panic
// handler, which has to log the Script Error block, echoed to stderr, before the process exits
// with EXIT_FAILURE.
TEST(PanicTest, APanicIsLoggedBeforeLuaEndsTheProcess) {
  EXPECT_EXIT(
      {
        GetLog().SetEcho(stderr);
        CPScriptTables none;
        lua_State *L = CPLuaScript::OpenScriptState(none);
        lua_pushstring(L, "boom outside any protected call");
        lua_error(L);
      },
      ::testing::ExitedWithCode(EXIT_FAILURE), "\nScript Error!\nboom outside any protected call\n");
}

// Each pass spins about 5 ms of os.clock before Update; TotalRunSeconds is a static total, so the
// check uses the difference from before.
TEST_F(HostTest, TheScriptsRunTimeIsAddedUp) {
  ASSERT_TRUE(LoadScripts({{"busy", "while true do\n  local t = os.clock()\n  while os.clock() - t < 0.005 do end\n"
                                    "  Update()\nend"}}));
  ASSERT_TRUE(StartScript("busy"));
  const double before = CPLuaScript::TotalRunSeconds();
  Pass();
  Pass();
  EXPECT_GE(CPLuaScript::TotalRunSeconds() - before, 0.010) << "two passes of 5 ms of script each";
}
