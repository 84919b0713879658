// Script functions of sound and music.
#include "Sound/CNSoundManager.h"
#include "Sound/PMusic.h"
#include "core/CPPath.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptTables.h"

namespace {

// Resolves script argument 1 to a special sound; a missing manager or name gives null, and an
// unknown name is entered into the special table with no sound.
CNSound *Special(lua_State *L) {
  const char *name = TextArg(L, 1);
  CNSoundManager *manager = CNSoundManager::Instance();
  return name && manager ? manager->GetSpecialSound(name) : nullptr;
}

PAudioVector VectorArgs(lua_State *L, int first) {
  return {static_cast<float>(NumberArg(L, first)), static_cast<float>(NumberArg(L, first + 1)),
          static_cast<float>(NumberArg(L, first + 2))};
}

// A sound that is already playing restarts from its beginning, never looping.
int PlaySpecialSound(lua_State *L) {
  if (CNSound *sound = Special(L)) {
    if (sound->IsPlaying()) {
      sound->Stop();
      sound->Rewind();
    }
    sound->Play(0, 0);
  }
  return 0;
}

// Arguments are the name, position x, y, z, a loop flag, then a flag that leaves an already
// playing sound untouched and returns false. Velocity is reset to default, and the result is true
// otherwise, even when there is no such sound.
int PlaySpecialSound3D(lua_State *L) {
  CNSound *sound = Special(L);
  if (sound) {
    // Instance() is not null here, because Special returns a sound only when a manager exists.
    CNSoundManager::Instance()->SetSoundPosition(sound, VectorArgs(L, 2), {});
    if (sound->IsPlaying()) {
      if (BoolArg(L, 6)) {
        lua_pushboolean(L, 0);
        return 1;
      }
      sound->Stop();
      sound->Rewind();
    }
    sound->Play(0, BoolArg(L, 5) ? CNSound::kLooping : 0);
  }
  lua_pushboolean(L, 1);
  return 1;
}

int UpdateSoundPosition(lua_State *L) {
  if (CNSound *sound = Special(L)) {
    PAudioVector velocity;
    // Velocity comes from arguments 5 to 7 only when all three are numbers; otherwise a
    // default-constructed vector is sent.
    if (lua_isnumber(L, 5) && lua_isnumber(L, 6) && lua_isnumber(L, 7))
      velocity = VectorArgs(L, 5);
    CNSoundManager::Instance()->SetSoundPosition(sound, VectorArgs(L, 2), velocity);
  }
  return 0;
}

int StopSpecialSound(lua_State *L) {
  if (CNSound *sound = Special(L))
    sound->Stop();
  return 0;
}

int IsSpecialSoundPlaying(lua_State *L) {
  CNSound *sound = Special(L);
  lua_pushboolean(L, sound && sound->IsPlaying());
  return 1;
}

int StopSounds(lua_State *) {
  if (CNSoundManager *manager = CNSoundManager::Instance())
    manager->StopSounds();
  return 0;
}

// A music file name from a script: a plain name in "Data\Music".
const char *MusicName(lua_State *L, const char *what) {
  const char *name = TextArg(L, 1);
  if (!name || !PMusic::Instance() || !AcceptScriptFileName(what, name))
    return nullptr;
  return name;
}

// Play starts the looping stream by itself; the task is not started here.
int PlayMusic(lua_State *L) {
  if (const char *name = MusicName(L, "PlayMusic"))
    PMusic::Instance()->Play(name, true);
  return 0;
}

int PlayMusicNoLoop(lua_State *L) {
  if (const char *name = MusicName(L, "PlayMusicNoLoop")) {
    PMusic::Instance()->Play(name, false);
    // Start also runs the player's task as well as the stream.
    PMusic::Instance()->Start();
  }
  return 0;
}

int StopPlayingMusic(lua_State *) {
  if (PMusic *music = PMusic::Instance())
    music->Stop();
  return 0;
}

// An empty string when there is no music player.
int GetMusicName(lua_State *L) {
  PMusic *music = PMusic::Instance();
  lua_pushstring(L, music ? music->GetFileName().c_str() : "");
  return 1;
}

} // namespace

void RegisterSoundFunctions() {
  CPScriptTables &tables = ScriptTables();
  // PlayMusic is registered only in the System table; the other functions go to the Main table.
  tables.AddFamily(ScriptTable::System, "music", {{"PlayMusic", PlayMusic}});
  tables.AddFamily(ScriptTable::Main, "sound and music",
                   {
                       {"PlaySpecialSound3D", PlaySpecialSound3D},
                       {"PlaySpecialSound", PlaySpecialSound},
                       {"StopSounds", StopSounds},
                       {"PlayMusicNoLoop", PlayMusicNoLoop},
                       {"GetMusicName", GetMusicName},
                       {"UpdateSoundPosition", UpdateSoundPosition},
                       {"StopSpecialSound", StopSpecialSound},
                       {"IsSpecialSoundPlaying", IsSpecialSoundPlaying},
                       {"StopPlayingMusic", StopPlayingMusic},
                   });
}
