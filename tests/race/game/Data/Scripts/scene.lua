-- Works on the scene the engine hands over with "add_object": the car and
-- its parts, placed and turned, boxes read back, the tree searched.
local car
while not car do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "add_object" then
      car = StringToPointer(GetCurrentParams(globalObject))
    end
  end
  if not car then Update() end
end

local function near(a, b) return math.abs(a - b) < 1e-4 end
local function same(a, b) return PointerToString(a) == PointerToString(b) end
local function count(...) return table.getn(arg) end

-- The tree: two wheels, the second found; the car's own name only below it.
assert(same(FindObject(car, "wheel"), wheel2), "FindObject takes the second wheel")
assert(same(GetChildObject(car, "car"), badge), "GetChildObject takes the last match")
assert(same(FindObject(car, "car"), badge), "FindObject never answers the object itself")
assert(PointerToString(FindObject(car, "none")) == "0", "no such part")
assert(same(GetParentObject(wheel2), car), "the wheel's parent")
assert(PointerToString(GetParentObject(car)) == "0", "the car has no parent")

-- Placing and turning: the car at (10, 20, 0) turned 90 degrees about z;
-- its arm sits 2 along the car's x, so the world puts it 2 along y.
SetPosition(car, 10, 20, 0)
local x, y, z = GetPosition(car)
assert(x == 10 and y == 20 and z == 0, "GetPosition")
SetRotation(car, 0, 0, math.pi / 2)
local cx, cy, cz, minx, miny, minz, maxx, maxy, maxz = GetBBoxInfo(arm)
assert(near(cx, 10) and near(cy, 22) and near(cz, 0), "the arm turned with the car: " .. cx .. "," .. cy)
-- The arm's box is 6 long along its x; turned, that lies along y.
assert(near(maxy - miny, 6) and near(maxx - minx, 2), "the arm's box turned")
assert(count(GetBBoxInfo(car)) == 9, "nine numbers")

SetVisible(wheel1, false)
SetObjectVisible(wheel2, nil)
SetCollision(arm, false)
assert(IsRigid(car) == true and IsRigid(arm) == false, "IsRigid")
ActivateObject(lamp, 200.9)

-- Stale, forged and foreign objects are no objects.
assert(count(GetPosition(stale)) == 0, "a destroyed object is null")
assert(count(GetPosition(StringToPointer("4096"))) == 0, "a forged pointer is null")
assert(count(GetPosition(globalObject)) == 0, "a script is not a game object")
assert(IsRigid(stale) == false)
SetPosition(stale, 1, 2, 3)
assert(PointerToString(FindObject(stale, "wheel")) == "0")

CheckIntersection(0, 0, 0, 5)
SendCommandByObject(car, "hello", "a,b")
Update()
local heard = ""
while SetNextCommand(globalObject) do
  heard = heard .. GetCurrentCommand(globalObject) .. "(" .. table.concat({GetCurrentParams(globalObject)}, "|") .. ")"
end
assert(heard == "hello(a|b)", "the car's script heard: " .. heard)
done = true
while true do Update() end
