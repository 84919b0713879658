-- The race's main script: out of time and defeat.
while true do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "level_failed" or command == "defeat" then
      print("main: " .. command)
    end
  end
  Update()
end
