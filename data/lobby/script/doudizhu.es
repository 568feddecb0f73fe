-- The sample room script of room 1001, named by the world table. It shows
-- the room's scene, the match row's background, and each hook prints one
-- line, so that a run shows what the room heard. Leaving (the tool bar's
-- exit, Escape, a close request) goes back to the lobby.
local bUpdated = false
local DEFAULT_SCENE = "scene/lobby"

-- The match row's background scene without its extension, or the sample's.
local function SceneName()
    local match = _MainMatch and tolua.cast(_MainMatch, "CtMatchInstance")
    local entry = match and match:GetEntry()
    local name = entry and entry:BgSceneFile() or ""
    name = string.gsub(name, "%.cs$", "")
    if name == "" then
        return DEFAULT_SCENE
    end
    return name
end

function Initialize()
    print("room Initialize")
    local name = SceneName()
    local scene = gClient:LoadScene(name)
    if scene then
        scene:Activate()
        print("room scene " .. scene:GetSceneFile())
    else
        print("room no scene " .. name)
    end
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

-- The way out: the tool bar's exit, Escape or the window's close request.
function OnExit(quit)
    print("room OnExit")
    gClient:SetNextStage(STAGE_LOBBY)
end
