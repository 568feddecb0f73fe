/*
 * Logs the player in at the master login server on behalf of the stage held in m_pLoginHost.
 * SetAccount keeps the account and password and starts the master-login connection. Once that stub
 * connects, OnServerConnected sends the login with the configured version and the machine id. The
 * result handler hands the identity key and account id, or a failure code, to the host. The
 * gamebase list handler reads the first entry, SelectGamebase sends it back on the master-login
 * stub, and the host hears of success when the virtual gamebase stub connects.
 */
#include "features/CtLoginSystem.h"

#include "Connections/VSvConnections.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStub.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtMachineId.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <cstdio>

namespace Nx
{
namespace Login
{
namespace
{
// A gamebase id travels back in 8 bits.
const int kMaxSelectableID = 255;
// Master-login connection: one try, no reconnect.
TDsGoOptions LoginGo()
{
    TDsGoOptions kOptions;
    kOptions.bLinkOption = true;
    return kOptions;
}
} // namespace

CtLoginSystem::~CtLoginSystem()
{
    // The held password goes through WipeText before the member is destroyed.
    WipeText(m_sPassword);
}

bool CtLoginSystem::InsertEntry(TDsSerializableFactoryEntry* pEntry)
{
    return InsertMsgFactoryEntry(pEntry);
}

bool CtLoginSystem::RegisterFactoryEntries()
{
    // The && chain stops at the first entry that cannot be inserted, so the later ones are then
    // not offered.
    return InsertEntry(new TUtSerialFactEntryT<SIMSG_TEST>) &&
           InsertEntry(new TUtSerialFactEntryT<SLMSG_LOGIN_RESULT>) && InsertEntry(new GamebaseListEntry);
}

void CtLoginSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_SIMSG_TEST, OnTest);
    NX_MSG_FUN(ID_OF_TDsMsgStubConnected, OnConnected);
    NX_MSG_FUN(ID_OF_SLMSG_LOGIN_RESULT, OnLoginMLSResult);
    NX_MSG_FUN(ID_OF_SLMSG_GAMEBASE_LIST, OnGetGamebaseList);
}

void CtLoginSystem::SetAccount(const TUtString& sAccount, const TUtString& sPassword)
{
    m_sAccount = sAccount;
    // The earlier password goes through WipeText before it is overwritten. Buffer and length are
    // copied together, so bytes after an embedded zero are kept.
    WipeText(m_sPassword);
    m_sPassword.assign(sPassword.GetBuffer(), size_t(sPassword.GetLength()));
    VSvMasterLoginFromClientConnection* pConnection =
        m_pLoginHost ? m_pLoginHost->GetLoginConnection() : nullptr;
    // Without a host or connection, the texts are still kept but no login starts.
    if (pConnection == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginSystem::SetAccount Error !",
                  "no master-login connection to start.");
        return;
    }
    // A stub of an earlier attempt would answer for this one.
    if (TDsStubManager* pConnector = pConnection->GetConnectorManager(false))
        pConnector->DisconnectAll();
    pConnection->Go(LoginGo());
}

uint32_t CtLoginSystem::GetLoginVersion() const
{
    const TUtString* pVersion = m_pLoginHost ? m_pLoginHost->GetLoginConfigValue("VERSION") : nullptr;
    const int iVersion = pVersion ? pVersion->ToInt() : 0;
    // A "VERSION" of 3 gives 0x10003; a missing value or no host gives 0x10000.
    return uint32_t(iVersion) + VERSION_BASE;
}

void CtLoginSystem::OnConnected(TDsMsg* /*pMsg*/, TDsStub* pStub)
{
    OnServerConnected(pStub);
}

void CtLoginSystem::OnServerConnected(TDsStub* pStub)
{
    if (pStub == nullptr)
        return;
    switch (pStub->GetStubType())
    {
    case VSV_MASTER_LOGIN_SERVER_STUB:
    {
        SLMSG_LOGIN kLogin;
        kLogin.m_sAccount.assign(m_sAccount.GetBuffer(), size_t(m_sAccount.GetLength()));
        kLogin.m_sPassword = m_sPassword;
        kLogin.m_uVersion = GetLoginVersion();
        // The machine id text goes along with the account, password and version.
        const TUtString sMachine = TUtMachineId().GetText();
        kLogin.m_sMachineID.assign(sMachine.GetBuffer(), size_t(sMachine.GetLength()));
        pStub->SendMsg(&kLogin, true);
        break;
    }
    case VSV_VIR_GAMEBASE_SERVER_STUB:
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "Successfully connect to Select Gamebase ...");
        if (m_pLoginHost)
            m_pLoginHost->OnLoginSuccess(m_sAccount, TUtString(m_sPassword.c_str()));
        break;
    }
    default:
        break;
    }
}

