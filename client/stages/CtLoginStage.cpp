/*
 * Runs the login stage of each run. The client gets a fresh stage from the registered maker. The
 * UI's login panel reaches it only through a PanelHost, which passes calls on while this stage is
 * the client's current one. Initialize loads the login script, binds its hooks and builds the
 * panel. StartLogin arms one attempt with a 20-second timer; OnTimer feeds the progress display
 * and ends the attempt on timeout. The master-login stub's close reports the stored failure code,
 * and OnLoginSuccess hands over to the lobby. Enter works only when coming back from the region
 * stage, and then it only tells the region server that the user is leaving.
 */
#include "stages/CtLoginStage.h"

#include "base/ClientUI.h"
#include "base/LoginPanelHost.h"
#include "stages/CtClient.h"
#include "player/PlayerMsgs.h"
#include "base/Settings.h"
#include "features/CtLoginSystem.h"
#include "script/CtScript.h"

#include "Connections/VSvConnections.h"
#include "Distributed/TDsBase.h"
#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtReport.h"

#include <string>

namespace Nx
{
namespace
{
const char* const kLoginScript = "login.es";
const char* const kNetworkFailure = "服务器连接失败";
const char* const kLoginNoticeTitle = "提示";
} // namespace

void RegisterLoginStage()
{
    RegisterStageMaker(STAGE_LOGIN,
                       []() -> std::unique_ptr<CtStage> { return std::make_unique<CtLoginStage>(); });
}

class CtLoginStage::PanelHost : public LoginPanelHost
{
public:
    // Account, password and net line go straight to the client, so they also work when another
    // stage is current; the three login calls check InLoginStage first. This stops a panel that
    // outlives the switch from driving a stage that is no longer running.
    explicit PanelHost(CtLoginStage* pStage) : m_pStage(pStage) {}

    bool InLoginStage() override
    {
        CtClient* pClient = m_pStage->GetClient();
        return pClient && pClient->GetStage() == m_pStage;
    }
    void StartLogin(const TUtString& sAccount, const TUtString& sPassword) override
    {
        if (InLoginStage())
            m_pStage->StartLogin(sAccount, sPassword);
    }
    void CallOnLogining() override
    {
        if (InLoginStage())
            m_pStage->CallOnLogining();
    }
    void OnLoginFailed(int iCode) override
    {
        if (InLoginStage())
            m_pStage->OnLoginFailed(iCode);
    }
    TUtString GetAccount() override
    {
        CtClient* pClient = m_pStage->GetClient();
        return pClient ? pClient->Account() : TUtString();
    }
    TUtString GetPassword() override
    {
        CtClient* pClient = m_pStage->GetClient();
        return pClient ? pClient->Password() : TUtString();
    }
    void SetNetLine(int iLine) override
    {
        if (CtClient* pClient = m_pStage->GetClient())
            pClient->SetNetLine(iLine);
    }

private:
    CtLoginStage* m_pStage;
};

LoginPanelHost* CtLoginStage::GetPanelHost() const
{
    return m_pPanelHost.get();
}

// The login system reports back to this stage through SetLoginHost, and RegisterFeature puts it
// among the stage's features.
CtLoginStage::CtLoginStage()
    : CtStage(STAGE_LOGIN), m_pPanelHost(std::make_unique<PanelHost>(this)),
      m_pLoginSystem(new Login::CtLoginSystem())
{
    m_pLoginSystem->SetLoginHost(this);
    RegisterFeature(m_pLoginSystem.get());
}

CtLoginStage::~CtLoginStage()
{
    // The panel holds m_pPanelHost's address, so it is released here, while that member still
    // lives; the member itself is destroyed after this body.
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->ReleaseLoginPanel();
    m_pLoginSystem.reset();
    _ClearHooks();
}

void CtLoginStage::_ClearHooks()
{
    m_pOnLoginFailed.reset();
    m_pOnLogining.reset();
    m_pOnLoginSuccess.reset();
}

bool CtLoginStage::Initialize()
{
    CtStage::Initialize();
    // Hooks are cleared before the load, so a failed load leaves no hook from an earlier script.
    // LoadScript's check of OnLoginFailed depends on this.
    _ClearHooks();
    const std::string sPath = Pathes::Instance().ai + kLoginScript;
    if (!LoadScript(sPath.c_str()))
    {
        // The script comes with the install's data: a broken one ends the
        // run with a log line instead of an assertion.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginStage::Initialize Error !",
                  "ok && path.c_str(): the login script \"%s\" is missing or has no OnLoginFailed.",
                  sPath.c_str());
        if (CtClient* pClient = GetClient())
            pClient->EndRun(-1);
        return false;
    }
    // The login panel is built only after the script has loaded.
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->InitLoginPanel(m_pPanelHost.get());
    return true;
}

