// Runs velbrook-run on small game folders and checks what it prints and its
// exit status.
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

// status is the exit code, with -1 when the run did not exit normally and 124 when it was timed
// out.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Single-quotes s for sh; each embedded quote becomes '\'' (close, escaped quote, reopen). For
// example, it's becomes 'it'\''s'.
std::string Quote(const std::string &s) {
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class RunnerTest : public ::testing::Test {
protected:
  void Script(const std::string &name, const std::string &source) {
    TempDir::Write(dir.Path() / "Data" / "Scripts" / (name + ".lua"), source);
  }
  // Each line names a script and a type, with an optional category, as the tests below write them.
  void List(const std::string &text) {
    TempDir::Write(dir.Path() / "Data" / "Scripts" / "list.dat", text);
  }

  // A run that hangs is ended after a while and reads as status 124.
  Result Run(const std::vector<std::string> &args) {
    std::string command = "timeout -s KILL 60 " + Quote(VELBROOK_RUN);
    for (const std::string &a : args)
      command += " " + Quote(a);
    auto out = dir.Path() / ".out", err = dir.Path() / ".err";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Killed by timeout's KILL signal, the run exits with 128 + 9 rather than 124, so 137 is
    // mapped to the usual timeout status.
    if (r.status == 128 + 9)
      r.status = 124;
    r.out = TempDir::Read(out);
    r.err = TempDir::Read(err);
    // Removed so that a later Run in the same test cannot read stale output.
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
  }

  TempDir dir;
};

TEST_F(RunnerTest, CommandsTravelBetweenTwoScripts) {
  // Three pings, with one pass between each, then a stop sent by category. The expected output
  // shows the parameter string split at the comma into two values, with the space after the comma
  // dropped.
  Script("sender", R"LUA(
    for i = 1, 3 do
      SendCommandByName("receiver", "ping", i .. ", two words")
      Update()
    end
    SendCommandByCategory("listeners", "stop", "")
  )LUA");
  Script("receiver", R"LUA(
    while true do
      while SetNextCommand(globalObject) do
        local c = GetCurrentCommand(globalObject)
        if c == "stop" then print("receiver: stopped") return end
        local a, b = GetCurrentParams(globalObject)
        print("receiver: " .. c .. " " .. a .. "|" .. b)
      end
      Update()
    end
  )LUA");
  // Only the receiver is in the "listeners" category, so the stop reaches just that script.
  List("sender t_system\nreceiver t_interface listeners\n");
  Result r = Run({"receiver", "sender"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "receiver: ping 1|two words\nreceiver: ping 2|two words\n"
                   "receiver: ping 3|two words\nreceiver: stopped\n");
}

TEST_F(RunnerTest, AScriptThatReturnsRunsOnePassAndTheRunEnds) {
  // A script without a loop returns after one pass: n counts 1 and the run ends with no error
  // output.
  Script("once", "n = (n or 0) + 1\nprint('once ' .. n)");
  List("once t_system\n");
  Result r = Run({"once"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "once 1\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RunnerTest, TheRaceFamiliesAreThereWithoutALevel) {
  Script("race", "print(GetPlayerSlide(), GetSplineLineCount(), select('#', GetPlayerPosition()), GetPlayerSpeed())");
  List("race t_system\n");
  Result r = Run({"race"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Without a level, these calls print 1, 1, no position values and 0.
  EXPECT_EQ(r.out, "1\t1\t0\t0\n");
}

TEST_F(RunnerTest, GameObjectAndModelFamiliesReachTheScripts) {
  Script("objects", "print(type(FindObject), type(GetChildObject), type(ActivateObject), type(LoadRenderObject), "
                    "type(StartAnimation), GetBBoxInfo(nil))");
  List("objects t_system\n");
  Result r = Run({"objects"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A null object gives no box.
  EXPECT_EQ(r.out, "function\tfunction\tfunction\tfunction\tfunction\n");
}

TEST_F(RunnerTest, ALoopingScriptRunsExactlyTheGivenPasses) {
  Script("loop", "local n = 0\nwhile true do n = n + 1\nprint(n .. ' ' .. GetDeltaTime())\nUpdate() end");
  List("loop t_level\n");
  // Each pass reports the --dt value, and --frames stops the run after exactly 4 passes.
  Result r = Run({"--frames", "4", "--dt", "0.5", "loop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1 0.5\n2 0.5\n3 0.5\n4 0.5\n");
  // The --frames=0 form is accepted, and no pass runs at all, not even a script's first.
  r = Run({"--frames=0", "loop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(RunnerTest, ErrorsGiveStatusOneWithTheScriptsNameAndMessage) {
  Script("broken", "print('before')\nUpdate()\nlocal t = nil\nprint(t.field)");
  Script("bad_syntax", "x = = 1");
  Script("fine", "while true do Update() end");
  List("broken t_system\nbad_syntax t_system\nfine t_system\n");

  Result r = Run({"--frames", "5", "fine", "broken"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_NE(r.err.find("Script Error!\nbroken: [string \"broken\"]:4: attempt to index local 't'"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("script \"broken\" failed"), std::string::npos) << r.err;

  // A syntax error is reported when the script is loaded, also with status 1.
  r = Run({"bad_syntax"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad_syntax: [string \"bad_syntax\"]:1:"), std::string::npos) << r.err;

  // A broken script that is not started does not fail the run.
  r = Run({"--frames", "2", "fine"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RunnerTest, BadUsageUnknownScriptsAndMissingFoldersGiveStatusTwo) {
  Script("a", "");
  List("a t_system\n");
  struct Case {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"nosuch"}, "unknown script \"nosuch\""},
      {{"a", "nosuch"}, "unknown script \"nosuch\""},
      {{}, "no script to run"},
      {{"--frames", "x", "a"}, "--frames needs a whole number"},
      {{"--frames", "-1", "a"}, "--frames needs a whole number"},
      {{"--dt"}, "--dt needs a value"},
      {{"--bogus", "a"}, "unknown option --bogus"},
      {{"--game", (dir.Path() / "missing").string(), "a"}, "cannot use the game folder"},
  };
  for (const Case &c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // stderr must be exactly one line, its only newline at the end.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

TEST_F(RunnerTest, HelpPrintsTheUsage) {
  Result r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  // rfind from position 0 checks that the output begins with the usage text.
  EXPECT_EQ(r.out.rfind("usage: velbrook-run [--game DIR] [--frames N] [--dt SECONDS] [--png DIR [--every N]]\n"
                        "                    [--video FILE] SCRIPT...\n",
                        0),
            0u);
}

TEST_F(RunnerTest, TheSampleGameRuns) {
  Result r = Run({"--game", VELBROOK_SAMPLE_GAME, "startup", "ticker", "menu"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("menu: tick(5, 0.083)\nticker: done after 5 frames\nmenu: closed\n"),
            std::string::npos)
      << r.out;
}

} // namespace

namespace {

// Every data file the start-up and the scripts read, replaced by a folder or
// by a FIFO: each reads as missing, said in the log, and the run goes on.
class OddDataFilesTest : public RunnerTest, public ::testing::WithParamInterface<bool> {
protected:
  // The parameter picks a FIFO (true) or a folder (false) at the path; the parent folders are made
  // first.
  void Replace(const std::string &path) {
    auto p = dir.Path() / path;
    std::filesystem::create_directories(p.parent_path());
    if (GetParam())
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    else
      std::filesystem::create_directories(p);
  }
};

TEST_P(OddDataFilesTest, ReadAsMissing) {
  Script("probe", R"LUA(
    LoadGame("save0.sav")
    local n, names = GetSaves()
    print("probe: " .. n .. " saves, profile '" .. GetProfileName() .. "'")
  )LUA");
  List("probe t_system\n");
  for (const char *path : {"config.cfg", "Data/strings.txt", "Data/shop.txt", "Data/scores.dat",
                           "Data/Saves/save0.sav", "Data/Saves/save3.sav"})
    Replace(path);
  Result r = Run({"probe"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each replaced file reads as missing and the run goes on: the save still counts 6 and the
  // profile name is empty.
  EXPECT_EQ(r.out, "probe: 6 saves, profile ''\n");
  for (const char *path : {"config.cfg", "Data/strings.txt", "Data/shop.txt", "Data/scores.dat",
                           "Data/Saves/save0.sav", "Data/Saves/save3.sav"})
    EXPECT_NE(r.err.find(std::string(path) + ": "), std::string::npos) << path << "\n" << r.err;

  // The real list is removed first, since neither mkfifo nor a new folder can take the place of an
  // existing file.
  std::filesystem::remove(dir.Path() / "Data" / "Scripts" / "list.dat");
  Replace("Data/Scripts/list.dat");
  r = Run({"probe"});
  // With the list unreadable, "probe" is an unknown script, which gives status 2.
  EXPECT_EQ(r.status, 2) << "no script list: the script is unknown\n" << r.err;
  EXPECT_NE(r.err.find("Data/Scripts/list.dat: "), std::string::npos) << r.err;
}

// Names the two instances Fifo and Folder instead of the parameter's index.
INSTANTIATE_TEST_SUITE_P(FolderAndFifo, OddDataFilesTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Fifo" : "Folder"; });

// Sound is mixed in the runner's simulated time: a 0.3 s sound ends after
// about 18 passes of 1/60 s, and music plays from the music folder.
TEST_F(RunnerTest, SoundsPlayThroughSimulatedTime) {
  std::string riff = "RIFF";
  // Appends v in little-endian order, least significant byte first.
  auto put32 = [](std::string &s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // 0.3 × 22050 = 6615 one-byte frames.
  const std::uint32_t frames = 6615; // 0.3 s at 22050 Hz, 8-bit mono
  // The RIFF size counts the header bytes after this field plus the data.
  put32(riff, 36 + frames);
  riff += "WAVEfmt ";
  put32(riff, 16);
  riff += std::string("\x01\x00\x01\x00", 4);
  put32(riff, 22050);
  put32(riff, 22050);
  riff += std::string("\x01\x00\x08\x00", 4);
  riff += "data";
  put32(riff, frames);
  riff += std::string(frames, '\x90');
  TempDir::Write(dir.Path() / "Data" / "Sounds" / "beep.wav", riff);
  // special.txt binds the sound name "beep" to beep.wav.
  TempDir::Write(dir.Path() / "Data" / "Sounds" / "special.txt", "beep = beep.wav,2d\n");
  TempDir::Write(dir.Path() / "Data" / "Music" / "beep.wav", riff);
  Script("listen", R"LUA(
    PlaySpecialSound("beep")
    local passes = 0
    while IsSpecialSoundPlaying("beep") do
      passes = passes + 1
      Update()
    end
    print("passes " .. passes)
    PlayMusicNoLoop("beep.wav")
    print("music " .. GetMusicName())
  )LUA");
  List("listen t_system\n");
  // --game points the runner at this temporary folder, where the sound and music files were
  // written.
  Result r = Run({"--game", dir.Path().string(), "listen"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  int passes = -1;
  ASSERT_EQ(std::sscanf(r.out.c_str(), "passes %d", &passes), 1) << r.out;
  // 0.3 s at 1/60 s a pass is 18 passes; 17 to 20 leaves room for the mixer's step size.
  EXPECT_GE(passes, 17);
  EXPECT_LE(passes, 20);
  EXPECT_NE(r.out.find("music beep.wav"), std::string::npos) << r.out;
}

} // namespace
