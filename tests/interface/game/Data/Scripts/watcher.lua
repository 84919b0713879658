-- Records every command the interface scripts get, as name(p1|p2).
got = ""
while true do
  while SetNextCommand(globalObject) do
    got = got .. GetCurrentCommand(globalObject) .. "(" .. table.concat({GetCurrentParams(globalObject)}, "|") .. ")"
  end
  Update()
end