bool CtLoginStage::LoadScript(const char* pcFileName)
{
    // The three hooks are looked up only when the base load succeeds. Success is judged by
    // OnLoginFailed alone, because the other two hooks are optional for _CallHook.
    if (CtStage::LoadScript(pcFileName))
    {
        m_pOnLoginFailed = GetScript()->GetFunction("OnLoginFailed");
        m_pOnLogining = GetScript()->GetFunction("OnLogining");
        m_pOnLoginSuccess = GetScript()->GetFunction("OnLoginSuccess");
    }
    return m_pOnLoginFailed != nullptr;
}

void CtLoginStage::_CallHook(std::unique_ptr<CLuaFunction>& pHook, int iArgument, bool bWithArgument)
{
    // A missing hook does nothing. The argument is pushed only when bWithArgument is set, so
    // OnLogining and OnLoginSuccess are called with no arguments.
    if (!pHook)
        return;
    CLuaValueList kArgs;
    if (bWithArgument)
        kArgs.push_back(CLuaValue(iArgument));
    pHook->Call(kArgs);
}

void CtLoginStage::StartLogin(const TUtString& sAccount, const TUtString& sPassword)
{
    // Stubs of an earlier attempt end quietly: their close is not this one's.
    m_bWaiting = false;
    // Every attempt starts from FAIL_CLOSED. The login system can change the code later through
    // SetFailureCode, and OnDisconnectReason can reset it.
    m_iFailureCode = FAIL_CLOSED;
    m_pLoginSystem->SetAccount(sAccount, sPassword);
    m_kLoginTimer.SetInterval(LOGIN_TIME_LIMIT);
    // Waiting is switched back on only after the account and the timer are set, so OnTimer never
    // sees a half-prepared attempt.
    m_bWaiting = true;
    m_kLoginTimer.Reset(false);
}

void CtLoginStage::CallOnLogining()
{
    _CallHook(m_pOnLogining, 0, false);
}

void CtLoginStage::CallOnLoginSuccess()
{
    _CallHook(m_pOnLoginSuccess, 0, false);
}

void CtLoginStage::OnLoginFailed(int iCode)
{
    // Waiting is cleared first, so a later close of the master-login stub does not report this
    // attempt a second time. The order is: close the progress display, run the script hook, then
    // show the failure.
    m_bWaiting = false;
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->CloseProgress(0);
    _CallHook(m_pOnLoginFailed, iCode, true);
    if (CtClient* pClient = GetClient())
        if (ClientUI* pUI = pClient->GetUISystem())
            pUI->ShowLoginFailure(iCode);
}

void CtLoginStage::OnLoginSuccess(const TUtString& sAccount, const TUtString& sPassword)
{
    CtClient* pClient = GetClient();
    // Without a client nothing happens: the stage stays and the account is not kept.
    if (pClient == nullptr)
        return;
    pClient->SetNextStage(STAGE_LOBBY);
    pClient->SetAccount(sAccount, sPassword);
    if (ClientUI* pUI = pClient->GetUISystem())
        pUI->SaveLoginAccount(sAccount, sPassword);
    pClient->OpenUserDatabase();
}

int CtLoginStage::GetGamebaseValue() const
{
    CtClient* pClient = GetClient();
    return pClient ? pClient->GetGamebaseValue() : 0;
}

void CtLoginStage::SetClientAccountID(int iAccountID)
{
    if (CtClient* pClient = GetClient())
        pClient->SetAccountID(iAccountID);
}

