-- The sample race without a player at the wheel: the player's car is driven
-- by an AI driver against the three AI cars for two laps of the demo circuit.
-- Prints the places, lap times and kills when every racer is home, or after
-- five minutes of race time.
SetRollingMode(true)
SetNumRounds(2)
SetLevelTransportCount(0)
if not InitLevel("demo", false) then
  print("race_demo: the level demo did not load")
  return
end
StartLevel()
SetLevelStarted(true)
SetUpdateTime(true)

local limit = 60 * 300
local frames = 0
local results = GetRaceResults()
local function home(rows)
  for i = 1, table.getn(rows) do
    if rows[i].place == 0 then return false end
  end
  return table.getn(rows) > 0
end
while frames < limit and not home(results) do
  Update()
  frames = frames + 1
  results = GetRaceResults()
end

local function clock(seconds)
  local m = math.floor(seconds / 60)
  return string.format("%d:%05.2f", m, seconds - 60 * m)
end
table.sort(results, function(a, b)
  if a.place == 0 then return false end
  if b.place == 0 then return true end
  return a.place < b.place
end)
print(string.format("race_demo: %d racers, %d laps, %s of race time", table.getn(results), GetRoundsNumber(),
                    clock(frames * GetDeltaTime())))
for i = 1, table.getn(results) do
  local r = results[i]
  local laps = {}
  for j = 1, table.getn(r.laps) do laps[j] = clock(r.laps[j]) end
  local place = r.place > 0 and tostring(r.place) or "-"
  local who = r.name .. (r.player and " (player)" or "")
  print(string.format("%s. %-14s laps %s  kills %d", place, who, table.concat(laps, " "), r.kills))
end
StopLevel()
DeleteLevel()
