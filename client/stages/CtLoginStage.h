// The login stage, the first stage of every run (code 1): it runs the login
// script, has the UI build the login panel and runs one login at a time
// through its login system. Progress goes to the UI's progress display,
// failures to the script's "OnLoginFailed" with a code, an attempt has 20
// seconds, and on success the client switches to the lobby stage, which
// takes the live connections over.
//
// Failure codes handed to "OnLoginFailed":
//   1..4  the login server refused (its results 2..5) and closed
//   6     the login server's connection ended without a refusal
//   7, 8  the login panel had no account, no password
//   9     no success within 20 seconds
#pragma once

#include "features/LoginStageHost.h"
#include "stages/CtStage.h"

#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

#include <memory>

namespace Nx
{
class LoginPanelHost;

namespace Login
{
class CtLoginSystem;
}

class CtLoginStage : public CtStage, public Login::LoginStageHost
{
public:
    enum
    {
        // Text ids of the progress display by the master-login stub's state.
        PROGRESS_CONNECTING = 3031,
        PROGRESS_CONNECTED = 2060,
        PROGRESS_RUNNING = 3034,
        // The disconnect reason that keeps code 6.
        REASON_DUPLICATE_CONNECTION = 8,
    };
    static constexpr float LOGIN_TIME_LIMIT = 20.0f;

    CtLoginStage();
    ~CtLoginStage() override;

    void OnTimer(int iTimerID, int iSteps, float fDt) override;
    TUtString GetAppName() override { return "LoginStage"; }
    // Loads Pathes.ai + "login.es" and builds the login panel. A script
    // missing or without "OnLoginFailed" is logged as an error and ends the
    // run with -1 (scripts are data).
    bool Initialize() override;
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    // The master-login stub's end reports the stored failure code, once per
    // attempt (only while one runs).
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnNetworkError(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnDisconnectReason(int iID, int iReason, TDsStub* pStub) override;
    // From the region stage only: its entities go and the region server hears
    // that the user leaves for the login. Nothing is taken over.
    void Enter(VSvCtClient* pPrevious) override;
    // The base's load; true when the script has "OnLoginFailed".
    bool LoadScript(const char* pcFileName) override;

    // From the login panel.
    void StartLogin(const TUtString& sAccount, const TUtString& sPassword);
    void CallOnLogining();
    void OnLoginFailed(int iCode) override;
    // From the login system (LoginStageHost).
    VSvMasterLoginFromClientConnection* GetLoginConnection() const override
    {
        return GetMasterLoginConnection();
    }
    TDsStub* GetLoginStub() const override { return GetMasterLoginStub(); }
    const TUtString* GetLoginConfigValue(const char* pcKey) override { return GetConfig().GetValue(pcKey); }
    // The client's; 0 without one.
    int GetGamebaseValue() const override;
    // The first success: the master login accepted the account. Only the
    // script's "OnLoginSuccess" runs; the attempt (and its timer) goes on.
    void CallOnLoginSuccess() override;
    // The second: the gamebase connection is up and the login complete. The
    // lobby stage comes next; the account is kept, saved in the login panel's
    // list and given its user database.
    void OnLoginSuccess(const TUtString& sAccount, const TUtString& sPassword) override;
    void SetFailureCode(int iCode) override { m_iFailureCode = iCode; }
    // The key the middleware sends with its identity.
    void SetIdentityKey(int iKey) override { SetAccountID(iKey); }
    // Kept by the client (nothing without one).
    void SetClientAccountID(int iAccountID) override;

    int GetFailureCode() const { return m_iFailureCode; }
    bool IsWaiting() const { return m_bWaiting; }
    Login::CtLoginSystem* GetLoginSystem() const { return m_pLoginSystem.get(); }
    // What this stage hands its login panel.
    LoginPanelHost* GetPanelHost() const;
    TUtTimer& GetLoginTimer() { return m_kLoginTimer; }

private:
    void _ClearHooks();
    void _CallHook(std::unique_ptr<CLuaFunction>& pHook, int iArgument, bool bWithArgument);

    // What the login panel reaches of this stage and the client; handed to
    // the UI with the panel, which goes before the stage does.
    class PanelHost;
    std::unique_ptr<PanelHost> m_pPanelHost;
    std::unique_ptr<Login::CtLoginSystem> m_pLoginSystem;
    int m_iFailureCode = FAIL_CLOSED;
    TUtTimer m_kLoginTimer;
    bool m_bWaiting = false;
    std::unique_ptr<CLuaFunction> m_pOnLoginFailed;
    std::unique_ptr<CLuaFunction> m_pOnLogining;
    std::unique_ptr<CLuaFunction> m_pOnLoginSuccess;
};

// Registers the login stage's maker for code 1.
void RegisterLoginStage();
} // namespace Nx