void CtLoginSystem::OnLoginMLSResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    const SLMSG_LOGIN_RESULT* pResult = static_cast<SLMSG_LOGIN_RESULT*>(pMsg);
    LoginStageHost* pHost = m_pLoginHost;
    if (pHost == nullptr)
        return;
    switch (pResult->m_cResult)
    {
    case LOGIN_RESULT_ACCEPTED:
        // The identity key is set before the host's success call, and the account id after it.
        pHost->SetIdentityKey(pResult->m_iIdentityKey);
        pHost->CallOnLoginSuccess();
        pHost->SetClientAccountID(pResult->m_iAccountID);
        break;
    case LOGIN_RESULT_UNKNOWN_ACCOUNT:
    case LOGIN_RESULT_WRONG_PASSWORD:
    case LOGIN_RESULT_LOCKED:
    case LOGIN_RESULT_VERSION:
        // Reported when the server closes the connection.
        pHost->SetFailureCode(pResult->m_cResult - 1);
        break;
    default:
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtLoginSystem::OnLoginMLSResult Warning !",
                  "login result %d is not known: ignored.", int(pResult->m_cResult));
        break;
    }
}

void CtLoginSystem::OnGetGamebaseList(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    TUtMemoryStream* pStream = pMsg->GetRecvStream();
    // The stream's buffer is larger than what arrived: reads stop at its size.
    auto Left = [pStream]
    { return pStream->GetPos() < 0 ? 0 : int64_t(pStream->GetBitSize()) - int64_t(pStream->GetPos()); };
    int iCount = 0;
    // The 8-bit count must be readable first; a list without it selects nothing.
    if (pStream == nullptr || Left() < 8 || !ReadField(*pStream, iCount, 8))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginSystem::OnGetGamebaseList Error !",
                  "the gamebase list's count cannot be read: no gamebase is selected.");
        return;
    }
    int iGamebaseID = 0;
    // Only the first entry is read: a 16-bit id, then a 32-bit value, 48 bits in all. A count of 0
    // skips this read and selects gamebase 0.
    if (iCount > 0)
    {
        uint32_t uValue = 0;
        if (Left() < 48 || !ReadField(*pStream, iGamebaseID, 16) || !ReadField(*pStream, uValue, 32))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginSystem::OnGetGamebaseList Error !",
                      "the gamebase list's first entry cannot be read (count %d): no gamebase is selected.",
                      iCount);
            return;
        }
    }
    SelectGamebase(iGamebaseID);
}

bool CtLoginSystem::SelectGamebase(int iGamebaseID)
{
    // An id of 300, for example, is refused, since the 8-bit field would carry 44.
    if (iGamebaseID < 0 || iGamebaseID > kMaxSelectableID)
    {
        // Its low 8 bits would name another gamebase.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginSystem::SelectGamebase Error !",
                  "gamebase id %d does not fit the selection: nothing is sent.", iGamebaseID);
        return false;
    }
    TDsStub* pStub = m_pLoginHost ? m_pLoginHost->GetLoginStub() : nullptr;
    if (pStub == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLoginSystem::SelectGamebase Error !",
                  "no master-login stub to select gamebase %d on: the login ends.", iGamebaseID);
        // Without a stub, the login ends with FAIL_CLOSED.
        if (m_pLoginHost)
            m_pLoginHost->OnLoginFailed(LoginStageHost::FAIL_CLOSED);
        return false;
    }
    SLMSG_CLIENT_SELECT_GAMEBASE kSelect;
    kSelect.m_btGamebaseID = uint8_t(iGamebaseID);
    kSelect.m_iGamebaseValue = m_pLoginHost->GetGamebaseValue();
    return pStub->SendMsg(&kSelect, true);
}

void CtLoginSystem::OnTest(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    const std::string& sText = static_cast<SIMSG_TEST*>(pMsg)->m_sText;
    // fwrite puts out the text's bytes unchanged, with no format handling; the flush makes each
    // line appear at once.
    std::fwrite(sText.data(), 1, sText.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace Login
} // namespace Nx
