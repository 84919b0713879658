-- The level's pick-ups and pushers: each object carrying this script reports
-- itself with "add_object" when the level puts it in the race, and is offered
-- to the racers with AddBonus. A pick-up a racer has taken leaves the bonus
-- list; it is then hidden.
local shown = {}
local count = 0

local function listed()
  local numbers = {}
  local list = GetBonusList()
  for i = 1, table.getn(list) do
    numbers[list[i][2]] = true
  end
  return numbers
end

while true do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "add_object" then
      local object = StringToPointer(GetCurrentParams(globalObject))
      count = count + 1
      AddBonus(object, count)
      shown[count] = object
    end
  end
  if next(shown) then
    local numbers = listed()
    for number, object in pairs(shown) do
      if not numbers[number] then
        SetVisible(object, false)
        shown[number] = nil
      end
    end
  end
  Update()
end
