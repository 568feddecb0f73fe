-- The card room's script: "high card" over three rounds against the desk's
-- second player. The desk deals three cards (201), answers each card played
-- (202) with the round's result (203) and ends the game (204) once both
-- score items are written. The user picks each card with the mouse; each
-- round's result goes to the desk chat, which the room shows. Every step
-- prints one line, so that a run shows how the game went.
--
-- The server's texts are data: they are read with string patterns only and
-- never run. A text that does not read is shown as it is.
local DESK = 1
local SEAT = 0
local CODE_DEAL = 201
local CODE_PLAY = 202
local CODE_ROUND = 203
local CODE_OVER = 204
local ROUNDS = 3
local SCENE = "scene/cards/table"
local CARD_MODEL = "scene/cards/card"
local DEAL_BANK = "scene/cards/deal"
local DEAL_SOUND = "sound/deal"
local RESULT_CALLBACK = "CardsResultClosed"
local RANKS = { "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K" }
local WINNERS = { [0] = "你赢了", [1] = "对方赢了", [2] = "平局" }
local TITLE = "比大小"
local DESK_CHANNEL = "同桌"
local LEFT_BUTTON = 240
-- Where the cards lie (x, z; y is 0) and how long a move takes (seconds).
-- The room's chat takes the window's bottom-left corner: the hand lies in
-- the bottom-right beside it, the played cards across the middle above it
-- and the second player's cards above those. The played row stays wide so
-- that its outer cards show beside the result box.
local HAND_PLACES = { 0.75, 2.05, 3.35 }
local HAND_Z = -1.7
local PLACES = { -2.2, 0, 2.2 }
local PLAYED_Z = -0.1
local THEIRS_Z = 1.5
local MOVE_SECONDS = 0.4
-- The card colours: the user's red, the second player's blue.
local MINE = { 0.9, 0.1, 0.1 }
local THEIRS = { 0.1, 0.2, 0.9 }
-- Desk chat colours (packed, red in the lowest byte).
local CHAT_COLOUR = 0x00FFFF
local ODD_COLOUR = 0x0000FF

local match = nil
local scene = nil
local ui = gClient and gClient:GetUISystem()
local hand = {}
local cards = {}
local played = 0
-- The hand's cards already played, by place.
local gone = {}
local state = "waiting"
local over = nil
local shown = false
local desk = false
local resultBox = nil
local resultFrames = 0

-- The values of a "[a,b,...]" list after the key, when each is a number.
local function ReadList(text, key)
    local list = string.match(text, key .. ":%[([%d,]*)%]")
    if not list then
        return nil
    end
    local values = {}
    for n in string.gmatch(list, "%d+") do
        values[#values + 1] = tonumber(n)
    end
    return values
end

local function ReadNumber(text, key)
    local n = string.match(text, key .. ":(%-?%d+)")
    return n and tonumber(n)
end

local function IsCard(n)
    return n ~= nil and n >= 1 and n <= 13 and math.floor(n) == n
end

local function DeskLine(text, colour)
    local chat = ui and ui:GetUIChat()
    if chat then
        chat:AddDeskParagraph(text, ui:GetDefaultFont(), colour)
    end
end

-- A card as a game object: the sample cube in the card's colour, its rank
-- as a text child in front of it, moved from the top to its place.
local function MakeCard(id, value, colour, x, z)
    if not scene then
        return nil
    end
    local card = scene:AddObject(id, OBJECT_GAME)
    if not card then
        print("cards no card " .. id)
        return nil
    end
    card:SetRes(CARD_MODEL)
    card:SetScale(0.6)
    card:SetColor(colour[1], colour[2], colour[3], 1)
    local rank = card:GetText("rank", true)
    if rank then
        rank:SetFont("DejaVuSans 32")
        rank:SetText(RANKS[value])
        rank:SetColor(1, 1, 1, 1)
        rank:SetRelativePosition(Vector3f(0, -1.05, 0.15))
        rank:SetRelativeRotation(Quaternion(0.707107, 0, 0, 0.707107))
        rank:SetRelativeScale(0.5)
    end
    card:SetPosition(0, 0, 5)
    card:MoveTo(x, 0, z, MOVE_SECONDS)
    return card
end

local function PlaySound(name)
    local audio = gClient:GetAudio()
    local sound = audio and audio:GetSound(name)
    if sound and sound:IsValid() then
        sound:Play(IAudio.Layer.UI, 1, false)
    end
end

local function Deal(values)
    hand = values
    -- The rounds' lines go to the desk chat: show it (the room's UI is
    -- made once the script has started, so not before).
    local chat = ui and ui:GetUIChat()
    if chat then
        chat:SetChatChannel(DESK_CHANNEL)
    end
    print("cards dealt " .. table.concat(values, " "))
    local effects = gClient:GetSfxSystem()
    for i, value in ipairs(values) do
        cards[i] = MakeCard(i, value, MINE, HAND_PLACES[i], HAND_Z)
        if cards[i] and effects then
            effects:PlaySfx("deal", cards[i], 400)
        end
    end
    PlaySound(DEAL_SOUND)
    state = "dealing"
