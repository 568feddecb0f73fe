-- The login stage's script. Until the login panel exists each hook prints
-- one line, so that a run shows how its login went.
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
end
