// The client's operations for scripts, panels and features: most find the
// current stage, check its kind and forward to it, to one of its systems or
// to the update manager.
#include "stages/CtClient.h"

#include "base/ClientUI.h"
#include "stages/CtLobbyStage.h"
#include "stages/CtRegionStage.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "base/RoomSystems.h"
#include "base/Settings.h"
#include "tables/TableCenter.h"
#include "features/CtFriendSystem.h"
#include "features/RoomPanels.h"
#include "platform/Clipboard.h"
#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"

#include "Utility/TUtReport.h"
#include "basic/NxPlatform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

namespace Nx
{
namespace
{
// The engine settings beside the program, as the program reads them.
const char* const kEngineSettings = "config/engine.cfg";
// Key that GetDoubleClickTime looks up in kEngineSettings; if the file or key is missing or the
// value is out of range, kDefaultDoubleClickMs is used instead.
const char* const kDoubleClickLabel = "DoubleClickTime";
const int kDefaultDoubleClickMs = 500;
// GetCurrentDirectory's buffer: a longer folder gives "".
const size_t kFolderBufferBytes = 1000;
// Rate and catch-up count passed to AddTimer for the update timer in UpdateToNewVersion; OnTimer
// forwards this timer's ticks to the update manager.
const float kUpdateTimerRate = 10.0f;
const int kUpdateTimerCatchUp = 3;
// The client logs in lobby/log of the install (path.log of globals.es).
const char* const kUpdateNotStarted =
    "更新失败！更新程序没有启动，原因见安装目录下 lobby/log 文件夹中客户端的日志。";
// Title of the notice box that UpdateToNewVersion shows when an update could not start.
const char* const kUpdateNoticeTitle = "  提示";
// Text table entry that AddFriend shows as a fading message when the target is the user's own
// player.
const int TEXT_OWN_FRIEND = 3028;
// "The page could not be opened" of the text table, in the panels' notice box.
const int TEXT_PAGE_NOT_OPENED = 20093;
// Title of the notice box that _TellPageNotOpened shows.
const char* const kPageNoticeTitle = "  提示";
} // namespace

namespace
{
// The stage code is checked before the cast, so a null stage or any stage other than a room gives
// null. Most operations below go through this, so outside a room they do nothing or return their
// empty value.
CtRegionStage* RegionOf(CtStage* pStage)
{
    return pStage && pStage->GetStageCode() == STAGE_REGION ? dynamic_cast<CtRegionStage*>(pStage) : nullptr;
}

// Same as RegionOf, but for the lobby stage.
CtLobbyStage* LobbyOf(CtStage* pStage)
{
    return pStage && pStage->GetStageCode() == STAGE_LOBBY ? dynamic_cast<CtLobbyStage*>(pStage) : nullptr;
}

// A player of the room, and whether it is the user's own.
CtPlayer* RoomPlayer(CtRegionStage* pRegion, int iPlayerID, bool& bOwn)
{
    // bOwn is cleared first, so it reads false on every null return.
    bOwn = false;
    if (pRegion == nullptr)
        return nullptr;
    CtPlayer* pPlayer = pRegion->GetPlayerSystem()->GetPlayer(iPlayerID);
    if (pPlayer == nullptr)
        return nullptr;
    Player* pMain = pRegion->GetMainPlayer();
    // Players are matched by ID. When there is no main player, no player counts as the user's own.
    bOwn = pMain != nullptr && pMain->GetPlayerID() == pPlayer->GetPlayerID();
    return pPlayer;
}

// Wraps the getter's out-parameter so callers get the name as a return value.
std::string NameOf(const Player& kPlayer)
{
    std::string sName;
    kPlayer.GetPlayerName(sName);
    return sName;
}
} // namespace

CtSfxSystem* CtClient::GetSfxSystem() const
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    return pRegion ? pRegion->GetSfxSystem() : nullptr;
}

int CtClient::GetRegionID() const
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    // Gives 0 outside a room.
    return pRegion ? pRegion->GetRegionID() : 0;
}

Player* CtClient::GetPlayer(int iPlayerID) const
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    return pRegion ? pRegion->GetPlayerSystem()->GetPlayer(iPlayerID) : nullptr;
}

// GetNextPlayer continues the walk that GetFirstPlayer starts in the room's player system. Outside
// a room both return null, which ends a script's loop straight away.
Player* CtClient::GetFirstPlayer()
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    return pRegion ? pRegion->GetPlayerSystem()->GetFirstPlayer() : nullptr;
}

Player* CtClient::GetNextPlayer()
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    return pRegion ? pRegion->GetPlayerSystem()->GetNextPlayer() : nullptr;
}

