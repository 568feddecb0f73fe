/*
 * The lobby stage: it loads the lobby script and its three update hooks, keeps the room states the
 * server sends, and checks and sends room entry requests. Enter, when the previous stage was a
 * region, takes over that stage's main player. It then closes the region connection and may
 * schedule a delayed re-entry into another room, which Update fires once. Connection events move
 * the client on: a region stub's connection switches to the region stage, and a lost gamebase
 * connection shows a box whose answer returns to login. Close requests ask the user through a box,
 * except when the UI has no engine UI.
 */
#include "stages/CtLobbyStage.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "stages/CtClient.h"
#include "tables/MatchTable.h"
#include "player/PlayerKinds.h"
#include "player/PlayerMsgs.h"
#include "player/PlayerSystem.h"
#include "base/RegionStageView.h"
#include "tables/RegionTable.h"
#include "player/RoomStates.h"
#include "base/Settings.h"
#include "tables/TableCenter.h"
#include "script/CtScript.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <string>

namespace Nx
{
namespace
{
// Appended to the install's ai folder path in Initialize.
const char* const kLobbyScript = "lobby.es";
// The title of every refusal box.
const char* const kRefusalTitle = "提示";
// The quit box's title and question, used by OnCloseRequest.
const char* const kQuitTitle = "退出";
const char* const kQuitQuestion = "确定要退出游戏吗？";
} // namespace

void RegisterLobbyStage()
{
    // Stage code STAGE_LOBBY then makes a new CtLobbyStage for each switch that asks for one.
    RegisterStageMaker(STAGE_LOBBY,
                       []() -> std::unique_ptr<CtStage> { return std::make_unique<CtLobbyStage>(); });
}

CtLobbyStage::CtLobbyStage() : CtStage(STAGE_LOBBY), m_pPlayerCenter(new CtPlayerCenter())
{
    RegisterFeature(m_pPlayerCenter.get());
}

CtLobbyStage::~CtLobbyStage()
{
    // The player center leaves the stage's registry before it is deleted.
    UnregisterSystem(m_pPlayerCenter.get());
    m_pPlayerCenter.reset();
    _ClearHooks();
}

void CtLobbyStage::_ClearHooks()
{
    m_pOnMainPlayerUpdate.reset();
    m_pOnRegionUpdate.reset();
    m_pOnDownloadUpdate.reset();
}

TUtString CtLobbyStage::_Text(int iTextID) const
{
    // Any missing link gives an empty text, and _RefusalBox treats an empty text as no text.
    CtClient* pClient = GetClient();
    CtTableCenter* pTables = pClient ? pClient->GetTableCenter() : nullptr;
    CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
    return pTexts ? pTexts->GetText(iTextID) : TUtString();
}

bool CtLobbyStage::Initialize()
{
    CtStage::Initialize();
    // Clearing first means a failed load leaves no hooks from an earlier Initialize.
    _ClearHooks();
    const std::string sPath = Pathes::Instance().ai + kLobbyScript;
    if (!LoadScript(sPath.c_str()))
    {
        // The script comes with the install's data: a broken one ends the
        // run with a log line instead of an assertion.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLobbyStage::Initialize Error !",
                  "ok && path.c_str(): the lobby script \"%s\" is missing, failed or lacks a stage hook.",
                  sPath.c_str());
        if (CtClient* pClient = GetClient())
            pClient->EndRun(-1);
        return false;
    }
    // Any of these may be absent. Each caller checks for null before calling.
    m_pOnMainPlayerUpdate = GetScript()->GetFunction("OnMainPlayerUpdate");
    m_pOnRegionUpdate = GetScript()->GetFunction("OnRegionUpdate");
    m_pOnDownloadUpdate = GetScript()->GetFunction("OnDownloadUpdate");
    return true;
}

Player* CtLobbyStage::GetMainPlayer()
{
    // The global gLobbyMainPlayer, not the player center's main player.
    return gLobbyMainPlayer;
}

void CtLobbyStage::CallOnMainPlayerUpdate()
{
    if (m_pOnMainPlayerUpdate)
        m_pOnMainPlayerUpdate->CallNoArgs();
}