end

local function Moving()
    for _, card in pairs(cards) do
        if card:IsAnimated() then
            return true
        end
    end
    return false
end

-- The cards' screen points, on their faces beside the rank.
local function ReportCards()
    local graphics = gClient:GetGraphics()
    for i, value in ipairs(hand) do
        local p = graphics:ConvertTo2D(Vector3f(HAND_PLACES[i] - 0.35, -0.61, HAND_Z + 0.35))
        local x, y = p:Get(0, 0)
        print("cards card " .. i .. " " .. value .. " " .. x .. " " .. y)
    end
end

-- The user's turn: a click on one of the cards left plays it.
local function AskForCard()
    state = "choosing"
    print("cards choose")
    DeskLine("请点击一张牌出牌。", CHAT_COLOUR)
end

-- The card at that place goes to the middle and to the desk.
local function Play(place)
    if state ~= "choosing" or gone[place] or not hand[place] then
        return false
    end
    gone[place] = true
    played = played + 1
    local value = hand[place]
    match:SendGameMessage(DESK, CODE_PLAY, "{card:" .. value .. "}", 0)
    print("cards play " .. value)
    if cards[place] then
        cards[place]:MoveTo(PLACES[place], 0, PLAYED_Z, MOVE_SECONDS)
    end
    state = "playing"
    return true
end

-- The place of the user's card under a window point, or nil.
local function CardAt(x, y)
    local picked = scene and scene:PickObject(x, y)
    if not picked then
        return nil
    end
    local id = picked:GetID()
    if id >= 1 and id <= ROUNDS then
        return id
    end
    return nil
end

local function Round(text)
    local round = ReadNumber(text, "round")
    local pair = ReadList(text, "cards")
    local winner = ReadNumber(text, "winner")
    if not round or not pair or #pair ~= 2 or not IsCard(pair[1]) or not IsCard(pair[2]) or not WINNERS[winner] then
        -- Shown as the server sent it: text, never code.
        print("cards round unread")
        DeskLine("Round: " .. text, ODD_COLOUR)
        return
    end
    print("cards round " .. round .. " " .. pair[1] .. " " .. pair[2] .. " " .. winner)
    DeskLine("第" .. round .. "局：" .. RANKS[pair[1]] .. " 对 " .. RANKS[pair[2]] .. "，" .. WINNERS[winner],
        CHAT_COLOUR)
    -- The second player's card across from the user's.
    local place = round
    for i, value in ipairs(hand) do
        if gone[i] and value == pair[1] then
            place = i
        end
    end
    if round >= 1 and round <= ROUNDS then
        MakeCard(10 + round, pair[2], THEIRS, PLACES[place], THEIRS_Z)
    end
    if played < ROUNDS and played < #hand then
        AskForCard()
    else
        state = "ending"
    end
end

-- The result box once the game is over and the own score item has its end
-- status; its OK button is found by name and its centre printed.
local function ShowResult()
    if shown or not over then
        return
    end
    local item = match:GetMyScoreItem()
    if not item or item:GetUserAppStatus() ~= 4 then
        return
    end
    shown = true
    print("cards score " .. item:GetScore() .. " " .. item:GetTurnCount() .. " " .. item:GetUserAppStatus())
    local text = "赢 " .. over[1] .. " 局，输 " .. over[2] .. " 局。得分 " .. item:GetScore() .. "。"
    DeskLine(text, CHAT_COLOUR)
    local box = Nx_MsgBox(text, TITLE, true, -1, { btStyle_OK }, RESULT_CALLBACK)
    if not box then
        print("cards result box none")
        return
    end
    resultBox = box
    resultFrames = 0
end

-- The result box's OK button, found by name once the box has been laid
-- out by a drawn frame, and its centre.
local function ReportResultBox()
    local window = ui and ui:FindWindow(nil, "Common_Widget_MsgBox_Window_" .. resultBox)
    local ok = window and ui:FindButton(window, "Button_Ok")
    if ok then
        local r = ok:GetRegion()
        print("cards result box " .. resultBox .. " " .. math.floor((r:GetLeft() + r:GetRight()) / 2) .. " " ..
            math.floor((r:GetTop() + r:GetBottom()) / 2))
    else
        print("cards result box " .. resultBox)
    end
    resultBox = nil
