/*
 * Drives the script API functions through table-driven cases, each one a Lua body that checks
 * itself with assert, an expected error fragment, and optional hooks that run before and after the
 * pass. Run rebuilds the manager, kernel and settings, then loads a recorder script "rx" and the
 * case script "t" from a fresh list. It plants light-userdata globals in t: a plain object, a
 * holder whose attached script is rx, a made-up address and a freed address. It then starts both
 * scripts and runs one pass of 0.25 seconds. For its lifetime the fixture installs a recording
 * shell and counting volume appliers, so shell requests and volume applications can be inspected
 * after the pass.
 */
#include "ScriptFixture.h"
#include "platform/PShell.h"
#include "script/CPScriptHooks.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace {

// A managed object with no attached script: the live target for AddRef and Release, and an object
// that SendCommandByObject and StopScript must leave alone.
class Plain : public CPManagedObject {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(Plain); }
  std::string GetTypeName() const override { return "Plain"; }
};

// Both a managed object and a script holder; Run points its script at rx, so
// SendCommandByObject(holder, ...) reaches the recorder.
class Holder : public CPManagedObject, public CPScriptHolder {
public:
  std::uint32_t GetMemorySize() const override { return sizeof(Holder); }
  std::string GetTypeName() const override { return "Holder"; }
  CPLuaScript *GetAttachedScript() const override { return script; }
  // Null until Run sets it, which happens after the list has loaded.
  CPLuaScript *script = nullptr;
};


class ApiTest : public ScriptFixture {
public:
  // One table row; rows run one after another on the same fixture, and Run rebuilds the engine
  // state for each.
  struct Case {
    const char *name;
    const char *body;          // runs once; checks itself with assert()
    const char *error;         // expected part of the error, or "" for none
    // Runs after both scripts have started but before the pass, for example to queue commands that
    // the body then reads.
    std::function<void(ApiTest &)> before = nullptr;
    // Runs after the error checks, for assertions on engine state that the script itself cannot
    // see.
    std::function<void(ApiTest &)> after = nullptr;
  };

  // The raw pointer to the recording shell is taken before ownership moves into SetShell, so cases
  // can later read its requests; the appliers count how often each volume change is pushed out.
  ApiTest() {
    auto recorder = std::make_unique<PRecordingShell>();
    shell = recorder.get();
    SetShell(std::move(recorder));
    SetScriptVolumeAppliers([this] { ++soundApplied; }, [this] { ++musicApplied; });
  }
  // Unhooks the shell and both appliers, which capture this, so nothing calls into the fixture
  // after it is gone.
  ~ApiTest() override {
    SetShell(nullptr);
    SetScriptVolumeAppliers(nullptr, nullptr);
  }

  void Run(const Case &c) {
    SCOPED_TRACE(c.name);
    // Every case starts from a new kernel, a new manager and default settings, so counters, log
    // text and shell requests belong to that case alone.
    kernel.reset();
    manager = std::make_unique<CPScriptManager>();
    kernel = std::make_unique<CPKernel>();
    // The defaults supply the first values the settings cases assert, such as both volumes reading
    // 0.5.
    CPSettings::RestoreDefaults();
    shell->requests.clear();
    log.clear();
    soundApplied = musicApplied = 0;
    obj = std::make_unique<Plain>();

    // In the list, rx is a system script in category hud, and t is a system script with no
    // category.
    WriteScript("rx", kCommandRecorder);
    WriteScript("t", c.body);
    WriteList("rx t_system hud\nt t_system\n");
    ASSERT_TRUE(manager->LoadScriptList());
    // Set only after loading, because Script("rx") exists only once the list has been read.
    holder.script = Script("rx");
    // Made last, so no later object can take over its address.
    auto *gone = new Plain;
    stale = gone;
    // stale now holds the address of a freed object, which the API must treat as no object.
    delete gone;
    // The globals go into t's state, because t is the only script whose body reads them.
    lua_State *L = Script("t")->GetState();
    auto setPointer = [L](const char *global, void *p) {
      lua_pushlightuserdata(L, p);
      lua_setglobal(L, global);
    };
    // Both objects are pushed as CPManagedObject pointers, the same base for the plain object and
    // for the two-base holder.
    setPointer("obj", static_cast<CPManagedObject *>(obj.get()));
    setPointer("holder", static_cast<CPManagedObject *>(&holder));
    // forged and stale give the API a made-up address and a freed one; the cases expect both to be
    // ignored, or to be reported as 0.
    setPointer("forged", reinterpret_cast<void *>(static_cast<std::uintptr_t>(0x10)));
    setPointer("stale", stale);

    // rx has to be running to receive anything, because commands posted to a script that is not
    // running are lost.
    ASSERT_TRUE(StartScript("rx"));
    ASSERT_TRUE(StartScript("t"));
    if (c.before)
      c.before(*this);
    // A single pass of 0.25 s; the first case checks that GetDeltaTime reports exactly this value.
    Pass(0.25f);
    const std::string &error = Script("t")->GetLastError();
    // An empty error string means the case must finish cleanly; otherwise t must have failed with
    // that fragment somewhere in its error text.
    if (*c.error) {
      EXPECT_TRUE(Script("t")->HasFailed());
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
      EXPECT_FALSE(Script("t")->HasFailed()) << error;
      // No body has an Update loop, so a clean run ends within the single pass.
      EXPECT_TRUE(Script("t")->IsFinished());
    }
    if (c.after)
      c.after(*this);
  }