void CtLobbyStage::CallOnDownloadUpdate(int iGameID, int iPercent)
{
    if (!m_pOnDownloadUpdate)
        return;
    CLuaValueList kArgs;
    kArgs.push_back(CLuaValue(iGameID));
    kArgs.push_back(CLuaValue(iPercent));
    // The arguments are the game id, then the percent. The call's result is ignored.
    m_pOnDownloadUpdate->Call(kArgs);
}

int CtLobbyStage::FindRegionState(int iRegionID) const
{
    // Before any state message arrives, every room answers 0. Afterwards an unknown room answers
    // -1. For example, room 7 gives 0 on an empty map, and -1 once a message has listed only rooms
    // 1 to 3.
    if (m_kRegionStates.empty())
        return 0;
    auto it = m_kRegionStates.find(iRegionID);
    return it == m_kRegionStates.end() ? -1 : int(it->second);
}

void CtLobbyStage::OnRecvRegionState(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    TUtMemoryStream* pStream = pMsg ? pMsg->GetRecvStream() : nullptr;
    if (pStream == nullptr)
        return;
    // The map keeps whatever pairs were read. The pairs before a cut stay.
    const RoomStateRead kRead = ReadRoomStates(*pStream, m_kRegionStates);
    if (kRead.IsCut())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtLobbyStage::OnRecvRegionState Error !",
                  "the room states of %u bits end inside pair %u of %u; the pairs before it are kept",
                  pStream->GetBitSize(), kRead.uPairs + 1, kRead.uCount);
    // The script is told even when the read was cut short.
    if (m_pOnRegionUpdate)
        m_pOnRegionUpdate->CallNoArgs();
}

const MatchEntry* CtLobbyStage::_FindMatchEntry(int iRegionID) const
{
    CtClient* pClient = GetClient();
    CtTableCenter* pTables = pClient ? pClient->GetTableCenter() : nullptr;
    RegionTable* pWorld = pTables ? pTables->GetRegionTable() : nullptr;
    RegionEntry* pRegionEntry = pWorld ? pWorld->GetEntry(iRegionID) : nullptr;
    if (pRegionEntry == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtLobbyStage::CheckEnterRegion() warning",
                  "pRegionEntry: room %d is not in the world table; not entered.", iRegionID);
        return nullptr;
    }
    // pTables is non-null here, because pRegionEntry was found through it.
    MatchTable* pMatches = pTables->GetMatchTable(pRegionEntry->MatchFile().GetBuffer());
    MatchEntry* pEntry = pMatches ? pMatches->GetEntry(iRegionID) : nullptr;
    if (pEntry == nullptr)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtLobbyStage::CheckEnterRegion() warning",
                  "pEntry: room %d has no row in match table \"%s\"; not entered.", iRegionID,
                  pRegionEntry->MatchFile().GetBuffer());
    return pEntry;
}

int CtLobbyStage::CheckEnterRegion(int iRegionID)
{
    // Rows and ids come from table data and scripts: what is missing refuses
    // the entry with a warning instead of stopping the program.
    const MatchEntry* pEntry = _FindMatchEntry(iRegionID);
    // The checks run in this order: data, VIP level, game time, registration. The first failure
    // returns its code, and 0 means the entry is allowed.
    if (pEntry == nullptr)
        return REFUSE_BAD_DATA;
    CtPlayer* pPlayer = dynamic_cast<CtPlayer*>(GetMainPlayer());
    if (pPlayer == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtLobbyStage::CheckEnterRegion() warning",
                  "player: the lobby has no main player; room %d not entered.", iRegionID);
        return REFUSE_BAD_DATA;
    }
    // A VIP level of 0 or less means the room has no VIP requirement. The same holds for the
    // minimum game time below.
    if (pEntry->VipLevel() > 0 && !pPlayer->IsVIP(pEntry->VipLevel()))
        return REFUSE_VIP_LEVEL;
    if (pEntry->MinGameTime() > 0 && pPlayer->GetGameTime() < pEntry->MinGameTime())
        return REFUSE_GAME_TIME;
    // A player counts as registered when they hold an app score item for the room's app.
    if (pEntry->NeedRegister() && pPlayer->GetAppScoreItem(pEntry->AppID()) == nullptr)
        return REFUSE_NOT_REGISTERED;
    return 0;
}