void CtClient::EnterRegion(int iRegionID)
{
    // A region can only be entered from the lobby. From any other stage the request is only logged
    // as a warning.
    if (CtLobbyStage* pLobby = LobbyOf(m_pStage.get()))
    {
        pLobby->RequestEnterRegion(iRegionID);
        return;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::EnterRegion() warning",
              "has been in game");
}

void CtClient::EnterMatch(int iMatchID)
{
    if (CtRegionStage* pRegion = RegionOf(m_pStage.get()))
        pRegion->EnterMatch(iMatchID);
}

// The return value says whether a room stage took the request, not whether the region actually
// changed.
bool CtClient::ChangeRegion(int iRegionID)
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    if (pRegion == nullptr)
        return false;
    pRegion->ChangeRegion(iRegionID);
    return true;
}

void CtClient::SendMessage(const char* pcText, int iCode)
{
    if (CtRegionStage* pRegion = RegionOf(m_pStage.get()))
        pRegion->SendMessage(pcText, iCode);
}

// Gives 0 outside the lobby.
int CtClient::FindRegionState(int iRegionID) const
{
    CtLobbyStage* pLobby = LobbyOf(m_pStage.get());
    return pLobby ? pLobby->FindRegionState(iRegionID) : 0;
}

// Follows a chain: the region's world row, then the match table that row names, then the first
// match row with the same region, then that match's app entry, then its game ID. Any missing link
// logs a warning and gives -1.
int CtClient::GetGameID(const CtWroldShowTableEntry& kEntry)
{
    const int iRegionID = kEntry.GetRegionID();
    RegionTable* pWorld = m_pTables ? m_pTables->GetRegionTable() : nullptr;
    RegionEntry* pRegion = pWorld ? pWorld->GetEntry(iRegionID) : nullptr;
    MatchTable* pMatches = pRegion ? m_pTables->GetMatchTable(pRegion->MatchFile().GetBuffer()) : nullptr;
    if (pMatches == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::GetGameID() warning",
                  "region %d has no world row or match table", iRegionID);
        return -1;
    }
    MatchEntry* pMatch = nullptr;
    int iHandle = 0;
    // The break leaves only the loop, so CloseGetEntry below runs both on a hit and when the table
    // runs out.
    for (TUtTableEntry* pRow = pMatches->GetFirstEntry(iHandle); pRow; pRow = pMatches->GetNextEntry(iHandle))
        if (static_cast<MatchEntry*>(pRow)->RegionID() == iRegionID)
        {
            pMatch = static_cast<MatchEntry*>(pRow);
            break;
        }
    pMatches->CloseGetEntry(iHandle);
    if (pMatch == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::GetGameID() warning",
                  "no match row of region %d", iRegionID);
        return -1;
    }
    AppTable* pApps = m_pTables->GetAppTable();
    AppEntry* pApp = pApps ? pApps->GetEntry(pMatch->AppID()) : nullptr;
    if (pApp == nullptr)
    {
        // Table data: a warning, not the assertion "appEntry".
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::GetGameID() warning",
                  "appEntry: match %d of region %d names app %d, which the app table lacks", pMatch->EntryID,
                  iRegionID, pMatch->AppID());
        return -1;
    }
    return pApp->GameID();
}

int CtClient::GetItemAmountByTID(int iTID) const
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    return pRegion ? pRegion->GetItemAmountByTID(iTID) : 0;
}

// With no update manager, nothing happens. If the room needs no update, the client enters it
// directly. Otherwise the update is started and one update timer is made sure to exist.
void CtClient::UpdateToNewVersion(const CtWroldShowTableEntry& kEntry)
{
    if (!m_pUpdateManager)
        return;
    if (!m_pUpdateManager->NeedUpdateGame(kEntry))
    {
        EnterRegion(kEntry.GetRegionID());
        return;
    }
    // Refusal is checked before the timer, so a refused update never adds a timer.
    if (!m_pUpdateManager->StartUpdate(kEntry))
    {
        // A room already being brought up to date is left to its update; any
        // other refusal (no patcher, no shared block, every slot taken, no
        // game for the room) is told, or the player waits on a click that
        // did nothing and the headless room step never settles.
        if (!m_pUpdateManager->IsUpdateing(kEntry))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtClient::UpdateToNewVersion() error",
                      "the update of room %d could not start (see the lines above)", kEntry.GetRegionID());
            ShowMsgBox(MsgBoxRequest::Notice(kUpdateNotStarted, kUpdateNoticeTitle));
        }
        return;
    }
    // A new timer is added only when the stored one is missing, unbound or disabled. Repeated
    // starts therefore share a single running timer.
    TUtRunTimer* pTimer = m_iUpdateTimer >= 0 ? GetTimer(m_iUpdateTimer) : nullptr;
    if (pTimer && pTimer->IsBound() && pTimer->IsEnabled())
        return;
    m_iUpdateTimer = AddTimer(kUpdateTimerRate, nullptr, kUpdateTimerCatchUp, true);
}

