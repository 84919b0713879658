-- The title: the loading picture, its bar filling over two seconds, shown
-- until something else draws.
local shown = 0
while shown < 2 do
  InitWarning(math.min(100, shown * 50))
  shown = shown + GetDeltaTime()
  Update()
end
InitWarning(100)
