-- The game-master commands the chat panel takes: a line "#<Name> <arguments>"
-- from a player whose GM right reaches Lv goes to the gamebase as the
-- entry's position and the arguments; the server decides what it does and
-- whether the player may. "lie" is the client's own: a robot of the room
-- speaks ("#lie <robot> <text>").
CmdsParsedByClient = {
    { Name = "sy", Lv = 1 },  -- a system broadcast of the arguments
    { Name = "lie", Lv = 1 },
}
