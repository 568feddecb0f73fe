/*
 * Runs the master login server. It listens for clients on the scenario's port and answers each
 * login according to the scenario's login mode. In LOGIN_AT_ONCE the connection itself takes a
 * free account; otherwise SLMSG_LOGIN is recorded and, unless the mode is silent or close, checked
 * against the scenario's accounts. An accepted login activates the stub under the account id and
 * receives its result, its identity and the gamebase list. A later listed gamebase selection sends
 * the server manager's address with a login code. m_kLogins keeps every login with its result and
 * selection, m_kLoginOf ties a stub to its record, and m_kEnded marks old stubs whose close must
 * not release the account.
 */
#include "ServerParts.h"

#include "features/LoginMsg.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"

namespace platformserver
{
using namespace parts;
using namespace Nx::Login;

namespace
{
const char* const kTitle = "MasterLogin";
} // namespace

// ---------------------------------------------------------------------------
// Master login

MasterLoginApp::MasterLoginApp(const Scenario& kScenario, Directory& kDirectory)
    : ServerApp("MasterLogin", kScenario, kDirectory)
{
    // The client's side of the exchange: its login and its selection.
    GetMsgFactory()->RegisterFactoryEntry(new TUtSerialFactEntryT<SLMSG_LOGIN>);
    GetMsgFactory()->RegisterFactoryEntry(new TUtSerialFactEntryT<SLMSG_CLIENT_SELECT_GAMEBASE>);
}

MasterLoginApp::~MasterLoginApp()
{
    // The client stub managers are released when the app is destroyed.
    m_kClients.ReleaseStubManagers();
}

void MasterLoginApp::RegisterMsgFunctions()
{
    // The base handlers are registered first, then the login and selection handlers on top of
    // them.
    ServerApp::RegisterMsgFunctions();
    TDS_MSG_FUN(ID_OF_SLMSG_LOGIN, OnRecvLogin);
    TDS_MSG_FUN(ID_OF_SLMSG_CLIENT_SELECT_GAMEBASE, OnRecvSelectGamebase);
}

bool MasterLoginApp::Listen(std::string& sError)
{
    TUtConfiguration kConfig(true);
    kConfig.SetValue("CLIENTACCEPTADDRESS", kHost);
    kConfig.SetValue("CLIENTACCEPTPORT", std::to_string(m_kScenario.iMasterLoginPort).c_str());
    // A zero port after Go counts as failure, because the acceptor has no bound port to report.
    if (m_kClients.Init(TDS_CON_ACCEPT, this) && m_kClients.RetrieveConnecionInfo(kConfig) &&
        m_kClients.Go(false, false, true, false) && GetPort() != 0)
        return true;
    sError = "master login: cannot listen on " + std::string(kHost) + ":" +
             std::to_string(m_kScenario.iMasterLoginPort);
    return false;
}

int MasterLoginApp::GetPort() const
{
    return ListenPort(m_kClients.GetAcceptorManager(false));
}

std::vector<TDsStub*> MasterLoginApp::GetClientStubs()
{
    std::vector<TDsStub*> kStubs;
    // Without an acceptor the list is empty.
    if (TDsAcceptorStdStubManager* pAcceptor = m_kClients.GetAcceptorManager(false))
        for (TDsStub* pStub : pAcceptor->GetStubsByLocalID())
            kStubs.push_back(pStub);
    return kStubs;
}

void MasterLoginApp::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // With the exchange the client speaks first.
    if (pStub->GetStubType() == VSV_CLIENT_STUB && m_kScenario.iLoginMode == LOGIN_AT_ONCE)
        OnClientLogin(pStub);
    TDsApp::OnConnected(pMsg, pStub);
}

void MasterLoginApp::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // A stub marked by _EndOldSession only loses its mark. Any other activated client stub, whose
    // StubID is nonzero, gives its account back to the directory.
    if (m_kEnded.erase(pStub) == 0 && pStub->GetStubType() == VSV_CLIENT_STUB && pStub->StubID() != 0)
        m_kDirectory.ReleaseAccount(pStub->StubID());
    // Only the stub's link is dropped; its LoginRecord stays in m_kLogins.
    m_kLoginOf.erase(pStub);
    TDsApp::OnDisconnected(pMsg, pStub);
}

