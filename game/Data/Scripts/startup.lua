-- Runs once: shows what the engine tells a script about itself and its settings.
local me = PointerToString(globalObject)
assert(StringToPointer(me) == globalObject, "pointer text does not come back")

print("startup: sound volume " .. GetSoundVolume() .. ", music volume " .. GetMusicVolume())
print("startup: screen width " .. GetCurrentResolution() .. ", weather " .. tostring(IsWeather()))
print("startup: strings.txt present: " .. tostring(IsFileExists("Data\\strings.txt")))

local words = { SplitString("start game, options ,exit", ",") }
print("startup: menu entries " .. table.getn(words) .. ": " .. table.concat(words, "|"))

SetTemp(ToInt(GetSoundVolume() * 100))
SendCommandByCategory("interface", "ready", "startup," .. GetTemp())
