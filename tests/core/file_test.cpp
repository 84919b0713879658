/*
 * Exercises the game's file layer, each test inside a fresh TempDir. CPFileWriter buffers typed
 * values, optionally scrambled with ScrambleKey, and Save writes them through a temporary file
 * beside the target, so a failed or killed save leaves the previous file whole. CPFileReader finds
 * files in any letter case with either separator, reads from disk before registered packages, and
 * returns zeros once data runs out. ResolvePath and its cached folder listings are checked on
 * their own.
 */
#include "TempDir.h"

#include "core/CPFileReader.h"
#include "core/CPFileWriter.h"
#include "core/CPLog.h"
#include "core/CPPackage.h"
#include "core/CPPath.h"
#include "core/CPScrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

// Each key byte is the top eight bits of a 32-bit xorshift state, stepped with shifts 13, 17 and 5
// before every byte from the fixed seed below.
TEST(Scrambler, KeyFollowsItsDocumentedRule) {
  std::uint32_t s = 0x56454C42;
  const auto &key = ScrambleKey();
  for (std::size_t i = 0; i < kScrambleKeySize; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    ASSERT_EQ(key[i], s >> 24) << "key byte " << i;
  }
}

TEST(FileStreams, TypedRoundTripIsLittleEndian) {
  TempDir dir;
  CPFileWriter w("DATA\\Saves\\slot.sav", false);
  w.WriteInt(-2);
  w.WriteFloat(1.5f);
  w.WriteString("hello");
  w.WriteString("");
  w.WriteShort(-3);
  w.WriteByte(0xAB);
  ASSERT_EQ(w.Save(), S_OK);
  EXPECT_TRUE(std::filesystem::exists("DATA/Saves/slot.sav")) << "missing folders are created";

  std::string bytes = TempDir::Read("DATA/Saves/slot.sav");
  // The whole file is compared, so any change to field widths, byte order or the string length
  // prefix fails here.
  const char expectedHead[] = "\xfe\xff\xff\xff\x00\x00\xc0\x3f\x05\x00\x00\x00hello\x00\x00\x00\x00\xfd\xff\xab";
  ASSERT_EQ(bytes.size(), sizeof expectedHead - 1);
  EXPECT_EQ(std::memcmp(bytes.data(), expectedHead, bytes.size()), 0);

  // Any letter case, either separator.
  CPFileReader r("data/SAVES/Slot.SAV", false);
  ASSERT_EQ(r.Load(), S_OK);
  // The reported path is the requested name lowercased, not the on-disk spelling found by the
  // resolver.
  EXPECT_EQ(r.Path(), "data/saves/slot.sav");
  EXPECT_EQ(r.ReadInt(), -2);
  EXPECT_FLOAT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadString(), "hello");
  // An empty string still costs its four-byte length prefix and nothing more.
  std::size_t before = r.Tell();
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_EQ(r.Tell(), before + 4);
  EXPECT_EQ(r.ReadShort(), -3);
  EXPECT_EQ(r.ReadByte(), 0xAB);
  EXPECT_TRUE(r.AtEnd());
}

TEST(FileStreams, ReadsPastTheEndStopAndGiveZeros) {
  TempDir dir;
  // A string claiming 1000 bytes with three present, then nothing.
  TempDir::Write("short.bin", std::string("\xe8\x03\x00\x00" "ab\0", 7));
  CPFileReader r("short.bin", false);
  ASSERT_EQ(r.Load(), S_OK);
  EXPECT_EQ(r.ReadString(), "ab") << "stops at the NUL and at the end";
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.ReadInt(), 0);
  EXPECT_EQ(r.ReadFloat(), 0.0f);
  // The buffer starts non-zero so the test can see ReadBytes clear it while reporting zero bytes
  // read.
  char buf[4] = {1, 1, 1, 1};
  EXPECT_EQ(r.ReadBytes(buf, 4), 0u);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));

  TempDir::Write("neg.bin", std::string("\xff\xff\xff\xffxyz", 7));
  CPFileReader n("neg.bin", false);
  ASSERT_EQ(n.Load(), S_OK);
  EXPECT_EQ(n.ReadString(), "") << "a negative length reads nothing";
  // The four-byte length prefix is still consumed, which leaves the three trailing bytes.
  EXPECT_EQ(n.Remaining(), 3u);

  TempDir::Write("half.bin", "\x07\x00");
  CPFileReader h("half.bin", false);
  ASSERT_EQ(h.Load(), S_OK);
  EXPECT_EQ(h.ReadInt(), 7) << "missing high bytes read as zero";
}