bool CtClient::NeedUpdateGame(const CtWroldShowTableEntry& kEntry)
{
    return m_pUpdateManager && m_pUpdateManager->NeedUpdateGame(kEntry);
}

bool CtClient::IsRegionUpdateing(int iRegionID) const
{
    return m_pUpdateManager && m_pUpdateManager->IsRegionUpdateing(iRegionID);
}

bool CtClient::IsGameUpdateing(int iGameID) const
{
    return m_pUpdateManager && m_pUpdateManager->IsGameUpdateing(iGameID);
}

bool CtClient::IsUpdateing(const CtWroldShowTableEntry& kEntry)
{
    return m_pUpdateManager && m_pUpdateManager->IsUpdateing(kEntry);
}

bool CtClient::IsBusying() const
{
    return m_pUpdateManager && m_pUpdateManager->IsBusying();
}

// -1 without a manager, so callers can tell "no manager" apart from 0 percent.
int CtClient::GetDownLoadProcess(int iGameID) const
{
    return m_pUpdateManager ? m_pUpdateManager->GetDownLoadProcess(iGameID) : -1;
}

void CtClient::UpdateDownloadProgress(int iGameID, int iPercent)
{
    if (CtLobbyStage* pLobby = LobbyOf(m_pStage.get()))
        pLobby->CallOnDownloadUpdate(iGameID, iPercent);
}

// Forgetting the index makes the next UpdateToNewVersion add a fresh timer instead of looking up
// one that was killed.
void CtClient::KillTimer(int iTimerIndex)
{
    if (iTimerIndex == m_iUpdateTimer)
        m_iUpdateTimer = -1;
    TMnWinApp::KillTimer(iTimerIndex);
}

void CtClient::ShowMsgBox(const MsgBoxRequest& kBox)
{
    if (m_pUI)
        m_pUI->ShowMsgBox(kBox);
}

// Mail goes only to another player of the room, and only when the UI system provides room panels.
void CtClient::SendMail(int iPlayerID)
{
    bool bOwn = false;
    CtPlayer* pPlayer = RoomPlayer(RegionOf(m_pStage.get()), iPlayerID, bOwn);
    if (pPlayer && !bOwn && m_pRoomPanels)
        m_pRoomPanels->ShowWriteMailWindow(NameOf(*pPlayer).c_str(), 1);
}

void CtClient::AddFriend(int iPlayerID)
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    bool bOwn = false;
    CtPlayer* pPlayer = RoomPlayer(pRegion, iPlayerID, bOwn);
    if (pPlayer == nullptr)
        return;
    // Adding oneself shows the text entry instead. With no text table the message is empty.
    if (bOwn)
    {
        CtTextTable* pTexts = m_pTables ? m_pTables->GetTextTable() : nullptr;
        if (m_pUI)
            m_pUI->ShowUpperFadeMsg(pTexts ? pTexts->GetText(TEXT_OWN_FRIEND).GetBuffer() : "");
        return;
    }
    // pRegion is non-null here, because RoomPlayer returns a player only for a non-null region.
    pRegion->GetFriendSystem()->AddFriend(iPlayerID, NameOf(*pPlayer));
}

void CtClient::SendPrivateMsg(int iPlayerID)
{
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    bool bOwn = false;
    CtPlayer* pPlayer = RoomPlayer(pRegion, iPlayerID, bOwn);
    if (pPlayer && !bOwn)
        pRegion->GetChatSystem()->OpenChat(iPlayerID, NameOf(*pPlayer), 0, "");
}

// Unlike mail, friends and chat, this has no own-player check: the user's own nickname can be
// copied too.
void CtClient::OnCopyNickName(int iPlayerID)
{
    bool bOwn = false;
    if (CtPlayer* pPlayer = RoomPlayer(RegionOf(m_pStage.get()), iPlayerID, bOwn))
        plat::SetClipboardText(NameOf(*pPlayer).c_str());
}

// The match system's requests about a player of the room, passed on as given.
#define NX_ROOM_REQUEST(Name)                                                                                \
    void CtClient::Name(int iPlayerID)                                                                       \
    {                                                                                                        \
        CtRegionStage* pRegion = RegionOf(m_pStage.get());                                                   \
        if (pRegion && pRegion->GetPlayerSystem()->GetPlayer(iPlayerID))                                     \
            pRegion->GetMatchSystem()->Name(iPlayerID);                                                      \
    }
