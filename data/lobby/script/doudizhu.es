-- The sample room script of room 1001, named by the world table. It shows
-- the room's scene, the match row's background, and each hook prints one
-- line, so that a run shows what the room heard. Leaving (the tool bar's
-- exit, Escape, a close request) goes back to the lobby.
--
-- Every player of the room stands above the desk as a figure with the
-- player's name, the user's own in gold. A right-click on another player's
-- figure opens the player menu (the UI folder's "player_menu"), whose entry
-- asks that player to be a friend.
local bUpdated = false
local DEFAULT_SCENE = "scene/lobby"
local FIGURE_MODEL = "scene/cards/card"
local FIGURE_SCALE = 0.3
-- Figures stand in a row above the desk, this far apart (x), at this depth
-- (y) and height (z).
local FIGURE_STEP = 2.2
local FIGURE_Y = 2
local FIGURE_Z = 1.6
local OWN_COLOUR = { 0.95, 0.75, 0.2 }
local OTHER_COLOUR = { 0.2, 0.65, 0.3 }
local NAME_FONT = "Global 32"
local MENU_LAYOUT = "ui/player_menu"
local MENU_FRAME = "PlayerMenu Frame"
local MENU_ADD_FRIEND = "AddFriend Button"
local LEFT_BUTTON = 240
local RIGHT_BUTTON = 241

local scene = nil
local uis = gClient and gClient:GetUISystem()
-- The figures: player id to name, and the ids in the row's order.
local figures = {}
local row = {}
-- The row changed: its figures' screen points are printed at the next frame.
local rowMoved = false
local menu = nil
local menuAddFriend = nil
-- The player the open menu is for.
local menuPlayer = nil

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

local function OwnID()
    local me = gClient:GetMainPlayer()
    return me and me:GetPlayerID() or 0
end

-- ---------------------------------------------------------------- figures

local function MakeFigure(id, name)
    local figure = scene:AddObject(id, OBJECT_GAME)
    if not figure then
        print("room no figure " .. id)
        return
    end
    figure:SetRes(FIGURE_MODEL)
    figure:SetScale(FIGURE_SCALE)
    local colour = id == OwnID() and OWN_COLOUR or OTHER_COLOUR
    figure:SetColor(colour[1], colour[2], colour[3], 1)
    local label = figure:GetText("name", true)
    if label then
        label:SetFont(NAME_FONT)
        label:SetText(name)
        label:SetColor(1, 1, 1, 1)
        label:SetRelativePosition(Vector3f(0, -1.05, 1.6))
        label:SetRelativeRotation(Quaternion(0.707107, 0, 0, 0.707107))
        label:SetRelativeScale(0.6)
    end
end

local function PlaceRow()
    for i, id in ipairs(row) do
        local figure = scene:FindObject(id)
        if figure then
            figure:SetPosition((i - (#row + 1) / 2) * FIGURE_STEP, FIGURE_Y, FIGURE_Z)
        end
    end
    rowMoved = true
end

local function HideMenu()
    if menu and menuPlayer then
        menu:Hide(0)
    end
    menuPlayer = nil
end

-- The figures follow the room's players: one for each newcomer, none for
-- a player who left.
local function SyncFigures()
    if not scene then
        return
    end
    local present = {}
    local changed = false
    local player = gClient:GetFirstPlayer()
    while player do
        local id = player:GetPlayerID()
        present[id] = true
        if not figures[id] then
            figures[id] = player:GetPlayerName("")
            MakeFigure(id, figures[id])
            row[#row + 1] = id
            changed = true
        end
        player = gClient:GetNextPlayer()
    end
    for i = #row, 1, -1 do
        local id = row[i]
        if not present[id] then
            scene:RemoveObject(id)
            figures[id] = nil
            table.remove(row, i)
            if menuPlayer == id then
                HideMenu()
            end
            changed = true
        end
    end
    if changed then
        PlaceRow()
    end
end

-- Each figure's screen point, on its face: what a click there picks.
local function ReportRow()
    local graphics = gClient:GetGraphics()
    if not graphics then
        return
    end
    for i, id in ipairs(row) do
        local figure = scene:FindObject(id)
        if figure then
            local x, y, z = figure:GetPosition(0, 0, 0)
            local p = graphics:ConvertTo2D(Vector3f(x, y - 0.8, z))
            local sx, sy = p:Get(0, 0)
            print("room figure " .. id .. " " .. sx .. " " .. sy)
        end
    end
end

-- The player of another player's figure under a window point, or nil.
local function OtherPlayerAt(x, y)
    local picked = scene and scene:PickObject(x, y)
    local id = picked and picked:GetID()
    if id and figures[id] and id ~= OwnID() then
        return id
    end
    return nil
end

-- ---------------------------------------------------------------- menu

local function LoadMenu()
    if menu or not uis then
        return menu
    end
    -- Back in the room the menu of the first visit is there.
    menu = uis:FindFrame(nil, MENU_FRAME)
    if not menu and uis:LoadLayout(MENU_LAYOUT) then
        menu = uis:FindFrame(nil, MENU_FRAME)
    end
    menuAddFriend = menu and uis:FindButton(menu, MENU_ADD_FRIEND)
    if not menuAddFriend then
        print("room no player menu")
        menu = nil
        return nil
    end
    uis:ActionListener(menuAddFriend, "key")
    return menu
end

-- The menu beside the pointer, inside the window.
local function ShowMenu(id, x, y)
    if not LoadMenu() then
        return
    end
    -- The layout's own size: a frame not drawn yet has no laid-out one.
    local region = menu:GetRegion()
    local w = region:GetRelativeRight().mAbsolute - region:GetRelativeLeft().mAbsolute
    local h = region:GetRelativeBottom().mAbsolute - region:GetRelativeTop().mAbsolute
    local sx, sy = gClient:GetWindow():GetSize(true):Get(0, 0)
    local left = x + 5
    if left + w > sx then
        left = x - 5 - w
    end
    local top = y
    if top + h > sy then
        top = y - h
    end
    region:SetLeft(0, left)
    region:SetTop(0, top)
    region:SetRight(0, left + w)
    region:SetBottom(0, top + h)
    menu:SetDirty()
    menu:Show(0)
    menu:BringToFront()
    menuPlayer = id
    print("room menu " .. id)
end

-- ---------------------------------------------------------------- hooks

function Initialize()
    print("room Initialize")
    local name = SceneName()
    scene = gClient:LoadScene(name)
    if scene then
        scene:Activate()
        print("room scene " .. scene:GetSceneFile())
    else
        print("room no scene " .. name)
    end
end

function Finalize()
    HideMenu()
    print("room Finalize")
end

-- Called every frame: its line comes once.
function Update(ticks, elapsed)
    if not bUpdated then
        bUpdated = true
        print("room Update")
    end
    if rowMoved then
        rowMoved = false
        ReportRow()
    end
    SyncFigures()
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
    HideMenu()
    gClient:SetNextStage(STAGE_LOBBY)
end

-- The scene's input (what the UI declined): a right release on another
-- player's figure opens the menu for that player; any other press closes it.
control = control or {}
function control.KeyListener(x, y, key, down)
    if key == RIGHT_BUTTON and not down then
        local id = OtherPlayerAt(x, y)
        if id then
            ShowMenu(id, x, y)
            return true
        end
        HideMenu()
        return false
    end
    if down and (key == LEFT_BUTTON or key == RIGHT_BUTTON) then
        HideMenu()
    end
    return false
end

function control.MouseMoveListener(x, y, dx, dy)
    return false
end

function control.ScrollListener(x, y, steps)
    return false
end

-- The menu's entry: a left release asks the player to be a friend (the
-- client tells the answer in the room's fading line). Its press is taken
-- too, or it would reach the scene and close the menu.
ui = ui or {}
function ui.KeyListener(widget, x, y, key, down)
    if key ~= LEFT_BUTTON or not menuAddFriend or tolua.cast(widget, "UIButton") ~= menuAddFriend then
        return false
    end
    if down then
        return true
    end
    local id = menuPlayer
    HideMenu()
    if id then
        print("room add friend " .. id)
        gClient:AddFriend(id)
    end
    return true
end