  PRecordingShell *shell = nullptr;
  int soundApplied = 0, musicApplied = 0;
  std::unique_ptr<Plain> obj;
  Holder holder;
  // A freed address that is only compared, never dereferenced by the fixture.
  void *stale = nullptr;
};

} // namespace

TEST_F(ApiTest, ScriptHostAndSystemFunctions) {
  const Case cases[] = {
      {"GetDeltaTime reads the published frame time", "assert(GetDeltaTime() == 0.25)", ""},
      {"AddRef and Release reach live objects only",
       "AddRef(obj); AddRef(obj); n1 = select('#', AddRef(obj))\n"
       "AddRef(forged); AddRef(stale); Release(forged); Release(stale); AddRef(nil)",
       "", nullptr,
       [](ApiTest &t) {
         // Three AddRef calls land on obj, and the forged, stale and nil calls change nothing;
         // AddRef returns no values, so n1 is 0.
         EXPECT_EQ(t.obj->GetRefCount(), 3);
         EXPECT_EQ(t.Number("t", "n1"), 0);
       }},
      {"Release sets the count to zero", "AddRef(obj); AddRef(obj); Release(obj)", "", nullptr,
       [](ApiTest &t) { EXPECT_EQ(t.obj->GetRefCount(), 0); }},
      {"functions that do nothing return nothing",
       "for _, f in ipairs({DumpObjects, SaveLog, DumpAIInfo, CreateArrow, DrawArrow}) do\n"
       "  assert(select('#', f('x', 1)) == 0)\nend",
       ""},
      {"SendCommandByName posts to the named script", "SendCommandByName('rx', 'hello', '1, 2')",
       "", nullptr,
       [](ApiTest &t) {
         // rx takes the command on the next pass and records it as name(params joined by |), so
         // 'hello' with '1, 2' becomes hello(1|2) with the spaces trimmed.
         t.Pass();
         EXPECT_EQ(t.Text("rx", "got"), "hello(1|2)");
       }},
      {"SendCommandByName without a name is a script error", "SendCommandByName()",
       "bad argument #1 to 'SendCommandByName'"},
      {"SendCommandByName without a command is a script error", "SendCommandByName('rx')",
       "bad argument #2 to 'SendCommandByName'"},
      {"SendCommandByName to nobody is ignored", "SendCommandByName('nobody', 'x', '')", ""},
      {"SendCommandByCategory posts to the category", "SendCommandByCategory('hud', 'c', '')",
       "", nullptr,
       [](ApiTest &t) {
         // An empty params string is recorded as c().
         t.Pass();
         EXPECT_EQ(t.Text("rx", "got"), "c()");
       }},
      {"SendCommandByObject posts to the object's script",
       "SendCommandByObject(holder, 'o', 'x')\nSendCommandByObject(obj, 'no', '')\n"
       "SendCommandByObject(forged, 'no', '')\nSendCommandByObject(stale, 'no', '')",
       "", nullptr,
       [](ApiTest &t) {
         // Only the holder's post reaches rx, because obj has no script and forged and stale are
         // skipped, so got holds o(x) alone.
         t.Pass();
         EXPECT_EQ(t.Text("rx", "got"), "o(x)");
       }},
      {"the script's own command queue",
       "assert(SetNextCommand(globalObject) == true)\n"
       "assert(GetCurrentCommand(globalObject) == 'cmd')\n"
       "local a, b = GetCurrentParams(globalObject); assert(a == 'x' and b == 'y')\n"
       "assert(SetNextCommand(globalObject) == true)\n"
       "assert(select('#', GetCurrentParams(globalObject)) == 0)\n"
       "assert(SetNextCommand(globalObject) == false)\n"
       "assert(select('#', GetCurrentCommand(globalObject)) == 0)\n"
       "assert(select('#', GetCurrentParams(globalObject)) == 0)\n"
       "assert(select('#', SetNextCommand(forged)) == 0)\n"
       "assert(select('#', GetCurrentCommand(stale)) == 0)",
       "",
       [](ApiTest &t) {
         // Queued before the pass: cmd with params x and y, then empty with none; the body walks
         // both entries and then finds the queue empty.
         t.manager->PostToScript("t", "cmd", "x,y");
         t.manager->PostToScript("t", "empty", "");
       }},
      {"pointers as text round-trip at full width",
       "s = PointerToString(globalObject)\n"
       "assert(StringToPointer(s) == globalObject)\n"
       "assert(PointerToString(forged) == '0')\n"
       "assert(PointerToString(stale) == '0')\n"
       "assert(PointerToString(nil) == '0')\n"
       "assert(type(StringToPointer('abc')) == 'userdata')\n"
       "assert(PointerToString(StringToPointer('abc')) == '0')\n"
       "assert(PointerToString(StringToPointer('16')) == '0')\n"
       "assert(StringToPointer(s .. 'junk') == globalObject)",
       "", nullptr,
       [](ApiTest &t) {
         // s is the decimal text of t's own address read as a signed integer, which is the value
         // of globalObject.
         EXPECT_EQ(t.Text("t", "s"),
                   std::to_string(reinterpret_cast<std::intptr_t>(t.Script("t"))));
       }},
      {"CheckString converts numbers", "assert(CheckString(5) == '5'); assert(CheckString('a') == 'a')",
       ""},
      {"CheckString refuses anything else", "CheckString({})", "bad argument #1 to 'CheckString'"},
      {"CheckString refuses a missing value", "CheckString()", "bad argument #1 to 'CheckString'"},
      {"SplitString",
       "assert(select('#', SplitString('a,b', ',')) == 2)\n"
       "assert(select('#', SplitString('a,b', ';')) == 1)\n"
       "assert(select('#', SplitString('', ',')) == 0)\n"
       "assert(select('#', SplitString(nil, ',')) == 0)\n"
       "local x, y = SplitString(' \"p,q\" , r ', ','); assert(x == 'p,q' and y == 'r')",
       ""},
      {"ToInt truncates toward zero",
       "assert(ToInt(-2.7) == -2); assert(ToInt(2.7) == 2); assert(ToInt('3.9') == 3)\n"
       "assert(ToInt() == 0); assert(ToInt({}) == 0)",
       ""},
      {"KillAllTasks asks every task to end", "KillAllTasks()", "", nullptr,
       [](ApiTest &t) {
         // By the end of the pass the kernel's task list is empty and rx is marked killable too.
         EXPECT_TRUE(t.kernel->RunningTasks().empty());
         EXPECT_TRUE(t.Script("rx")->CanKill());
       }},
      {"StopScript ends the given script only",
       "StopScript(forged); StopScript(stale); StopScript(obj); StopScript(globalObject)", "",
       nullptr,
       [](ApiTest &t) {
         // Only t, named through globalObject, is stopped; forged, stale and obj are not scripts,
         // so rx remains as the one running task.
         EXPECT_TRUE(t.Script("t")->CanKill());
         EXPECT_FALSE(t.Script("rx")->CanKill());
         ASSERT_EQ(t.kernel->RunningTasks().size(), 1u);
       }},
  };
  for (const Case &c : cases)
    Run(c);
}

