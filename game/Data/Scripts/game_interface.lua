-- The race's messages as the interface hears them, written out for the
-- headless race: places, laps, checkpoints, the outcome.
local quiet = { update_arrows = true, add_object = true }
while true do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if not quiet[command] then
      print("interface: " .. command .. " " .. table.concat({GetCurrentParams(globalObject)}, ","))
    end
  end
  Update()
end
