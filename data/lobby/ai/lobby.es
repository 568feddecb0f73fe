-- The lobby stage's script. It shows the lobby's panel: the player's name,
-- money and level, and a button for each room of the client's sp number;
-- a click on one brings the room's game up to date and enters the room.
-- "Quit Button" asks the client to close, which asks the user first.
-- Each hook prints one line, so that a run shows what the lobby heard.
local bUpdated = false

-- The panel's widgets: the UI folder's "lobby" document. The stand-in UI
-- has none to load; the lobby then only prints.
local uis = gClient and gClient:GetUISystem()
local frame = nil
if uis then
    frame = uis:FindFrame(nil, "Lobby Frame")
    if not frame and uis:LoadLayout("ui/lobby") then
        frame = uis:FindFrame(nil, "Lobby Frame")
    end
    if frame then
        frame:Show(0)
    end
end

-- The room buttons made, each with its row's region id.
local roomOf = {}
local bButtonsMade = false

-- The world-show row of the region in the client's sp number, or nil.
local function FindRoomRow(region)
    local tables = gClient:GetTableCenter()
    local list = tables and tables:GetWorldShowTable()
    if not list then
        return nil
    end
    local sp = gClient:GetSpnumber()
    local found = nil
    local row, handle = list:GetFirstEntry(0)
    while row do
        if row:GetSpNumber() == sp and row:GetRegionID() == region then
            found = row
            break
        end
        row = list:GetNextEntry(handle)
    end
    list:CloseGetEntry(handle)
    return found
end

-- One button per world-show row of the client's sp number, below one
-- another in "Room List", each a copy of the hidden model; their region
-- ids in row order.
local function MakeRoomButtons()
    local made = {}
    local roomList = frame and uis:FindFrame(frame, "Room List")
    local model = frame and uis:FindButton(frame, "Room Button Model")
    local tables = gClient:GetTableCenter()
    local list = tables and tables:GetWorldShowTable()
    if not roomList or not model or not list then
        return made
    end
    local sp = gClient:GetSpnumber()
    local row, handle = list:GetFirstEntry(0)
    while row do
        if row:GetSpNumber() == sp then
            local region = row:GetRegionID()
            -- Back from a room the buttons of the first visit are there.
            local name = "Room " .. region
            local button = uis:FindButton(roomList, name) or uis:AddButton(roomList, name)
            if button and uis:CopyUILayout(button, model) then
                local top = #made * 40
                local region_ = button:GetRegion()
                region_:SetLeft(0, 0)
                region_:SetRight(1, 0)
                region_:SetTop(0, top)
                region_:SetBottom(0, top + 32)
                button:SetAlpha(1)
                button:SetReceivesEvents(true)
                button:SetText(row:GetName())
                uis:ActionListener(button, "key")
                roomOf[button] = region
                made[#made + 1] = region
            end
        end
        row = list:GetNextEntry(handle)
    end
    list:CloseGetEntry(handle)
    return made
end

-- The quit button, when the panel has one.
local quitButton = frame and uis:FindButton(frame, "Quit Button")
if quitButton then
    uis:ActionListener(quitButton, "key")
end

-- The UI's listeners: a left release on a room button asks for its room,
-- on the quit button for the client's end.
ui = {}

function ui.KeyListener(widget, x, y, key, down)
    if key ~= 240 or down then
        return false
    end
    local button = tolua.cast(widget, "UIButton")
    if quitButton and button == quitButton then
        print("lobby quit asked")
        gClient:OnCloseRequest(true)
        return true
    end
    local region = roomOf[button]
    if not region then
        return false
    end
    local row = FindRoomRow(region)
    if row then
        gClient:UpdateToNewVersion(row)
    end
    return true
end

function Initialize()
    print("Initialize")
end

function Finalize()
    print("Finalize")
    -- The room has panels of its own.
    if frame then
        frame:Hide(0)
    end
end

-- Called every frame: its line comes once. Back from a room the user
-- stays in the lobby and may enter a room again.
function Update(ticks, elapsed)
    if not bUpdated then
        bUpdated = true
        print("Update")
        if gClient and gClient:GetPrevStageType() == STAGE_REGION then
            print("lobby previous stage " .. STAGE_REGION)
        end
    end
end

function OnMessage()
    print("OnMessage")
end

function OnMainPlayerUpdate()
    print("OnMainPlayerUpdate")
    local player = gClient:GetMainPlayer()
    if not player then
        return
    end
    local name = player:GetPlayerName("")
    local money = player:GetMoney()
    local levels = gClient:GetTableCenter() and gClient:GetTableCenter():GetAppLevelTable()
    local levelName = "-"
    if levels then
        local icon
        icon, levelName = levels:LevelName(1, player:GetExp(), 0, "")
    end
    local made = {}
    if frame then
        uis:FindLabel(frame, "Name Label"):SetText(name)
        uis:FindLabel(frame, "Money Label"):SetText("½ðÇ®£º" .. money)
        uis:FindLabel(frame, "Level Label"):SetText(levelName)
        if not bButtonsMade then
            bButtonsMade = true
            made = MakeRoomButtons()
        end
    end
    print("lobby player " .. name .. " " .. money .. " " .. levelName)
    for _, region in ipairs(made) do
        print("lobby room button " .. region)
    end
end

function OnRegionUpdate()
    print("OnRegionUpdate")
end

function OnDownloadUpdate(gameid, percent)
    print("OnDownloadUpdate " .. gameid .. " " .. percent)
end
