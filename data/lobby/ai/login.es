-- The login stage's script. The login panel takes the account; each hook
-- prints one line, so that a run shows how its login went, and a failure is
-- told in a message box where the client can show one.
local failures = {
    [1] = "帐号不存在。",
    [2] = "密码错误。",
    [3] = "帐号已被锁定。",
    [4] = "客户端版本过旧，请先更新。",
    [6] = "与登录服务器的连接已断开。",
    [7] = "请输入帐号。",
    [8] = "请输入密码。",
    [9] = "登录超时，请稍后再试。",
}

-- The login panel's widgets, before the panel is made: the UI folder's
-- "login" document. The stand-in UI has none to load.
local ui = gClient and gClient:GetUISystem()
if ui then
    ui:LoadLayout("ui/login")
end

-- The window's title, and a UI sound as the login screen opens; neither is
-- there under the stand-in or without a window.
local window = gClient and gClient:GetWindow()
if window then
    window:SetTitle("Casual Games - Login")
end
local audio = gClient and gClient:GetAudio()
local opening = audio and audio:GetSound("sound/click")
if opening and opening:IsValid() then
    opening:Play(IAudio.Layer.UI, 1, false)
end

function Initialize()
    print("Initialize")
end

function Finalize()
    print("Finalize")
end

function Update(ticks, elapsed)
end

function OnMessage()
end

function OnLogining()
    print("OnLogining")
end

function OnLoginSuccess()
    print("OnLoginSuccess")
end

function OnLoginFailed(code)
    print("OnLoginFailed " .. code)
    -- The stand-in tells the failure itself.
    if ui and Nx_MsgBox and failures[code] then
        -- Modal, with OK, without a countdown.
        Nx_MsgBox(failures[code], "提示")
    end
end