void CtLoginStage::OnTimer(int iTimerID, int iSteps, float fDt)
{
    // Progress and timeout are checked only while an attempt runs; the base timer runs on every
    // tick.
    if (m_bWaiting)
    {
        TDsStub* pStub = GetMasterLoginStub();
        ClientUI* pUI = GetClient() ? GetClient()->GetUISystem() : nullptr;
        if (pStub && pUI)
        {
            // Each stub state maps to its progress text id; any other state leaves the display as
            // it is. OnLoginFailed clears m_bWaiting, so the timeout fires once per attempt.
            switch (pStub->StubState())
            {
            case TDsBase::TDS_SERVICE_CONNECTING:
                pUI->UpdateProgress(PROGRESS_CONNECTING);
                break;
            case TDsBase::TDS_SERVICE_CONNECTED:
                pUI->UpdateProgress(PROGRESS_CONNECTED);
                break;
            case TDsBase::TDS_SERVICE_RUNNING:
                pUI->UpdateProgress(PROGRESS_RUNNING);
                break;
            default:
                break;
            }
        }
        if (m_kLoginTimer.IsTimeUp())
        {
            // A connection attempt still on its way ends at its next step.
            if (pStub)
                pStub->SetHandshakeTimeout(0.0f);
            OnLoginFailed(FAIL_TIMEOUT);
        }
    }
    VSvCtClient::OnTimer(iTimerID, iSteps, fDt);
}

void CtLoginStage::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    VSvCtClient::OnConnected(pMsg, pStub);
    // When the virtual gamebase stub connects, the client's cookie number becomes the login code.
    if (pStub && pStub->GetStubType() == VSV_VIR_GAMEBASE_SERVER_STUB)
        if (CtClient* pClient = GetClient())
            pClient->SetCookieNumber(GetLoginCode());
}

void CtLoginStage::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // A failure is reported only for the master-login stub and only while an attempt is waiting.
    // The code is whatever is stored at that moment.
    if (pStub && pStub->GetStubType() == VSV_MASTER_LOGIN_SERVER_STUB && m_bWaiting)
        OnLoginFailed(m_iFailureCode);
    VSvCtClient::OnDisconnected(pMsg, pStub);
}

void CtLoginStage::OnNetworkError(TDsMsg* /*pMsg*/, TDsStub* /*pStub*/)
{
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    // Without a UI, a network error shows nothing. The attempt keeps waiting, so its timeout or
    // the stub's close still reports a code.
    if (pUI == nullptr)
        return;
    pUI->ShowMsgBox(MsgBoxRequest::Notice(kNetworkFailure, kLoginNoticeTitle));
    pUI->CloseProgress(0);
}

void CtLoginStage::OnDisconnectReason(int iID, int iReason, TDsStub* pStub)
{
    // Reason 8 puts the stored code back to FAIL_CLOSED, so the close that follows reports that
    // code and not one set earlier in the attempt.
    if (iReason == REASON_DUPLICATE_CONNECTION)
        m_iFailureCode = FAIL_CLOSED;
    VSvCtClient::OnDisconnectReason(iID, iReason, pStub);
}

void CtLoginStage::Enter(VSvCtClient* pPrevious)
{
    CtStage* pOld = dynamic_cast<CtStage*>(pPrevious);
    // Entering from any stage other than the region stage, or from this stage itself, changes
    // nothing.
    if (pOld == nullptr || pOld == this || pOld->GetStageCode() != STAGE_REGION)
        return;
    // The old stage's entities are cleared, and this stage becomes the listener of its own entity
    // system.
    if (VSvCtEntitySystem* pEntities = GetEntitySystem())
        pEntities->SetListener(this);
    if (VSvCtEntitySystem* pOldEntities = pOld->GetEntitySystem())
        pOldEntities->Clear();
    if (pOld->GetRegionStub())
    {
        // The first field is left to us: the user's own player id.
        SPRMSG_LEAVE_REGION kLeave;
        kLeave.m_iPlayerID = pOld->GetPlayerID();
        kLeave.m_iDestination = SPRMSG_LEAVE_REGION::TO_LOGIN;
        pOld->SendToRegion(&kLeave);
        // The region stage goes right after this: its link to the server
        // manager, which carries the region stub, sends now.
        TDsStub* pHost = pOld->GetServerManagerStub();
        if (pHost && pHost->ClsType() == TDsStub::TDS_STUB_CLS_TYPE_STD)
            static_cast<TDsStdStub*>(pHost)->FlushLink();
    }
}
} // namespace Nx
