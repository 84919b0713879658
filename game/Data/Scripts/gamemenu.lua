-- The race HUD: made when the race starts, filled from the car and the race
-- when the race says so, and shown every frame while the race is on.
local hud = nil
local shown = false
local running = true

-- The sample shop's weapons have icons of their own, which the HUD's update
-- shows but does not hide.
local ownIcons = { "minigun", "minigun_off", "rockets", "rockets_off" }

local function UpdateWeapons()
  for _, name in ipairs(ownIcons) do
    SetWindowVisible(hud, name, false)
  end
  UpdateGameInterface(hud)
end

local function Refresh()
  UpdateWeapons()
  UpdateScore(hud, GetScore())
  UpdateTime(hud)
end

-- The player's place among the racers (the standings run from the last to
-- the first), the lap and the speed in km/h.
local function RaceNumbers()
  local racers = table.getn(GetRaceResults() or {})
  local order = SetPlayersPanel()
  if order then
    local n = table.getn(order)
    for i = 1, n do
      if order[i] == "10" then
        SetText(hud, "place", math.min(n + 1 - i, racers) .. "/" .. racers)
      end
    end
  end
  local rounds = GetRoundsNumber()
  SetText(hud, "lap", math.max(1, math.min(GetCurrentRound(), rounds)) .. "/" .. rounds)
  SetText(hud, "speed", string.format("%d", GetPlayerSpeed() * 3.6))
end

while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "init_game_interface" then
      if hud == nil then
        hud = CreateInterface("hud", 0)
      end
      InitGameInterface(hud)
      UpdateInterfaceBuffers(hud)
      Refresh()
      SilentActivateInterface(hud)
      shown = true
    elseif command == "update_game_interface" and hud then
      UpdateWeapons()
    elseif (command == "race_over" or command == "hide_game_interface") and hud then
      DeactivateInterface(hud)
      shown = false
    elseif command == "release_all" then
      running = false
    end
  end
  if shown then
    UpdateScore(hud, GetScore())
    RaceNumbers()
    UpdateTime(hud)
    UpdateInterface(hud)
  end
  if running then
    Update()
  end
end