bool CtLobbyStage::RequestEnterRegion(int iRegionID)
{
    const int iCode = CheckEnterRegion(iRegionID);
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    if (iCode == 0)
    {
        if (pUI)
            pUI->OpenProgress(TEXT_ENTERING, nullptr, 0);
        SPRMSG_ENTER_REGION kEnter;
        // GetMainPlayer is non-null here, because CheckEnterRegion answers 0 only after finding a
        // main player.
        kEnter.m_iPlayerID = GetMainPlayer()->GetPlayerID();
        kEnter.m_iRegionID = iRegionID;
        kEnter.m_iAccountID = pClient ? pClient->GetAccountID() : 0;
        // A failed send is only logged: the progress display stays open and the method still
        // answers true.
        if (!SendToGamebase(&kEnter))
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                      "CtLobbyStage::RequestEnterRegion() warning",
                      "no gamebase stub: the entry into room %d is not sent.", iRegionID);
        return true;
    }
    // A refusal ends the entry here: a progress display left open (the way
    // back from a room opens one) closes, and the box says why; without it
    // the player would wait for an answer that never comes.
    if (pUI)
    {
        pUI->CloseProgress(0);
        pUI->ShowMsgBox(_RefusalBox(iCode));
    }
    return false;
}

MsgBoxRequest CtLobbyStage::_RefusalBox(int iCode) const
{
    TUtString sText;
    // Only codes from 1 to ENTER_RESULT_LIMIT - 1 get their own text, at TEXT_REFUSAL_BASE + code.
    // Any other code falls straight to the general text.
    if (iCode > 0 && iCode < ENTER_RESULT_LIMIT)
        sText = _Text(TEXT_REFUSAL_BASE + iCode);
    // Missing table data, or a code without its own text: the general one.
    if (sText.GetLength() == 0)
        sText = _Text(TEXT_ENTER_FAILED);
    if (sText.GetLength() == 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtLobbyStage::RequestEnterRegion() warning",
                  "the text table has neither text %d nor %d: the refusal's box is empty.",
                  TEXT_REFUSAL_BASE + iCode, int(TEXT_ENTER_FAILED));
    return MsgBoxRequest::Notice(sText.GetBuffer(), kRefusalTitle);
}

void CtLobbyStage::OnConnected(TDsMsg* pMsg, TDsStub* pStub)
{
    // The base handler runs whether or not the stage is switched.
    if (pStub && pStub->GetStubType() == VSV_VIR_REGION_STUB)
        if (CtClient* pClient = GetClient())
            if (pClient->GetCurrentStageType() != STAGE_REGION)
                pClient->SetNextStage(STAGE_REGION);
    CtStage::OnConnected(pMsg, pStub);
}

void CtLobbyStage::OnDisconnected(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pStub && pStub->GetStubType() == VSV_VIR_GAMEBASE_SERVER_STUB)
    {
        CtClient* pClient = GetClient();
        if (ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr)
        {
            MsgBoxRequest kBox;
            // The connection-lost text is followed by the reason text held in m_iDisconnectText.
            kBox.sContent =
                std::string(_Text(TEXT_CONNECTION_LOST).GetBuffer()) + _Text(m_iDisconnectText).GetBuffer();
            kBox.sTitle = _Text(TEXT_CONNECTION_TITLE).GetBuffer();
            kBox.bModal = true;
            kBox.iKey = -1;
            kBox.iButtons = MsgBoxRequest::BUTTON_OK;
            kBox.iIcon = MsgBoxRequest::ICON_INFORMATION;
            // The client outlives the box; this stage may not.
            kBox.fnCallback = [pClient](int, int) { pClient->SetNextStage(STAGE_LOGIN); };
            pUI->ShowMsgBox(kBox);
        }
    }
    CtStage::OnDisconnected(pMsg, pStub);
}

void CtLobbyStage::OnDisconnectReason(int iID, int iReason, TDsStub* pStub)
{
    // Only the duplicate-connection reason changes the text. It is read when the gamebase
    // disconnect arrives.
    if (iReason == REASON_DUPLICATE_CONNECTION)
        m_iDisconnectText = TEXT_DUPLICATE_CONNECTION;
    CtStage::OnDisconnectReason(iID, iReason, pStub);
}

