-- The sample room script of room 1001, named by the world table. Until the
-- room's panels and the script bindings exist each hook prints one line, so
-- that a run shows what the room heard.
local bUpdated = false

function Initialize()
    print("room Initialize")
end

function Finalize()
    print("room Finalize")
end

-- Called every frame: its line comes once.
function Update(ticks, elapsed)
    if not bUpdated then
        bUpdated = true
        print("room Update")
    end
end

function OnMessage(code, text)
    print("room OnMessage " .. code .. " " .. text)
end

function OnMatchMessage(a, b, c, text, d)
    print("room OnMatchMessage " .. a .. " " .. b .. " " .. c .. " " .. text .. " " .. d)
end

function OnPlayerEnter(player)
    print("room OnPlayerEnter")
end

function OnPlayerLeave(id)
    print("room OnPlayerLeave " .. id)
end

function OnPlayerChange(id, element)
    print("room OnPlayerChange " .. id .. " " .. element)
end

function OnPlayerScoreChanged(id, score)
    print("room OnPlayerScoreChanged " .. id)
end

function OnPlayerTalkInDesk(id, text)
    print("room OnPlayerTalkInDesk " .. id .. " " .. text)
end

-- The window's close request: the room stays until the user leaves it.
function OnExit(quit)
    print("room OnExit")
end
