-- The player's car script: the race over ends the race for the player.
while true do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "game_over" then
      print("jeep: game over")
    end
  end
  Update()
end