TEST(FileStreams, ScrambledFilesRoundTripAndDifferByTheKey) {
  TempDir dir;
  std::string payload(5000, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>(i * 7);
  CPFileWriter w("data\\scores.dat", true);
  w.Write(payload.data(), payload.size());
  ASSERT_EQ(w.Save(), S_OK);
  // Saving twice must give the same file, which holds only because Save leaves Buffer unscrambled.
  ASSERT_EQ(w.Save(), S_OK);
  EXPECT_EQ(std::string(w.Buffer().begin(), w.Buffer().end()), payload) << "buffer stays unscrambled";

  CPFileReader scrambled("Data\\Scores.dat", true);
  ASSERT_EQ(scrambled.Load(), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(scrambled.Data()), scrambled.Size()), payload);

  // Read raw, each stored byte is the payload byte plus key byte i % kScrambleKeySize, wrapping at
  // 256, so subtracting the key recovers it.
  CPFileReader raw("data/scores.dat", false);
  ASSERT_EQ(raw.Load(), S_OK);
  const auto &key = ScrambleKey();
  for (std::size_t i = 0; i < payload.size(); ++i)
    ASSERT_EQ(static_cast<std::uint8_t>(raw.Data()[i] - key[i % kScrambleKeySize]),
              static_cast<std::uint8_t>(payload[i]))
        << "byte " << i;
}

TEST(FileStreams, MissingAndEmptyFiles) {
  TempDir dir;
  CPFileReader missing("Data\\nothing.txt", false);
  EXPECT_EQ(missing.Load(), E_FAIL);
  EXPECT_EQ(missing.Size(), 0u);
  TempDir::Write("empty.txt", "");
  CPFileReader empty("EMPTY.TXT", false);
  EXPECT_EQ(empty.Load(), S_OK);
  EXPECT_EQ(empty.Size(), 0u);
}

// A folder or FIFO where a data file belongs reads as missing, with a line in
// the log naming it; the FIFO must not block (the alarm ends a hung test).
TEST(FileStreams, OnlyRegularFilesAreRead) {
  TempDir dir;
  std::filesystem::create_directories("Data/config.cfg");
  // A folder, a FIFO and a symlink to the folder each sit where a data file is expected.
  ASSERT_EQ(::mkfifo("Data/fifo.dat", 0600), 0);
  std::filesystem::create_directory_symlink("config.cfg", "Data/link.cfg");
  std::vector<std::string> logged;
  GetLog().SetListener([&](int, const std::string &text) { logged.push_back(text); });
  for (const char *path : {"DATA\\config.cfg", "data\\FIFO.dat", "data\\link.cfg"}) {
    SCOPED_TRACE(path);
    logged.clear();
    ::alarm(10);
    CPFileReader r(path, false);
    EXPECT_EQ(r.Load(), E_FAIL);
    ::alarm(0);
    // The alarm is cancelled after every Load, so only a Load that blocks for ten seconds ends the
    // process.
    EXPECT_EQ(r.Size(), 0u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(ResolvePath(path)), std::string::npos) << logged[0];
  }
  logged.clear();
  CPFileReader missing("Data\\none.cfg", false);
  EXPECT_EQ(missing.Load(), E_FAIL);
  EXPECT_TRUE(logged.empty()) << "a missing file is normal";
  // The listener captures the local vector logged, so it is removed before the test returns.
  GetLog().SetListener(nullptr);
}