void MasterLoginApp::OnClientLogin(TDsStub* pStub)
{
    const int iAccountID = m_kDirectory.TakeAccount();
    // TakeAccount gives 0 when every account is in use.
    if (iAccountID == 0)
    {
        Refuse(pStub, REASON_NO_ACCOUNT, "every account is logged in");
        return;
    }
    if (!ActivateStub(iAccountID, pStub, true))
    {
        // A failed activation gives the account back so a later connection can take it.
        m_kDirectory.ReleaseAccount(iAccountID);
        return;
    }
    VSvMsgIdentityInfo kIdentity;
    kIdentity.m_iID = iAccountID;
    SendToStub(&kIdentity, pStub);
    _SendServerManager(pStub, iAccountID);
}

void MasterLoginApp::_SendServerManager(TDsStub* pStub, int iAccountID)
{
    VSvMsgServerAddr kAddress;
    kAddress.SetAddress(VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION,
                        TDsAddress(kHost, m_iServerManagerPort, TDsAddress::UNASSIGNED_PORT));
    // The directory issues the login code per account; the client presents it to the server
    // manager at this address.
    kAddress.SetClientInfo(0, m_kDirectory.IssueLoginCode(iAccountID));
    SendToStub(&kAddress, pStub);
}

void MasterLoginApp::_EndOldSession(int iAccountID)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle,
              "account %d logs in again: the old login ends.", iAccountID);
    // The new stub's activation closes the old one here; its close must not
    // release the account the new login holds by then.
    if (TDsStub* pOld = FindStub(VSV_CLIENT_STUB, iAccountID))
        m_kEnded.insert(pOld);
    m_kDirectory.EndSession(iAccountID);
}

int MasterLoginApp::_Check(const LoginRecord& kLogin, const Account*& pAccount) const
{
    pAccount = nullptr;
    // There is no break, so with two accounts of one name the later one is used.
    for (const Account& kAccount : m_kScenario.kAccounts)
        if (kAccount.sName == kLogin.sAccount)
            pAccount = &kAccount;
    if (pAccount == nullptr)
        return LOGIN_RESULT_UNKNOWN_ACCOUNT;
    if (pAccount->sPassword != kLogin.sPassword)
        return LOGIN_RESULT_WRONG_PASSWORD;
    // A minimum of 0 turns the version check off. For example, a minimum of 100 refuses a client
    // at version 99 with LOGIN_RESULT_VERSION.
    if (m_kScenario.iMinimumVersion != 0 && kLogin.uVersion < uint32_t(m_kScenario.iMinimumVersion))
        return LOGIN_RESULT_VERSION;
    // The client tells only its own result codes; any state that bars the
    // account is told as the locked account it is in effect.
    return pAccount->iState == LOGIN_RESULT_ACCEPTED ? LOGIN_RESULT_ACCEPTED : LOGIN_RESULT_LOCKED;
}

