/*
 * Handles the game-master messages of the gamebase's client stubs. DispatchMsg finds the sending
 * account through the directory and drops anything from a stub that is not a running client with a
 * known client id. Commands are looked up by index in the scenario's GM commands and checked
 * against the GM right of the account's player; an accepted one is echoed back, and the broadcast
 * word also sends a chat broadcast to every running client. Petitions and chat lines to a game
 * master are recorded as text and answered 0, while PushReply and PushResolved find the account's
 * stub by scanning the client stub manager.
 */
#include "GM.h"

#include "Server.h"
#include "ServerParts.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStub.h"
#include "Utility/TUtReport.h"
#include "features/ChatMsg.h"
#include "features/GMMsg.h"

namespace platformserver
{
namespace
{
const char* const kBroadcastWord = "sy";
} // namespace

GMService::GMService(const Scenario& kScenario, Directory& kDirectory)
    : m_kScenario(kScenario), m_kDirectory(kDirectory)
{
}

int GMService::GetSystemID() const
{
    return Nx::gm::GM_SYSTEM_ID;
}

bool GMService::RegisterFactoryEntries()
{
    return Nx::gm::InsertGMRequestEntries(*this);
}

int GMService::AccountOf(TDsStub* pStub) const
{
    // Only a running virtual client stub has an account; any other stub gives 0, which DispatchMsg
    // takes as a message to drop.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return 0;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    return pClient ? pClient->iAccountID : 0;
}

// The first player of the account decides; an account with no player has right 0, so only commands
// of level 0 or below pass for it.
int GMService::GMRightOf(int iAccountID) const
{
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iAccountID == iAccountID)
            return kPlayer.iGMRight;
    return 0;
}

TDsStub* GMService::StubOf(int iAccountID) const
{
    TDsApp* pApp = GetParentApp();
    TDsStubManager* pManager = pApp ? pApp->FindStubManager(VSV_VIR_CLIENT_STUB) : nullptr;
    if (pManager == nullptr || iAccountID == 0)
        return nullptr;
    // The first running client stub of the account wins; iAccountID 0 is turned away above because
    // AccountOf returns 0 for every stub without an account.
    for (TDsStub* pStub : pManager->GetStubsByLocalID())
        if (AccountOf(pStub) == iAccountID)
            return pStub;
    return nullptr;
}

void GMService::Answer(TDsStub* pStub, const std::string& sLine)
{
    Nx::gm::SGMMSG_GMCMD_ACK kAck;
    kAck.m_cResult = 0;
    kAck.m_kLines.push_back(Nx::gm::GMNoticeLine{sLine});
    pStub->SendMsg(&kAck, true);
}

int GMService::Broadcast(const std::string& sText)
{
    TDsApp* pApp = GetParentApp();
    TDsStubManager* pManager = pApp ? pApp->FindStubManager(VSV_VIR_CLIENT_STUB) : nullptr;
    if (pManager == nullptr)
        return 0;
    Nx::chat::SChatCmClMsgBroadcastAsk kAsk;
    kAsk.m_cKind = 1;
    kAsk.m_strText = sText;
    int iCount = 0;
    // Goes to every running client stub, the sender's included, and counts only the sends that
    // succeeded.
    for (TDsStub* pStub : pManager->GetStubsByLocalID())
        if (parts::Running(pStub) && pStub->SendMsg(&kAsk, true))
            ++iCount;
    return iCount;
}

void GMService::OnCommand(int iAccountID, uint32_t uIndex, const std::string& sArgs, TDsStub* pStub)
{
    const ScenarioGMCommand* pCommand = nullptr;
    // No break: when two commands share an index the last one listed decides.
    for (const ScenarioGMCommand& k : m_kScenario.kGMCommands)
        if (uint32_t(k.iIndex) == uIndex)
            pCommand = &k;
    // An unknown index and a right below the level are both counted as refused; for example right
    // 1 against a level-2 command with index 7 answers "refused: 7".
    if (pCommand == nullptr || GMRightOf(iAccountID) < pCommand->iLevel)
    {
        ++m_iRefused;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "GMService",
                  "command %u of account %d refused", uIndex, iAccountID);
        Answer(pStub, "refused: " + std::to_string(uIndex));
        return;
    }
    ++m_iTaken;
    // The echo goes out before the broadcast, so the sender has its acknowledgement first.
    Answer(pStub, pCommand->sWord + " " + sArgs);
    if (pCommand->sWord == kBroadcastWord)
        Broadcast(sArgs);
}

bool GMService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    using namespace Nx::gm;
    const int iAccountID = AccountOf(pStub);
    // Returning true marks the message handled, so it goes no further and the stub gets no answer.
    if (iAccountID == 0)
        return true;
    if (auto* pCommand = dynamic_cast<SGMMSG_GMCMD_REQ*>(pMsg))
    {
        OnCommand(iAccountID, pCommand->m_uIndex, pCommand->m_strArgs, pStub);
        return true;
    }
    if (auto* pPetition = dynamic_cast<SGMMSG_CLIENT_NEW_PETI*>(pMsg))
    {
        m_kPetitions.push_back("petition " + std::to_string(iAccountID) + " " + pPetition->m_strFirst);
        SGMMSG_CLIENT_NEW_PETI_RESULT kResult;
        kResult.m_cResult = 0;
        pStub->SendMsg(&kResult, true);
        return true;
    }
    if (auto* pChat = dynamic_cast<SGMMSG_CLIENT_CHAT_TO_GM*>(pMsg))
    {
        m_kPetitions.push_back("chat " + std::to_string(iAccountID) + " " + pChat->m_strText);
        SGMMSG_CLIENT_CHAT_TO_GM_RESULT kResult;
        kResult.m_cResult = 0;
        pStub->SendMsg(&kResult, true);
        return true;
    }
    // False leaves other message types of this system unhandled.
    return false;
}

bool GMService::PushReply(int iAccountID, const std::string& sText)
{
    TDsStub* pStub = StubOf(iAccountID);
    Nx::gm::SGMMSG_GMTOOL_CHAT_TO_USR_RELAY kReply;
    kReply.m_strFirst = sText;
    return pStub != nullptr && pStub->SendMsg(&kReply, true);
}

bool GMService::PushResolved(int iAccountID, uint32_t uPetitionID)
{
    TDsStub* pStub = StubOf(iAccountID);
    Nx::gm::SGMMSG_GB2CT_PETI_RESOLVED kResolved;
    kResolved.m_uPetitionID = uPetitionID;
    return pStub != nullptr && pStub->SendMsg(&kResolved, true);
}
} // namespace platformserver