TEST(FileStreams, PackagesServeFilesMissingOnDisk) {
  TempDir dir;
  std::string a = "alpha contents", b = "bravo";
  std::vector<std::uint8_t> blob(a.begin(), a.end());
  blob.insert(blob.end(), b.begin(), b.end());
  // Each entry is scrambled from its own start, so the key restarts at every entry's offset inside
  // the package.
  Scramble(blob.data(), a.size());
  Scramble(blob.data() + a.size(), b.size());
  TempDir::Write("pack.pak", std::string(blob.begin(), blob.end()));

  // Both packages list data\a.txt; the first names no existing file, so the entry comes from
  // Pack.PAK, which matches pack.pak only when case is ignored.
  RegisterPackage("missing.pak", {{"data\\a.txt", {0, 1}}});
  RegisterPackage("Pack.PAK", {{"data\\a.txt", {0, a.size()}},
                               {"data\\b.txt", {a.size(), b.size()}},
                               {"data\\broken.txt", {a.size(), 100}}});
  CPFileReader ra("DATA\\A.TXT", false);
  ASSERT_EQ(ra.Load(), S_OK) << "a package that will not open is skipped";
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(ra.Data()), ra.Size()), a);
  // Package entries come back unscrambled whether or not the reader asks for descrambling.
  CPFileReader rb("data\\b.txt", true);
  ASSERT_EQ(rb.Load(), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(rb.Data()), rb.Size()), b);
  // This entry claims 100 bytes from offset a.size(), running past the end of the package data.
  CPFileReader broken("data\\broken.txt", false);
  EXPECT_EQ(broken.Load(), E_FAIL) << "short read";

  TempDir::Write("data/a.txt", "on disk");
  CPFileReader disk("data\\a.txt", false);
  ASSERT_EQ(disk.Load(), S_OK);
  // The seven-byte disk file shadows the fourteen-byte package entry.
  EXPECT_EQ(disk.Size(), 7u) << "the disk wins";
  ClearPackages();
}

TEST(Paths, ResolverMatchesAnyCaseAndKeepsNewNamesAsWritten) {
  TempDir dir;
  TempDir::Write("Data/Scripts/List.dat", "x");
  EXPECT_EQ(ResolvePath("DATA\\scripts\\LIST.DAT"), "Data/Scripts/List.dat");
  // Missing parts keep the case written once the existing prefix has been matched on disk.
  EXPECT_EQ(ResolvePath("data\\Scripts\\New\\File.txt"), "Data/Scripts/New/File.txt");
  // A leading dot part and the empty part between doubled separators are dropped.
  EXPECT_EQ(ResolvePath(".\\data\\\\scripts"), "Data/Scripts");
  std::string abs = (dir.Path() / "data" / "scripts").string();
  // Only the last twelve characters are compared, the part inside the game folder; the absolute
  // prefix is kept.
  EXPECT_EQ(ResolvePath(abs).substr(abs.size() - 12), "Data/Scripts");

  struct {
    const char *name;
    bool plain;
  } names[] = {{"save1.sav", true}, {"", false},      {"..", false},     {".", false},
               {"a/b", false},      {"..\\x", false}, {"a..b", true},    {"Actions.cfg", true}};
  // Plain means non-empty, no separator, and not a dot name on its own; dots inside a name, as in
  // a..b, are allowed.
  for (auto &n : names)
    EXPECT_EQ(IsPlainFileName(n.name), n.plain) << n.name;
}

TEST(FileStreams, FailedSaveLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  TempDir::Write("keep.txt", "old");
  CPFileWriter w("keep.txt\\inner", false);
  w.WriteInt(1);
  // keep.txt is a file, so no folder can exist below it and Save fails.
  EXPECT_EQ(w.Save(), E_FAIL);
  EXPECT_EQ(TempDir::Read("keep.txt"), "old");
  // A single folder entry means no temporary was left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

namespace {

std::vector<std::string> FolderNames(const char *folder = ".") {
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // Sorting keeps comparisons independent of directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

// A child that holds an exclusive lock on path, as a writer does while it
// writes, until it is killed.
pid_t HoldLock(const std::string &path) {
  int ready[2];
  if (::pipe(ready) != 0)
    return -1;
  pid_t child = ::fork();
  // The child takes the lock, reports success or failure over the pipe, then sleeps until killed
  // and never returns into the test.
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
    (void)!::write(ready[1], &ok, 1);
    for (;;)
      ::pause();
  }
  // Blocking on the pipe ensures the lock is held before HoldLock returns.
  char ok = 0;
  (void)!::read(ready[0], &ok, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return ok ? child : -1;
}

} // namespace

TEST(FileStreams, StaleTemporariesOfTheTargetGoAtItsNextSave) {
  TempDir dir;
  // tmpAb12Cd and tmpZZZZZZ are stale and go; tmpLive01 is locked, tmp1 does not have six
  // characters after .tmp, and the other two do not belong to the target.
  for (const char *name : {"scores.dat.tmpAb12Cd", "scores.dat.tmpZZZZZZ", "scores.dat.tmpLive01", "scores.dat.tmp1",
                           "other.dat.tmpAb12Cd", "scores.dat.bak"})
    TempDir::Write(name, "left");
  pid_t writer = HoldLock("scores.dat.tmpLive01");
  ASSERT_GT(writer, 0);

  CPFileWriter w("scores.dat", false);
  w.WriteInt(7);
  ASSERT_EQ(w.Save(), S_OK);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"other.dat.tmpAb12Cd", "scores.dat", "scores.dat.bak",
                                                     "scores.dat.tmp1", "scores.dat.tmpLive01"}))
      << "the live writer's file stays; only the target's own temporaries go";

  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  // With the lock holder killed and reaped, this save removes tmpLive01 too.
  ASSERT_EQ(w.Save(), S_OK);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"other.dat.tmpAb12Cd", "scores.dat", "scores.dat.bak",
                                                     "scores.dat.tmp1"}))
      << "once its writer is gone it is stale";
  EXPECT_EQ(TempDir::Read("scores.dat"), std::string("\x07\0\0\0", 4));
}

