-- The race HUD: made when the race starts, filled from the car and the race
-- when the race says so, and shown every frame while the race is on.
local hud = nil
local shown = false
local running = true

local function Refresh()
  UpdateGameInterface(hud)
  UpdateScore(hud, GetScore())
  UpdateTime(hud)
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
      UpdateGameInterface(hud)
    elseif (command == "race_over" or command == "hide_game_interface") and hud then
      DeactivateInterface(hud)
      shown = false
    elseif command == "release_all" then
      running = false
    end
  end
  if shown then
    UpdateScore(hud, GetScore())
    UpdateTime(hud)
    UpdateInterface(hud)
  end
  if running then
    Update()
  end
end