void CtLobbyStage::Enter(VSvCtClient* pPrevious)
{
    CtStage::Enter(pPrevious);
    CtStage* pOld = dynamic_cast<CtStage*>(pPrevious);
    // Only a region stage other than this one leads into the rest of the method. Any other
    // previous stage gets just the base Enter.
    if (pOld == nullptr || pOld == this || pOld->GetStageCode() != STAGE_REGION)
        return;
    RegionStageView* pRegion = dynamic_cast<RegionStageView*>(pOld);
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    // A previous stage that is not a RegionStageView gives 0, so no re-entry is scheduled.
    m_iReEnterRegion = pRegion ? pRegion->GetChangeToRegion() : 0;
    if (m_iReEnterRegion > 0)
    {
        if (pUI)
            pUI->OpenProgress(TEXT_ENTERING, nullptr, 0);
        m_kReEnterTimer.SetInterval(RE_ENTER_DELAY);
        m_bReEnterPending = true;
        // Update polls this timer while m_bReEnterPending is set.
        m_kReEnterTimer.Reset(false);
    }
    // Takes over the region's main player, or null when there is no region view.
    m_pPlayerCenter->SetMainPlayer(pRegion ? pRegion->GetRegionMainPlayer() : nullptr);
    if (TDsStub* pStub = GetRegionStub())
    {
        // The first field is left to us: the user's own player id.
        SPRMSG_LEAVE_REGION kLeave;
        kLeave.m_iPlayerID = GetPlayerID();
        kLeave.m_iDestination = SPRMSG_LEAVE_REGION::TO_LOBBY;
        SendToRegion(&kLeave);
        // The leave message is sent before the stub is disconnected.
        pStub->Disconnect(0, 0.0f, true);
    }
    if (VSvCtEntitySystem* pEntities = GetEntitySystem())
    {
        // The room's entities are cleared, and the entity system reports to this stage from now
        // on.
        pEntities->Clear();
        pEntities->SetListener(this);
    }
}

bool CtLobbyStage::OnCloseRequest(bool /*bQuit*/)
{
    CtClient* pClient = GetClient();
    ClientUI* pUI = pClient ? pClient->GetUISystem() : nullptr;
    // The stand-in UI draws nothing and answers every box with OK: the end
    // of its input is the user's answer already.
    if (pUI == nullptr || pUI->GetEngineUI() == nullptr)
        return false;
    // A second close while the box is open is swallowed, so only one box is ever shown.
    if (m_bQuitAsked)
        return true;
    m_bQuitAsked = true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtLobbyStage::OnCloseRequest()",
              "the user is asked whether to quit");
    MsgBoxRequest kBox = MsgBoxRequest::Notice(kQuitQuestion, kQuitTitle);
    kBox.iButtons = MsgBoxRequest::BUTTON_OK | MsgBoxRequest::BUTTON_CANCEL;
    kBox.iIcon = MsgBoxRequest::ICON_QUESTION;
    // The box may outlive the stage: it answers only while this stage is
    // the client's.
    kBox.fnCallback = [pClient, this](int, int iButton)
    {
        // The stage is checked before this is touched, because the stage may be gone by the time
        // the box answers.
        if (pClient->GetStage() != this)
            return;
        // The flag resets on either answer, so a later close asks again.
        m_bQuitAsked = false;
        const bool bQuit = iButton == MsgBoxRequest::BUTTON_OK;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtLobbyStage::OnCloseRequest()", "the user %s",
                  bQuit ? "quits" : "stays");
        if (bQuit)
            pClient->SetQuit(true);
    };
    pUI->ShowMsgBox(kBox);
    return true;
}

void CtLobbyStage::Update(int iTicks, float fElapsed)
{
    if (m_bReEnterPending && m_kReEnterTimer.IsTimeUp())
    {
        const int iRegion = m_iReEnterRegion;
        // The flags are cleared before the request, so a refused request is not repeated on later
        // frames.
        m_bReEnterPending = false;
        m_iReEnterRegion = 0;
        RequestEnterRegion(iRegion);
    }
    // The base update runs after the re-entry check, on every frame.
    CtStage::Update(iTicks, fElapsed);
}
} // namespace Nx
