-- Makes the test screen and works it one step a frame; the test reads the
-- globals it leaves.
menu = CreateInterface("test", 0)
-- The panel lies under the buttons: locked, it is drawn but never hovered.
LockButton(menu, "panel")
ActivateInterface(menu)
step = 1
Update()
SetWindowPosition(menu, "panel", 10, 20)
px, py = GetWindowPosition(menu, "panel")
SetWindowPositionShop(menu, "panel", 10, 20)
sx, sy = GetWindowPosition(menu, "panel")
nx, ny = GetWindowPosition(menu, "nothing")
SetText(menu, "title", "Hello")
tx, ty = GetTextPosition(menu, "title")
SetEditBoxText(menu, "name", "abcdefghijkl")
cut = GetEditBoxText(menu, "name")
cutLength = EditBoxTextLength(menu, "name")
SetEditBoxText(menu, "name", "")
EditBoxProcessKey(menu, "name", 97)
EditBoxProcessKey(menu, "name", 98)
EditBoxProcessKey(menu, "name", 8)
EditBoxProcessKey(menu, "name", 168)
EditBoxProcessKey(menu, "name", 184)
typed = GetEditBoxText(menu, "name")
SetCursor(menu, "none")
cursorName = GetCursor(menu)
SetCursor(menu, "cursor")
step = 2
while true do
  UpdateInterface(menu)
  Update()
end