// Writers killed at random points leave temporaries; the next save clears
// them and the target is always whole.
TEST(FileStreams, KilledWritersLeaveNothingAfterTheNextSave) {
  TempDir dir;
  const std::string big(256 * 1024, 'x');
  std::mt19937 random(19);
  for (int round = 0; round < 30; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        CPFileWriter w("Data\\scores.dat", false);
        w.Write(big.data(), big.size());
        w.Save();
      }
    }
    // The delay falls between 2000 and 9999 microseconds, from a fixed seed so every run kills at
    // the same points.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 8000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The first save may have been cut short, but a target that exists must always be full size.
    if (std::filesystem::exists("Data/scores.dat")) {
      ASSERT_EQ(std::filesystem::file_size("Data/scores.dat"), big.size());
    }
  }
  CPFileWriter w("Data\\scores.dat", false);
  w.WriteInt(1);
  ASSERT_EQ(w.Save(), S_OK);
  // This save sweeps every temporary the killed children left.
  EXPECT_EQ(FolderNames("Data"), std::vector<std::string>{"scores.dat"});
}

TEST(FileReader, AnImageInMemoryIsServedFromItsStart) {
  CPFileReader reader("Data\\Meshes\\none.msh", false);
  // SetImage supplies the bytes, so the reader needs no file on disk and no TempDir.
  reader.SetImage(std::string("\x02\x00\x00\x00\x05\x00\x00\x00", 8));
  EXPECT_EQ(2, reader.ReadInt());
  // A second image replaces the first and moves the read position back to zero after a partial
  // read.
  reader.SetImage(std::string("\x07\x00", 2));
  EXPECT_EQ(0u, reader.Tell());
  EXPECT_EQ(7, reader.ReadShort());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ("data\\meshes\\none.msh", reader.Path());
}

TEST(Paths, ResolverSeesFolderChangesAfterTheFolderHasSettled) {
  TempDir dir;
  TempDir::Write("Data/Textures/Rock.tga", "x");
  // Old enough for the resolver to keep the folder's listing.
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  EXPECT_EQ(ResolvePath("data\\textures\\ROCK.TGA"), "Data/Textures/Rock.tga");
  EXPECT_EQ(ResolvePath("data\\textures\\rock.tga"), "Data/Textures/Rock.tga") << "from the kept listing";
  // Writing Wall.tga changes the folder, so the kept listing is refreshed and the new file is
  // found.
  TempDir::Write("Data/Textures/Wall.tga", "x");
  EXPECT_EQ(ResolvePath("DATA\\textures\\wall.tga"), "Data/Textures/Wall.tga");
  ASSERT_EQ(std::remove("Data/Textures/Rock.tga"), 0);
  // The folders keep their disk case, and only the vanished last part falls back to the case
  // written.
  EXPECT_EQ(ResolvePath("data\\textures\\rock.tga"), "Data/Textures/rock.tga") << "gone, so kept as written";
}
