-- Counts five frames, telling the interface scripts each time, then closes the menu.
local frames = 0
local elapsed = 0
while frames < 5 do
  frames = frames + 1
  elapsed = elapsed + GetDeltaTime()
  SendCommandByCategory("interface", "tick", frames .. "," .. string.format("%.3f", elapsed))
  Update()
end
SendCommandByName("menu", "close", "")
print("ticker: done after " .. frames .. " frames")
