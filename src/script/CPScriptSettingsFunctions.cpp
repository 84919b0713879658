// Settings as scripts see them. None of these saves config.cfg.
#include "core/CPSettings.h"
#include "script/CPScriptArgs.h"
#include "script/CPScriptHooks.h"
#include "script/CPScriptTables.h"

namespace {

// A scratch number scripts use to hand a value to each other; not a setting.
float g_scratch = 0.0f;

// The value is narrowed to float and kept in one variable for the whole process, so every script
// calling GetTemp reads the last value set.
int SetTemp(lua_State *L) {
  g_scratch = static_cast<float>(NumberArg(L, 1));
  return 0;
}

int GetTemp(lua_State *L) {
  lua_pushnumber(L, g_scratch);
  return 1;
}

int GetSoundVolume(lua_State *L) {
  lua_pushnumber(L, g_soundVolume);
  return 1;
}

int SetSoundVolume(lua_State *L) {
  // The global is stored before ApplySoundVolume, so the apply step sees the new value.
  g_soundVolume = static_cast<float>(NumberArg(L, 1));
  ApplySoundVolume();
  return 0;
}

int GetMusicVolume(lua_State *L) {
  lua_pushnumber(L, g_musicVolume);
  return 1;
}

int SetMusicVolume(lua_State *L) {
  g_musicVolume = static_cast<float>(NumberArg(L, 1));
  ApplyMusicVolume();
  return 0;
}

int GetMouse(lua_State *L) {
  lua_pushnumber(L, g_mouse);
  return 1;
}

int SetMouse(lua_State *L) {
  // No apply step follows, so the new value takes effect only where g_mouse is read later.
  g_mouse = static_cast<float>(NumberArg(L, 1));
  return 0;
}

int GetBrightness(lua_State *L) {
  lua_pushnumber(L, g_plane);
  return 1;
}

int GetCurrentResolution(lua_State *L) {
  lua_pushnumber(L, g_screenWidth);
  return 1;
}

int SetDifficulty(lua_State *L) {
  // The integer goes into g_cam_speed unchanged, but GetDifficulty returns it only as a boolean,
  // so 1 and 2 both read back as true.
  g_cam_speed = IntArg(L, 1);
  return 0;
}

int GetDifficulty(lua_State *L) {
  lua_pushboolean(L, g_cam_speed != 0);
  return 1;
}

int IsWeather(lua_State *L) {
  lua_pushboolean(L, g_weather != 0);
  return 1;
}

} // namespace

void RegisterScriptSettingsFunctions(CPScriptTables &tables) {
  // All names go into the Main table as one family. AddFamily ignores a family name it has seen,
  // so a second call adds nothing. SetBrightness is bound to ScriptDoNothing, so scripts can call
  // it but nothing changes.
  tables.AddFamily(ScriptTable::Main, "settings",
                   {
                       {"SetTemp", SetTemp},
                       {"GetSoundVolume", GetSoundVolume},
                       {"SetSoundVolume", SetSoundVolume},
                       {"GetMusicVolume", GetMusicVolume},
                       {"SetMusicVolume", SetMusicVolume},
                       {"GetMouse", GetMouse},
                       {"SetMouse", SetMouse},
                       {"GetBrightness", GetBrightness},
                       {"SetBrightness", ScriptDoNothing},
                       {"GetCurrentResolution", GetCurrentResolution},
                       {"SetDifficulty", SetDifficulty},
                       {"IsWeather", IsWeather},
                       {"GetTemp", GetTemp},
                       {"GetDifficulty", GetDifficulty},
                   });
}
