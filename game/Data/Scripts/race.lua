-- Races: the loading picture, the level, the music, then the race until the
-- player leaves it (Escape). Started alone it races the level named by
-- "start_race" (the sample circuit when none is named) once; told "menus" it
-- waits for the menus' "start_race" and, after each race, tells them
-- "race_over" and saves the progress.

local function race(level)
  InitWarning(0)
  Update()
  if not InitLevel(level, false) then
    print("race: the level \"" .. level .. "\" does not load")
    return false
  end
  -- The sun's flare, far out towards the afternoon sun.
  SetLensFlare(30, 20, 15)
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
  return true
end

local function levelOf(params)
  if params == nil or params == "" then return "demo" end
  return params
end

-- The level of the newest "start_race" waiting, and whether "menus" came.
local function commands()
  local level, menus
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "start_race" then
      level = levelOf(GetCurrentParams(globalObject))
    elseif command == "menus" then
      menus = true
    end
  end
  return level, menus
end

local level, menus = commands()
if not menus then
  race(level or "demo")
  return
end

while true do
  while not level do
    Update()
    level = commands()
  end
  if race(level) then
    SaveGame()
  end
  level = nil
  SendCommandByCategory("interface", "race_over", "")
end
