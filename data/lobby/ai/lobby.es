-- The lobby stage's script. Until the lobby's panels exist each hook prints
-- one line, so that a run shows what the lobby heard.
local bUpdated = false

function Initialize()
    print("Initialize")
end

function Finalize()
    print("Finalize")
end

-- Called every frame: its line comes once.
function Update(ticks, elapsed)
    if not bUpdated then
        bUpdated = true
        print("Update")
    end
end

function OnMessage()
    print("OnMessage")
end

function OnMainPlayerUpdate()
    print("OnMainPlayerUpdate")
end

function OnRegionUpdate()
    print("OnRegionUpdate")
end

function OnDownloadUpdate(gameid, percent)
    print("OnDownloadUpdate " .. gameid .. " " .. percent)
end
