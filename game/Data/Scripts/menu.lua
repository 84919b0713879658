-- The menu: waits for commands and answers each one until it is closed.
local open = true
while open do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = { GetCurrentParams(globalObject) }
    if command == "close" or command == "release_all" then
      open = false
    else
      print("menu: " .. command .. "(" .. table.concat(params, ", ") .. ")")
    end
  end
  if open then
    Update()
  end
end
print("menu: closed")