end

function CardsResultClosed(box, button)
    print("cards callback " .. box .. " " .. button)
    if match then
        match:RequestExitDesk(false)
    end
    gClient:SetNextStage(STAGE_LOBBY)
end

function Initialize()
    print("cards Initialize")
    scene = gClient:LoadScene(SCENE)
    if scene then
        scene:Activate()
        print("cards scene " .. scene:GetSceneFile())
    else
        print("cards no scene " .. SCENE)
    end
    local effects = gClient:GetSfxSystem()
    if effects and not effects:LoadBank(DEAL_BANK) then
        print("cards no effects " .. DEAL_BANK)
    end
    match = _MainMatch and tolua.cast(_MainMatch, "CtMatchInstance")
    if match then
        print("cards match " .. match:GetID())
    else
        print("cards no match")
    end
end

function Finalize()
    print("cards Finalize")
end

-- Takes the desk once the own player is in the room.
local function TakeDesk()
    if desk or not match or not gClient:GetMainPlayer() then
        return
    end
    desk = true
    match:RequestEnterDesk(DESK, SEAT, false)
    match:RequestStartGame(DESK)
    print("cards desk " .. DESK .. " " .. SEAT)
end

function Update(ticks, elapsed)
    TakeDesk()
    if resultBox then
        resultFrames = resultFrames + 1
        if resultFrames > 2 then
            ReportResultBox()
        end
    end
    if state == "dealing" and not Moving() then
        ReportCards()
        AskForCard()
    end
end

-- The scene's input (what the UI declined): a left release on one of the
-- user's cards plays it while it is the user's turn.
control = control or {}
function control.KeyListener(x, y, key, down)
    if key ~= LEFT_BUTTON or down or state ~= "choosing" then
        return false
    end
    local place = CardAt(x, y)
    if not place then
        print("cards no card at " .. x .. " " .. y)
        return false
    end
    return Play(place)
end

function control.MouseMoveListener(x, y, dx, dy)
    return false
end

function control.ScrollListener(x, y, steps)
    return false
end

function OnMessage(code, text)
    print("cards OnMessage " .. code)
end

function OnMatchMessage(matchid, deskid, code, text, kind)
    if code == CODE_DEAL then
        local values = ReadList(text, "cards")
        if not values or #values ~= ROUNDS or not IsCard(values[1]) or not IsCard(values[2]) or not IsCard(values[3]) then
            print("cards deal unread")
            DeskLine("Deal: " .. text, ODD_COLOUR)
            return
        end
        Deal(values)
    elseif code == CODE_ROUND then
        Round(text)
    elseif code == CODE_OVER then
        local won, lost = ReadNumber(text, "won"), ReadNumber(text, "lost")
        if not won or not lost then
            print("cards over unread")
            DeskLine("Game over: " .. text, ODD_COLOUR)
            return
        end
        over = { won, lost }
        print("cards over " .. won .. " " .. lost)
        ShowResult()
    else
        print("cards OnMatchMessage " .. code)
    end
end

function OnPlayerEnter(player)
    TakeDesk()
end

function OnPlayerLeave(id)
end

function OnPlayerChange(id, element)
end

function OnPlayerScoreChanged(id, item)
    local score = tolua.cast(item, "AppScoreItem")
    print("cards OnPlayerScoreChanged " .. id .. " " .. score:GetScore() .. " " .. score:GetUserAppStatus())
    ShowResult()
end

function OnPlayerTalkInDesk(id, text)
    print("cards OnPlayerTalkInDesk " .. id)
end

-- The way out at any time (the tool bar's exit, Escape, the window's close
-- request): the desk is left with the game, then the room.
function OnExit(quit)
    print("cards OnExit")
    if match and desk then
        match:RequestExitDesk(false)
    end
    gClient:SetNextStage(STAGE_LOBBY)
end

-- The deal effect's sparks: small gold flecks along the card's lower edge,
-- clear of its face.
sfx = sfx or {}
function sfx.InitParticle(effect, particle)
    local e = tolua.cast(effect, "CtSfx")
    local p = tolua.cast(particle, "CtSfx::Particle")
    local at = e:GetAbsolutePosition()
    p.mPos = Vector3f(at.x + (math.random() - 0.5) * 1.2, at.y - 0.7, at.z - 0.6 - math.random() * 0.3)
    p.mColor = Color4ub(255, 210, 60, 255)
    p.mRadius = 0.12
end
