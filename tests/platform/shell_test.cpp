/*
 * Tests the shell helpers: IsAddress and IsWebAddress sort strings into addresses and game paths,
 * ShellOpenWebAddress passes only web addresses to the shell installed with SetShell, and
 * ShellOpen and ShellStart start programs or addresses for real. The system tests first call
 * SetShell(nullptr). They run in a fresh temporary folder made current, with PATH holding only its
 * bin folder, so wine and xdg-open exist only when a test writes them there as scripts. Those
 * scripts write their arguments to a marker file, which WaitFor polls because the started program
 * runs apart from the test and may finish after ShellOpen has returned.
 */
#include "platform/PShell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A scheme must begin with a letter, so "1http" and an empty scheme fail, and a drive letter such
// as C: followed by a backslash is not taken as an address; IsWebAddress further turns down file
// and mailto, accepts HTTPS in capitals and rejects a space.
TEST(ShellAddressTest, AddressesAndPaths) {
  const std::pair<const char *, bool> addresses[] = {
      {"http://host/x", true}, {"https://host", true}, {"mailto:a@b", true},
      {"C:\\game\\x.exe", false}, {"objects\\vbrally.exe", false}, {"", false},
      {"1http://x", false}, {"://x", false},
  };
  for (auto &[text, expected] : addresses)
    EXPECT_EQ(IsAddress(text), expected) << text;
  const std::pair<const char *, bool> web[] = {
      {"http://host/x", true}, {"HTTPS://host", true}, {"file:///bin/sh", false},
      {"mailto:a@b", false}, {"http://a b", false}, {"objects\\vbrally.exe", false},
  };
  for (auto &[text, expected] : web)
    EXPECT_EQ(IsWebAddress(text), expected) << text;
}

TEST(ShellAddressTest, WebAddressOpenerRefusesEverythingElse) {
  auto rec = std::make_unique<PRecordingShell>();
  auto *shell = rec.get();
  // SetShell takes ownership, and the raw pointer kept beforehand is used only while that shell
  // stays installed, to read what it was asked.
  SetShell(std::move(rec));
  std::string why;
  EXPECT_FALSE(ShellOpenWebAddress("objects\\vbrally.exe", &why));
  EXPECT_FALSE(ShellOpenWebAddress("file:///bin/sh", &why));
  // `why` holds the reason for the last refusal, the file URL.
  EXPECT_NE(why.find("not a web address"), std::string::npos);
  EXPECT_TRUE(ShellOpenWebAddress("https://portal.example/x"));
  // Only the web address reached the shell; the two refused targets never did.
  EXPECT_EQ(shell->requests, std::vector<std::string>{"https://portal.example/x"});
  // Removes the recording shell so later tests do not reach it.
  SetShell(nullptr);
}

