-- The sample game's menus: the main menu, the options and the shop, one
-- screen at a time, worked with the mouse or with the arrows and Enter.
local screens = {
  main = CreateInterface("mainmenu", 0),
  options = CreateInterface("options", 0),
  shop = CreateInterface("shop", 0),
}
-- The actions of Actions.cfg, in its order.
local actions = { "accelerate", "reverse", "left", "right" }
local kinds = {
  weapon = { names = GetWeaponNames, info = GetWeaponInfo, slot = 1 },
  armor = { names = GetArmorNames, info = GetArmorInfo, slot = 8 },
  engine = { names = GetEngineNames, info = GetEngineInfo, slot = 7 },
}
local picked = { weapon = 1, armor = 1, engine = 1 }
local selected = "weapon"
local current, hovered, waiting = nil, nil, nil
local running = true

-- Backgrounds are drawn but never hovered, so the buttons on them are.
for _, h in pairs(screens) do
  LockButton(h, "backdrop")
  LockButton(h, "panel")
end

local function percent(v)
  return tostring(math.floor(v * 100 + 0.5))
end

local function refreshOptions()
  local h = screens.options
  SetText(h, "sound_value", percent(GetSoundVolume()))
  SetText(h, "music_value", percent(GetMusicVolume()))
  SetTextString(h, "difficulty_value", GetDifficulty() and "options_hard" or "options_easy")
  local n, keys, captions = GetActionNames()
  n = n or 0
  for k = 1, 4 do
    SetWindowVisible(h, "action" .. k, k <= n)
    if k > n then
      SetText(h, "action" .. k .. "_label", "")
    elseif waiting == k then
      SetTextString(h, "action" .. k .. "_label", "options_press")
    else
      SetText(h, "action" .. k .. "_label", captions[k] .. ": " .. keys[k])
    end
  end
  UpdateInterfaceBuffers(h)
end

local function items(kind)
  local n, names = kinds[kind].names()
  return names or {}
end

local function refreshShop(status)
  local h = screens.shop
  SetText(h, "money", "Money: " .. math.floor(GetMoney() or 0))
  for kind, k in pairs(kinds) do
    local list = items(kind)
    if picked[kind] > table.getn(list) then picked[kind] = 1 end
    local name = list[picked[kind]]
    if name then
      local title, price = k.info(name)
      SetText(h, kind .. "_name", title)
      SetText(h, kind .. "_price", tostring(price))
    else
      SetText(h, kind .. "_name", "-")
      SetText(h, kind .. "_price", "")
    end
  end
  SetText(h, "status", status or "")
end

local function buy()
  local list = items(selected)
  local name = list[picked[selected]]
  if not name then return end
  local title, price = kinds[selected].info(name)
  local money = GetMoney() or 0
  if price > money then
    refreshShop()
    SetTextString(screens.shop, "status", "shop_poor")
    return
  end
  SetMoney(money - price)
  local car = { GetCarInfo() }
  car[kinds[selected].slot] = name
  SetCarInfo(unpack(car))
  CommitCarSettings()
  refreshShop(title .. " fitted")
end

local function show(name)
  if current then DeactivateInterface(screens[current]) end
  current, hovered, waiting = name, nil, nil
  if name == "options" then refreshOptions() end
  if name == "shop" then refreshShop() end
  ActivateInterface(screens[name])
end

local function step(v, by)
  v = v + by
  if v < 0 then v = 0 end
  if v > 1 then v = 1 end
  return v
end

local function press(button)
  if not current then return end
  print("mainmenu: " .. current .. " " .. button)
  if current == "main" then
    if button == "options" or button == "shop" then show(button)
    elseif button == "start" then
      -- The race script takes over; "race_over" brings the menu back.
      DeactivateInterface(screens.main)
      current = nil
      SendCommandByCategory("system", "start_race", "")
    elseif button == "exit" then running = false end
  elseif current == "options" then
    if button == "sound_down" then SetSoundVolume(step(GetSoundVolume(), -0.1))
    elseif button == "sound_up" then SetSoundVolume(step(GetSoundVolume(), 0.1))
    elseif button == "music_down" then SetMusicVolume(step(GetMusicVolume(), -0.1))
    elseif button == "music_up" then SetMusicVolume(step(GetMusicVolume(), 0.1))
    elseif button == "difficulty" then SetDifficulty(GetDifficulty() and 0 or 1)
    elseif string.find(button, "^action%d$") then
      waiting = tonumber(string.sub(button, 7))
      SetAssignKey()
    elseif button == "back" then show("main") return end
    refreshOptions()
  elseif current == "shop" then
    local kind, dir = string.match(button, "^(%a+)_(%a+)$")
    if kinds[kind] and (dir == "prev" or dir == "next") then
      local n = table.getn(items(kind))
      selected = kind
      if n > 0 then picked[kind] = math.mod(picked[kind] - 1 + (dir == "next" and 1 or n - 1), n) + 1 end
      refreshShop()
    elseif button == "buy" then buy()
    elseif button == "back" then show("main") end
  end
end

local function key(code, name)
  if waiting then
    if code ~= 1 then
      SetAction(actions[waiting], name, false)
      SaveActions()
    end
    waiting = nil
    refreshOptions()
  elseif code == 200 then IMenuLeft()
  elseif code == 208 then IMenuRight()
  elseif (code == 28 or code == 156) and hovered then press(hovered)
  elseif code == 1 and current ~= "main" then show("main") end
end

-- The progress of the first slot that holds a save; a new player starts
-- with a purse for the shop. The save keeps the money as its points.
local startMoney = 1500
local function loadProgress()
  local n, names = GetSaves()
  for k = 1, (n or 0) do
    if names[k] ~= nil and names[k] ~= "" then
      LoadGame("save" .. (k - 1) .. ".sav")
      SetMoney(GetPoints())
      print("mainmenu: " .. names[k] .. " from slot " .. (k - 1) .. ", money " .. GetPoints())
      return
    end
  end
  SetProfileName("Player")
  SetMoney(startMoney)
end

-- A game folder may come without its bindings loaded.
if (GetActionNames() or 0) == 0 then LoadActions("Actions.cfg") end
loadProgress()
show("main")
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local p = { GetCurrentParams(globalObject) }
    if command == "button" then press(p[1])
    elseif command == "mouse_button_over" then hovered = p[1]
    elseif command == "mouse_button_out" and hovered == p[1] then hovered = nil
    elseif command == "key_down" and current then key(tonumber(p[1]), p[2])
    elseif command == "race_over" then show("main")
    elseif command == "release_all" or command == "close" then running = false end
  end
  if running then
    if current then UpdateInterface(screens[current]) end
    Update()
  end
end
if current then DeactivateInterface(screens[current]) end
print("mainmenu: closed")