TEST_F(ApiTest, SettingsFunctions) {
  const Case cases[] = {
      {"sound volume is stored and applied",
       "assert(GetSoundVolume() == 0.5); SetSoundVolume(0.25); assert(GetSoundVolume() == 0.25)", "",
       nullptr,
       [](ApiTest &t) {
         // SetSoundVolume stores its value in g_soundVolume and calls the sound applier exactly
         // once, without touching the music applier.
         EXPECT_FLOAT_EQ(g_soundVolume, 0.25f);
         EXPECT_EQ(t.soundApplied, 1);
         EXPECT_EQ(t.musicApplied, 0);
       }},
      {"music volume is stored and applied",
       "assert(GetMusicVolume() == 0.5); SetMusicVolume('0.75'); assert(GetMusicVolume() == 0.75)",
       "", nullptr,
       [](ApiTest &t) {
         // A numeric string such as '0.75' is converted and accepted like a number.
         EXPECT_FLOAT_EQ(g_musicVolume, 0.75f);
         EXPECT_EQ(t.musicApplied, 1);
       }},
      {"mouse", "assert(GetMouse() == 0); SetMouse(3); assert(GetMouse() == 3); SetMouse(); assert(GetMouse() == 0)",
       ""},
      {"brightness reads plane; SetBrightness does nothing",
       "assert(GetBrightness() == 0.5); assert(select('#', SetBrightness(1)) == 0); assert(GetBrightness() == 0.5)",
       ""},
      {"resolution is the screen width", "assert(GetCurrentResolution() == 640)", ""},
      {"difficulty truncates into cam_speed",
       "assert(GetDifficulty() == false); SetDifficulty(2.9); assert(GetDifficulty() == true)", "",
       nullptr, [](ApiTest &) { EXPECT_EQ(g_cam_speed, 2); }},
      {"a difficulty below one truncates to zero", "SetDifficulty(-0.5); assert(GetDifficulty() == false)",
       ""},
      {"weather", "assert(IsWeather() == true)", "", nullptr, nullptr},
      {"the scratch number", "assert(GetTemp() == 0 or GetTemp() ~= nil); SetTemp(1.5); assert(GetTemp() == 1.5)",
       ""},
  };
  for (const Case &c : cases)
    Run(c);
  // Kept separate so that before can clear g_weather after Run has restored the defaults, letting
  // IsWeather see 0.
  Run({"weather off", "assert(IsWeather() == false)", "", [](ApiTest &) { g_weather = 0; }});
}

