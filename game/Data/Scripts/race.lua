-- A race on the level named by "start_race" (the sample circuit when none is
-- named by the first frame): the loading picture, the level, the music, then
-- the race until the player leaves it (Escape).
local level
while SetNextCommand(globalObject) do
  if GetCurrentCommand(globalObject) == "start_race" then
    level = GetCurrentParams(globalObject)
  end
end
level = level or "demo"

InitWarning(0)
Update()
if not InitLevel(level, false) then
  print("race: the level \"" .. level .. "\" does not load")
  return
end
InitWarning(100)
Update()
StartLevel()
PlayMusic("theme.ogg")

local racing = true
while racing do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "escape" then
      racing = false
    end
  end
  if racing then Update() end
end
StopPlayingMusic()
StopLevel()
DeleteLevel()
