-- Races: the loading picture, the level, the music, then the race until the
-- player leaves it (Escape) or closes its results. Started alone it races the
-- level named by "start_race" (the sample circuit when none is named) once;
-- told "menus" it waits for the menus' "start_race" and, after each race,
-- pays the prize, saves the progress and tells them "race_over".

-- Prize money by the player's place; a race left early pays nothing.
local prizes = { 1000, 600, 300 }
local finisherPrize = 100
local killPrize = 50

local function playerRow()
  local rows = GetRaceResults() or {}
  for i = 1, table.getn(rows) do
    if rows[i].player then return rows[i] end
  end
  return nil
end

-- The race itself; answers whether it loaded and the player's results row
-- as the race was left.
local function race(level)
  InitWarning(0)
  Update()
  SetNumRounds(2)
  if not InitLevel(level, false) then
    print("race: the level \"" .. level .. "\" does not load")
    return false
  end
  -- The sun's flare, far out towards the afternoon sun.
  SetLensFlare(30, 20, 15)
  InitWarning(100)
  Update()
  StartLevel()
  SetLevelStarted(true)
  SetUpdateTime(true)
  PlayMusic("theme.ogg")
  local racing = true
  while racing do
    while SetNextCommand(globalObject) do
      local command = GetCurrentCommand(globalObject)
      if command == "escape" or command == "results_closed" then
        racing = false
      end
    end
    if racing then Update() end
  end
  local row = playerRow()
  -- A finished race offers its best lap to the level's records.
  if row and row.place > 0 and CheckPlayerRecords(1) then
    SaveScore()
  end
  StopPlayingMusic()
  StopLevel()
  DeleteLevel()
  return true, row
end

local function pay(row)
  if row == nil or row.place == 0 then return 0 end
  local prize = (prizes[row.place] or finisherPrize) + killPrize * row.kills
  SetMoney((GetMoney() or 0) + prize)
  print("race: place " .. row.place .. ", prize " .. prize)
  return prize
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
  local loaded, row = race(level)
  if loaded then
    pay(row)
    SetNumRacesPassed(GetNumRacesPassed() + 1)
    -- The save has no field for money: the sample game keeps it as points.
    SetPoints(ToInt(GetMoney() or 0))
    SaveGame()
  end
  level = nil
  SendCommandByCategory("interface", "race_over", "")
end