TEST_F(ApiTest, FileAndWebFunctions) {
  TempDir::Write(dir.Path() / "Data" / "file.txt", "x");
  std::filesystem::create_directories(dir.Path() / "Data" / "dir");
  // The link resolves to a path outside the game folder, so IsFileExists and GoURL must refuse it
  // even though its target exists.
  std::filesystem::create_symlink("/etc/passwd", dir.Path() / "Data" / "link");
  // IsFileExists accepts either slash and any letter case inside Data, and refuses directories,
  // missing files, links, absolute paths, parent steps and a missing argument.
  const Case cases[] = {
      {"IsFileExists stays inside the game folder",
       "assert(IsFileExists('data\\\\FILE.txt') == true)\n"
       "assert(IsFileExists('Data/file.txt') == true)\n"
       "assert(IsFileExists('Data\\\\none') == false)\n"
       "assert(IsFileExists('Data\\\\dir') == false)\n"
       "assert(IsFileExists('Data\\\\link') == false)\n"
       "assert(IsFileExists('/etc/passwd') == false)\n"
       "assert(IsFileExists('..\\\\..\\\\..\\\\etc\\\\passwd') == false)\n"
       "assert(IsFileExists() == false)",
       ""},
      {"GoURL opens only existing files of the game folder",
       "GoURL('Data\\\\file.txt'); GoURL('Data\\\\none.txt'); GoURL('/etc/passwd')\n"
       "GoURL('Data\\\\..\\\\..\\\\etc\\\\passwd'); GoURL('Data\\\\link'); GoURL()",
       "", nullptr,
       [](ApiTest &t) {
         // Only the existing file inside Data reaches the shell, passed on as its canonical full
         // path.
         ASSERT_EQ(t.shell->requests.size(), 1u);
         EXPECT_EQ(t.shell->requests[0], std::filesystem::canonical(t.dir.Path() / "Data" / "file.txt").string());
       }},
      {"GoURLlink hands only web addresses to the shell",
       "GoURLlink('https://example.org/a?b=1'); GoURLlink('HTTP://example.org')\n"
       "GoURLlink('file:///etc/passwd'); GoURLlink('calc.exe'); GoURLlink('-x'); GoURLlink()",
       "", nullptr,
       [](ApiTest &t) {
         // Only http and https addresses, in any letter case, are passed on; each refused one is
         // logged with its text in quotes.
         EXPECT_EQ(t.shell->requests, (std::vector<std::string>{"https://example.org/a?b=1", "HTTP://example.org"}));
         EXPECT_NE(t.log.find("GoURLlink: refused \"file:///etc/passwd\""), std::string::npos) << t.log;
         EXPECT_NE(t.log.find("GoURLlink: refused \"calc.exe\""), std::string::npos) << t.log;
       }},
  };
  for (const Case &c : cases)
    Run(c);
}