void MasterLoginApp::OnRecvLogin(TDsMsg* pMsg, TDsStub* pStub)
{
    const SLMSG_LOGIN* pLogin = dynamic_cast<SLMSG_LOGIN*>(pMsg);
    // In LOGIN_AT_ONCE mode the connection already holds an account, so a login message is
    // ignored.
    if (pLogin == nullptr || pStub == nullptr || m_kScenario.iLoginMode == LOGIN_AT_ONCE)
        return;
    // One login per connection.
    if (m_kLoginOf.count(pStub))
    {
        Refuse(pStub, REASON_INVALID, "a second login on one connection");
        return;
    }
    LoginRecord kRecord;
    kRecord.sAccount = pLogin->m_sAccount;
    kRecord.sPassword = pLogin->m_sPassword;
    kRecord.uVersion = pLogin->m_uVersion;
    kRecord.sMachineID = pLogin->m_sMachineID;
    // The record is stored before the mode is checked, so silent and closing logins are recorded
    // too.
    m_kLoginOf[pStub] = m_kLogins.size();
    m_kLogins.push_back(kRecord);
    LoginRecord& rRecord = m_kLogins.back();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "login of %s, version %u.",
              kRecord.sAccount.c_str(), kRecord.uVersion);

    // A silent login gets no answer at all.
    if (m_kScenario.iLoginMode == LOGIN_SILENT)
        return;
    if (m_kScenario.iLoginMode == LOGIN_CLOSE)
    {
        pStub->Disconnect(0, 0.0f, true);
        return;
    }
    const Account* pAccount = nullptr;
    int iResult = _Check(kRecord, pAccount);
    // An account logged in elsewhere goes to the new login: the old
    // session's stubs are told "Duplicate Connection" and closed.
    if (iResult == LOGIN_RESULT_ACCEPTED && !m_kDirectory.UseAccount(pAccount->iID))
    {
        _EndOldSession(pAccount->iID);
        m_kDirectory.UseAccount(pAccount->iID);
    }
    // Only after the account is held is the stub activated under it; a failure releases the
    // account and sends nothing.
    if (iResult == LOGIN_RESULT_ACCEPTED && !ActivateStub(pAccount->iID, pStub, true))
    {
        m_kDirectory.ReleaseAccount(pAccount->iID);
        return;
    }
    SLMSG_LOGIN_RESULT kResult;
    kResult.m_cResult = int8_t(iResult);
    rRecord.iResult = iResult;
    if (iResult != LOGIN_RESULT_ACCEPTED)
    {
        // The result code goes out before the refusal, so the client can show it.
        SendToStub(&kResult, pStub);
        Refuse(pStub, m_kScenario.iRefusalReason, "the login is refused");
        return;
    }
    // The identity key and the account id are both the account's id.
    kResult.m_iIdentityKey = pAccount->iID;
    kResult.m_iAccountID = pAccount->iID;
    SendToStub(&kResult, pStub);
    VSvMsgIdentityInfo kIdentity;
    kIdentity.m_iID = pAccount->iID;
    SendToStub(&kIdentity, pStub);
    SLMSG_GAMEBASE_LIST kList;
    std::vector<GamebaseEntry> kEntries;
    for (const ListedGamebase& kGamebase : m_kScenario.kGamebases)
        kEntries.push_back(GamebaseEntry{uint16_t(kGamebase.iID), uint32_t(kGamebase.iValue)});
    // The list is sent only when WriteList accepts the entries.
    if (kList.WriteList(kEntries))
        SendToStub(&kList, pStub);
}

void MasterLoginApp::OnRecvSelectGamebase(TDsMsg* pMsg, TDsStub* pStub)
{
    const SLMSG_CLIENT_SELECT_GAMEBASE* pSelect = dynamic_cast<SLMSG_CLIENT_SELECT_GAMEBASE*>(pMsg);
    // A stub without a login record, including every stub in LOGIN_AT_ONCE mode, has its selection
    // ignored.
    auto it = pStub ? m_kLoginOf.find(pStub) : m_kLoginOf.end();
    if (pSelect == nullptr || it == m_kLoginOf.end())
        return;
    LoginRecord& rRecord = m_kLogins[it->second];
    // The selection is recorded before the checks, so refused logins keep what they asked for.
    rRecord.iSelected = pSelect->m_btGamebaseID;
    // Only an accepted login on a running stub selects.
    if (rRecord.iResult != LOGIN_RESULT_ACCEPTED || !Running(pStub))
        return;
    for (const ListedGamebase& kGamebase : m_kScenario.kGamebases)
        if (kGamebase.iID == pSelect->m_btGamebaseID)
            rRecord.bSelectionListed = true;
    if (!rRecord.bSelectionListed)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle, "gamebase %d is not listed: ignored.",
                  int(pSelect->m_btGamebaseID));
        return;
    }
    // The stub was activated under the account, so its StubID serves as the account id for the
    // login code.
    _SendServerManager(pStub, pStub->StubID());
}
} // namespace platformserver
