/*
 * Runs the Lua-facing sound and music functions through a script state built on top of
 * SoundFixture. Base classes are built in declaration order, so the fixture's device, manager and
 * player exist when the state opens. The constructor writes a one-second mono beep, a special
 * table naming it `beep` (2d) and `ping` (3d), and a one-second music tone, then hands the device
 * to the manager. Each test calls the functions as Lua chunks through Run, which returns "" on
 * success. It then checks the effect on the player, the manager's special sounds or the rendered
 * levels.
 */
#include "ScriptState.h"
#include "SoundFixture.h"

#include "script/CPLuaScript.h"
#include "script/CPScriptTables.h"

#include <lua.hpp>

namespace {

// The state opens after the fixture, so the sound family is in its tables.
class SoundFunctionsTest : public SoundFixture, public ScriptState {
public:
  using ScriptState::Run;
  // The files are written before SetDevice, so they are already in place when the manager receives
  // its device.
  SoundFunctionsTest() {
    WriteSound("beep.wav", WaveBytes(1, 16, kRate, kRate, Sine(0.5, 440)));
    WriteSound("special.txt", "beep = beep.wav,2d\nping = beep.wav,3d\n");
    TempDir::Write(dir.Path() / "Data" / "Music" / "tone.wav",
                   WaveBytes(2, 16, kRate, kRate, Sine(0.5, 441)));
    manager->SetDevice(device.get());
  }
};

TEST_F(SoundFunctionsTest, TheFamilyIsRegisteredInItsTables) {
  // Finds a function by an exact name match in one table. PlayMusic is expected in the System
  // table and the others in Main.
  auto in = [](ScriptTable t, const char *name) {
    for (const ScriptFunction &f : ScriptTables().Entries(t))
      if (std::string(f.name) == name)
        return true;
    return false;
  };
  EXPECT_TRUE(in(ScriptTable::System, "PlayMusic"));
  for (const char *name : {"PlaySpecialSound3D", "PlaySpecialSound", "StopSounds",
                           "PlayMusicNoLoop", "GetMusicName", "UpdateSoundPosition",
                           "StopSpecialSound", "IsSpecialSoundPlaying", "StopPlayingMusic"})
    EXPECT_TRUE(in(ScriptTable::Main, name)) << name;
}

TEST_F(SoundFunctionsTest, SpecialSoundsPlayStopAndRestart) {
  // A name absent from the table plays nothing and raises no Lua error, and it reports as not
  // playing.
  EXPECT_EQ(Run("assert(not IsSpecialSoundPlaying('beep'))\n"
                "PlaySpecialSound('beep')\n"
                "assert(IsSpecialSoundPlaying('beep'))\n"
                "PlaySpecialSound('nothing')\n"
                "assert(not IsSpecialSoundPlaying('nothing'))"),
            "");
  // This consumes half of the one-second beep.
  Render(0.5);
  // Playing again goes back to the start: a full second remains.
  EXPECT_EQ(Run("PlaySpecialSound('beep')"), "");
  // Without the restart, the beep would have ended by 1.2 s in total, so still playing after 0.7 s
  // more shows it went back to the start.
  Render(0.7);
  EXPECT_EQ(Run("assert(IsSpecialSoundPlaying('beep'))\n"
                "StopSpecialSound('beep')\n"
                "assert(not IsSpecialSoundPlaying('beep'))"),
            "");
  EXPECT_EQ(Measure(Render(0.05)).left, 0.0);
}

TEST_F(SoundFunctionsTest, PlaySpecialSound3DPlacesLoopsAndKeeps) {
  // The arguments are the name, x, y, z and a loop flag. At x = 3 the right channel must be more
  // than twice the left.
  EXPECT_EQ(Run("assert(PlaySpecialSound3D('ping', 3, 0, 0, true) == true)"), "");
  Levels l = Measure(Render(0.2));
  EXPECT_GT(l.right, 2.0 * l.left);
  CNSound3DParams p;
  ASSERT_TRUE(manager->GetSpecialSound("ping")->Get3DParams(p));
  EXPECT_EQ(p.position.x, 3.0f);

  // keep: a playing sound is left alone and the answer is false.
  EXPECT_EQ(Run("assert(PlaySpecialSound3D('ping', -3, 0, 0, false, true) == false)"), "");
  manager->GetSpecialSound("ping")->Get3DParams(p);
  EXPECT_EQ(p.position.x, -3.0f);
  // 1.2 s is longer than the one-second beep, so it can only still be playing if the loop set
  // earlier held.
  Render(1.2);
  EXPECT_EQ(Run("assert(IsSpecialSoundPlaying('ping'))"), ""); // still looping
  // An unknown name with the flags left out still answers true.
  EXPECT_EQ(Run("assert(PlaySpecialSound3D('nothing', 0, 0, 0) == true)"), "");

  // The arguments are the name, position x, y, z, then velocity x, y, z.
  EXPECT_EQ(Run("UpdateSoundPosition('ping', 1, 2, 3, 4, 5, 6)"), "");
  manager->GetSpecialSound("ping")->Get3DParams(p);
  EXPECT_EQ(p.velocity.z, 6.0f);
  // A non-number among the velocity values raises no Lua error. The position is still set (z = 3),
  // but velocity x reads back as 0 rather than the 4 passed.
  EXPECT_EQ(Run("UpdateSoundPosition('ping', 1, 2, 3, 4, 'x', 6)"), "");
  manager->GetSpecialSound("ping")->Get3DParams(p);
  EXPECT_EQ(p.position.z, 3.0f);
  EXPECT_EQ(p.velocity.x, 0.0f);

  EXPECT_EQ(Run("StopSounds() assert(not IsSpecialSoundPlaying('ping'))"), "");
}

TEST_F(SoundFunctionsTest, MusicFunctionsPlayStopAndName) {
  // PlayMusic loops and PlayMusicNoLoop does not. GetMusicName returns the name as passed.
  EXPECT_EQ(Run("PlayMusic('tone.wav') assert(GetMusicName() == 'tone.wav')"), "");
  EXPECT_TRUE(music->GetLoop());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_EQ(Run("StopPlayingMusic()"), "");
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(Run("PlayMusicNoLoop('tone.wav')"), "");
  EXPECT_FALSE(music->GetLoop());
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(music->IsRunning());
  // The tone lasts one second, so a non-looping play is over after 1.2 s.
  Render(1.2);
  EXPECT_FALSE(music->IsPlaying());
}

TEST_F(SoundFunctionsTest, MusicNamesStayInsideTheMusicFolder) {
  TempDir::Write(dir.Path() / "Data" / "outside.wav", WaveBytes(2, 16, kRate, kRate, Sine(0.5, 441)));
  EXPECT_EQ(Run("PlayMusic('tone.wav')"), "");
  // The names are a parent reference, the same with a backslash (the C++ "\\\\" is one backslash
  // once Lua reads it), and an absolute path. Each must be refused without a Lua error, leave
  // tone.wav playing and log a line mentioning PlayMusic.
  for (const char *name : {"../outside.wav", "..\\\\outside.wav", "/etc/passwd"}) {
    log.clear();
    EXPECT_EQ(Run(std::string("PlayMusic('") + name + "') PlayMusicNoLoop('" + name + "')"), "");
    EXPECT_EQ(music->GetFileName(), "tone.wav") << name;
    EXPECT_NE(log.find("PlayMusic"), std::string::npos) << log;
  }
}

TEST_F(SoundFunctionsTest, VolumeSettingsReachWhatIsPlaying) {
  EXPECT_EQ(Run("SetSoundVolume(1) PlaySpecialSound('beep')"), "");
  // At full volume the 0.5-amplitude beep has an RMS of about 0.354.
  double full = Measure(Render(0.1)).left;
  EXPECT_NEAR(full, 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_EQ(Run("SetSoundVolume(0.5) assert(GetSoundVolume() == 0.5)"), "");
  // The first kRate/50 = 882 frames after the change are skipped. The rest must stand at
  // 10^(-437/2000) ≈ 0.6045 of the full level.
  EXPECT_NEAR(Measure(Render(0.1), kRate / 50).left / full, std::pow(10.0, -437 / 2000.0), 0.01);

  // SetMusicVolume from Lua must reach the volume of the player that is already playing.
  EXPECT_EQ(Run("PlayMusic('tone.wav') SetMusicVolume(0)"), "");
  EXPECT_EQ(music->GetVolume(), 0.0f);
}

} // namespace