// Each expansion defines one member. The request is forwarded only while the player ID is found in
// the room's player system.
NX_ROOM_REQUEST(KickPlayerRequest)
NX_ROOM_REQUEST(PlayerNoentryRequest)
NX_ROOM_REQUEST(PlayerNospeakRequest)
NX_ROOM_REQUEST(PlayerPigRequest)
#undef NX_ROOM_REQUEST

void CtClient::ActionRequest(int iAction, int iPlayerID)
{
    // Same guard as the requests above. The argument order (action, player) is the match system's;
    // the script binding swaps it.
    CtRegionStage* pRegion = RegionOf(m_pStage.get());
    if (pRegion && pRegion->GetPlayerSystem()->GetPlayer(iPlayerID))
        pRegion->GetMatchSystem()->ActionRequest(iAction, iPlayerID);
}

// The settings file is read again on every call. For example, a stored 3000000000 exceeds INT_MAX
// and yields 500.
int CtClient::GetDoubleClickTime() const
{
    plat::KeyFile kSettings;
    uint32_t uMs = 0;
    if (!kSettings.Load(kEngineSettings) || !kSettings.GetU32(kDoubleClickLabel, uMs) ||
        uMs > uint32_t(INT_MAX))
        return kDefaultDoubleClickMs;
    return int(uMs);
}

uint32_t CtClient::GetCurTime() const
{
    return Nx::GetCurTime();
}

void CtClient::ShowHorScrollMsg(const char* pcText)
{
    if (m_pUI)
        m_pUI->ShowHorScrollMsg(pcText ? pcText : "");
}

TUtString CtClient::GetCurrentDirectory() const
{
    // A stack buffer of kFolderBufferBytes. getcwd returns null for a longer path or a removed
    // folder, and "" is then returned.
    char acFolder[kFolderBufferBytes];
    if (getcwd(acFolder, sizeof acFolder) == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::GetCurrentDirectory() warning",
                  "the current folder does not fit %u bytes (or is gone)", unsigned(kFolderBufferBytes));
        return TUtString("");
    }
    return TUtString(acFolder);
}

void CtClient::OpenUrlInShell(const char* pcUrl)
{
    // A null URL becomes "". It still reaches the opener, which reports why it refused, and the
    // user is told.
    const std::string sUrl = pcUrl ? pcUrl : "";
    std::string sWhy;
    plat::UrlOpenTicket iTicket = 0;
    // An argument starting with '-' would read as an option of the opener,
    // whatever it turns into.
    if (!sUrl.empty() && sUrl[0] == '-')
        sWhy = "it starts with '-'";
    else if (plat::OpenUrlOrPage(sUrl, plat::GetInstallFolder(), &sWhy, &iTicket) == plat::URL_OPENED)
    {
        // The opener may fail yet (no browser on the desktop): its end tells.
        m_vecPageOpeners.push_back(iTicket);
        return;
    }
    // Both the '-' refusal and a failed open end here with a log line and a notice box.
    _TellPageNotOpened(sUrl, sWhy);
}

void CtClient::_TellPageNotOpened(const std::string& sUrl, const std::string& sWhy)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtClient::OpenUrlInShell() warning",
              "\"%s\" is not opened: %s", sUrl.c_str(), sWhy.c_str());
    // The player clicked for a page: nothing opening says nothing.
    CtTextTable* pTexts = m_pTables ? m_pTables->GetTextTable() : nullptr;
    ShowMsgBox(MsgBoxRequest::Notice(pTexts ? pTexts->GetText(TEXT_PAGE_NOT_OPENED).GetBuffer() : "",
                                     kPageNoticeTitle));
}

// Called every frame from OnTimer. Every ended opener is reaped, but only those whose ticket is
// held here are reported. For example, an end with ticket 7 and status 3 shows "its opener ended
// with status 3".
void CtClient::_CollectPageOpeners()
{
    std::vector<plat::UrlOpenerEnd> vecEnded;
    plat::ReapUrlOpeners(&vecEnded);
    for (const plat::UrlOpenerEnd& kEnd : vecEnded)
    {
        auto it = std::find(m_vecPageOpeners.begin(), m_vecPageOpeners.end(), kEnd.iTicket);
        // Scripts' and web panels' pages are theirs to tell.
        if (it == m_vecPageOpeners.end())
            continue;
        // The ticket is erased before any notice, so each opener is reported at most once.
        m_vecPageOpeners.erase(it);
        if (kEnd.iStatus != 0)
            _TellPageNotOpened(kEnd.sUrl, "its opener ended with status " + std::to_string(kEnd.iStatus));
    }
}
} // namespace Nx
