#pragma once

#include "gamedata/CPGameData.h"
#include "platform/PClock.h"
#include "script/ScriptFixture.h"

#include <cstring>
#include <filesystem>
#include <string>

// A game folder with the game data manager, a fixed clock and a "gamemenu"
// script that records the commands it gets.
class GameDataFixture : public ScriptFixture {
public:
  // The game folder has its "Data" folder, which every "DATA\..." path finds.
  GameDataFixture() : madeData(std::filesystem::create_directory(dir.Path() / "Data")) {
    auto clock = std::make_unique<PFixedClock>(PLocalTime{2024, 5, 3, 17, 9, 30, 15, 250});
    this->clock = clock.get();
    SetClock(std::move(clock));
  }
  ~GameDataFixture() override { SetClock(nullptr); }

  // Runs the body once in a script; the body checks itself with assert().
  void RunLua(const std::string &body) {
    WriteScript("gamemenu", kCommandRecorder);
    WriteScript("t", body);
    WriteList("gamemenu t_system\nt t_system\n");
    manager = std::make_unique<CPScriptManager>();
    ASSERT_TRUE(manager->LoadScriptList());
    ASSERT_TRUE(StartScript("gamemenu"));
    ASSERT_TRUE(StartScript("t"));
    Pass();
    EXPECT_FALSE(Script("t")->HasFailed()) << Script("t")->GetLastError();
    Pass();
  }

  std::string Read(const std::string &relative) { return TempDir::Read(dir.Path() / relative); }
  void Write(const std::string &relative, const std::string &bytes) {
    TempDir::Write(dir.Path() / relative, bytes);
  }

  bool madeData;
  PFixedClock *clock = nullptr;
  std::unique_ptr<CPGameData> data = std::make_unique<CPGameData>();
};

// Little-endian bytes as the game's files hold them.
struct Bytes {
  std::string b;
  Bytes &Int(std::int32_t v) { return Raw(&v, 4); }
  Bytes &Word(std::uint16_t v) { return Raw(&v, 2); }
  Bytes &Float(float v) { return Raw(&v, 4); }
  Bytes &Str(const std::string &s) {
    Int(static_cast<std::int32_t>(s.size()));
    b += s;
    return *this;
  }
  Bytes &Raw(const void *p, std::size_t n) {
    b.append(static_cast<const char *>(p), n);
    return *this;
  }
};