// The system shell in a temporary game folder with a private PATH.
class SystemShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/velbrook-shell-XXXXXX";
    // mkdtemp replaces the XXXXXX in `tmpl` in place, which is why `dir_` is read from it
    // afterwards.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    // Game-relative targets such as objects\vbrally.exe are looked up from the current folder, so
    // it must be the test folder.
    fs::current_path(dir_);
    fs::create_directories("bin");
    fs::create_directories("Objects");
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    SetShell(nullptr);
  }
  void TearDown() override {
    ::setenv("PATH", oldPath_.c_str(), 1);
    // Leaves the folder before deleting it.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // A shell script that writes its arguments to `marker`.
  void Script(const fs::path &path, const std::string &marker) {
    // The marker path is absolute, so the script writes to the test folder whatever folder it is
    // started in.
    std::ofstream(path) << "#!/bin/sh\necho ran \"$@\" > " << (dir_ / marker).string() << "\n";
    // Gives the script the owner's execute bit so it can be started directly.
    fs::permissions(path, fs::perms::owner_all);
  }

  // Polls up to 100 times at 50 ms, about 5 seconds; a file that exists but has an empty line is
  // waited on again because the script may not have written yet, and the "|" appended makes a
  // missing or extra trailing argument visible.
  std::string WaitFor(const std::string &marker) {
    for (int i = 0; i < 100; ++i) {
      if (fs::exists(dir_ / marker)) {
        std::ifstream in(dir_ / marker);
        std::string line;
        std::getline(in, line);
        if (!line.empty())
          return line + "|";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "(never written)";
  }

  fs::path dir_, old_;
  std::string oldPath_;
};

TEST_F(SystemShellTest, StartsAProgramByGamePathInAnyCase) {
  // Saved as Objects/VBRally.exe but opened as objects\vbrally.exe, so the lookup ignores case and
  // turns backslashes into slashes.
  Script("Objects/VBRally.exe", "game.txt");
  std::string why;
  EXPECT_TRUE(ShellOpen("objects\\vbrally.exe", &why)) << why;
  EXPECT_EQ(WaitFor("game.txt"), "ran|");
}

TEST_F(SystemShellTest, WindowsProgramNeedsWine) {
  // A file with a Windows program header and no execute bit, which is handed to wine.
  std::ofstream("Objects/vbrally.exe") << "MZ\x90";
  std::string why;
  EXPECT_FALSE(ShellOpen("objects\\vbrally.exe", &why));
  EXPECT_NE(why.find("wine is not on the PATH"), std::string::npos) << why;

  Script("bin/wine", "wine.txt");
  EXPECT_TRUE(ShellOpen("objects\\vbrally.exe", &why)) << why;
  // wine receives the path as found on disk, relative to the current folder.
  EXPECT_EQ(WaitFor("wine.txt"), "ran Objects/vbrally.exe|");
}

TEST_F(SystemShellTest, AddressesGoToTheOpener) {
  std::string why;
  EXPECT_FALSE(ShellOpen("http://portal.example/stats", &why));
  EXPECT_NE(why.find("xdg-open"), std::string::npos) << why;

  Script("bin/xdg-open", "open.txt");
  EXPECT_TRUE(ShellOpen("http://portal.example/stats", &why)) << why;
  EXPECT_EQ(WaitFor("open.txt"), "ran http://portal.example/stats|");
}

TEST_F(SystemShellTest, MissingOrUnstartableTargets) {
  std::string why;
  EXPECT_FALSE(ShellOpen("objects\\vbrally.exe", &why));
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
  // An empty target is refused.
  EXPECT_FALSE(ShellOpen("", &why));

  // Executable bit but no interpreter that exists: exec fails and says so.
  std::ofstream("Objects/broken.exe") << "#!/nonexistent/interpreter\n";
  fs::permissions("Objects/broken.exe", fs::perms::owner_all);
  EXPECT_FALSE(ShellOpen("objects\\broken.exe", &why));
  EXPECT_NE(why.find("cannot run"), std::string::npos) << why;
}

// None of these may reach the opener, and a FIFO must not block.
TEST_F(SystemShellTest, StartRefusesWhatIsNotAProgram) {
  Script("bin/xdg-open", "open.txt");
  fs::create_directories("Objects/folder.exe");
  std::ofstream("Objects/empty.exe").flush();
  fs::permissions("Objects/empty.exe", fs::perms::owner_all);
  std::ofstream("Objects/plain.exe") << "not a program\n";
  ASSERT_EQ(::mkfifo("Objects/fifo.exe", 0600), 0);
  const std::pair<const char *, const char *> cases[] = {
      {"objects\\folder.exe", "a folder"},
      {"objects\\empty.exe", "empty"},
      {"objects\\plain.exe", "not a program"},
      {"objects\\fifo.exe", "not a regular file"},
      {"objects\\missing.exe", "no such file"},
  };
  for (auto &[target, reason] : cases) {
    ::alarm(10);
    std::string why;
    EXPECT_FALSE(ShellStart(target, &why)) << target;
    ::alarm(0);
    EXPECT_NE(why.find(reason), std::string::npos) << target << ": " << why;
    // Each reason must fit on one line.
    EXPECT_EQ(why.find('\n'), std::string::npos) << "one line: " << why;
  }
  // Gives a wrongly started opener time to write its marker before checking that none appeared.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir_ / "open.txt"));

  // A FIFO handed to Open is refused too, without blocking.
  ::alarm(10);
  std::string why;
  EXPECT_FALSE(ShellOpen("objects\\fifo.exe", &why));
  ::alarm(0);
}

}  // namespace
