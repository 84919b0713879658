-- Race messages in the middle of the screen, and the results screen once the
-- race is decided; "Continue" tells the level's main script and the race.
-- The messages are also written out, so a headless race shows them.
local quiet = { update_arrows = true, add_object = true }
local ui = nil
local shown = false
local messageLeft = 0
local decided = false
local place = "-"
local running = true

local messages = {
  ["finish!"] = "hud_msg_finish",
  ["lost!"] = "hud_msg_lost",
  ["krug_proiden!"] = "hud_msg_lap",
  ["posledniy_krug!"] = "hud_msg_last",
  ["proigrish!"] = "hud_msg_wrecked",
}

local function Ui()
  if ui == nil then
    ui = CreateInterface("results", 0)
    -- The panel is drawn but never hovered, so the button on it is; the
    -- pointer shows only with the results.
    LockButton(ui, "panel")
    SetCursor(ui, "none")
  end
  if not shown then
    ActivateInterface(ui)
    shown = true
  end
  return ui
end

local function Say(key)
  SetTextString(Ui(), "message", key)
  messageLeft = 2
end

-- Minutes, seconds and hundredths of a time in seconds.
local function Split(seconds)
  local hundredths = math.floor(seconds * 100 + 0.5)
  return math.floor(hundredths / 6000), math.floor(math.mod(hundredths, 6000) / 100), math.mod(hundredths, 100)
end

local function Clock(m, s, h)
  return string.format("%02d:%02d.%02d", m or 0, s or 0, h or 0)
end

local function ShowResults(won)
  local h = Ui()
  SetWindowVisible(h, "panel", true)
  SetWindowVisible(h, "continue", true)
  UpdateInterfaceBuffers(h)
  SetTextString(h, "title", won and "hud_results_won" or "hud_results_lost")
  SetTextString(h, "place_cap", "hud_results_place")
  SetTextString(h, "time_cap", "hud_results_time")
  SetTextString(h, "best_cap", "hud_results_best")
  SetTextString(h, "kills_cap", "hud_results_kills")
  SetTextString(h, "continue_text", "hud_results_continue")
  SetText(h, "place", place)
  -- The player's laps: the race time is their sum.
  local total, best = 0, nil
  local rows = GetRaceResults() or {}
  for i = 1, table.getn(rows) do
    if rows[i].player then
      for j = 1, table.getn(rows[i].laps) do
        local lap = rows[i].laps[j]
        total = total + lap
        if best == nil or lap < best then best = lap end
      end
    end
  end
  SetText(h, "time", Clock(Split(total)))
  SetText(h, "best", Clock(Split(best or 0)))
  SetText(h, "kills", string.format("%d", GetScore()))
  SetCursor(h, "cursor")
  -- The results stand alone; the HUD comes back with the next race.
  SendCommandByName("gamemenu", "hide_game_interface", "")
  decided = true
end

local function HideResults()
  local h = Ui()
  SetWindowVisible(h, "panel", false)
  SetWindowVisible(h, "continue", false)
  UpdateInterfaceBuffers(h)
  for _, name in ipairs({"title", "place_cap", "place", "time_cap", "time", "best_cap", "best", "kills_cap",
                         "kills", "continue_text", "message"}) do
    SetText(h, name, "")
  end
  SetCursor(h, "none")
  decided = false
  place = "-"
end

while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local param = GetCurrentParams(globalObject)
    if not quiet[command] then
      print("interface: " .. command .. " " .. table.concat({GetCurrentParams(globalObject)}, ","))
    end
    if command == "show_message" and messages[param] then
      Say(messages[param])
      if param == "finish!" or param == "lost!" then
        ShowResults(param == "finish!")
      end
    elseif command == "place" then
      place = param
    elseif command == "checkpoint" then
      Say(param == "timeout!" and "hud_msg_timeout" or "hud_msg_checkpoint")
    elseif command == "button" and param == "continue" and decided then
      HideResults()
      SendCommandByName("main", "results_closed", "")
      SendCommandByName("race", "results_closed", "")
    elseif command == "race_over" and ui then
      HideResults()
      DeactivateInterface(ui)
      shown = false
    elseif command == "release_all" then
      running = false
    end
  end
  if shown then
    if messageLeft > 0 then
      messageLeft = messageLeft - GetDeltaTime()
      if messageLeft <= 0 then
        SetText(ui, "message", "")
      end
    end
    UpdateInterface(ui)
  end
  if running then
    Update()
  end
end
