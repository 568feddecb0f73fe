/*
 * Keeps the signed-in player's private chats. Each pair of ids has one SCtPrivateChatSession,
 * which holds its latest lines newest first and writes every new line to the PrivateChat table of
 * the account's SQLite file that Initialize opens. OpenChat and OnRecvPrivateMsg reach a session
 * through _OpenPrivateChatSession, which orders the pair so that the main player is the second
 * party. InsertLog then feeds the session's page, and when no page is open OnRecvPrivateMsg adds a
 * tooltip notice instead. The dialog is fetched again through _Dialog on each call, and the dialog
 * held is made to close this object's pages before another one takes over or this object goes.
 */
#include "features/PrivateChat.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "features/ChatMarkup.h"
#include "features/ChatPanels.h"
#include "features/CtAccountFiles.h"
#include "features/CtStoreLog.h"
#include "features/CtUserDB.h"
#include "player/Player.h"
#include "tables/ClientTables.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

#include <ctime>

namespace Nx
{
namespace chat
{
namespace
{
// Initialize runs this only when the table is missing. ID is column 0, so the select reads the
// other columns at indexes 1 to 6 in the order listed here.
const char* const kCreatePrivateChat =
    "CREATE TABLE 'PrivateChat' ('ID' INTEGER PRIMARY KEY  AUTOINCREMENT NOT NULL UNIQUE DEFAULT 0, "
    "'SendPlayerID' INTEGER NOT NULL DEFAULT 0, 'RecvPlayerID' INTEGER NOT NULL DEFAULT 0, 'SenderName' "
    "VARCHAR(50) NOT NULL DEFAULT '', 'RecverName' VARCHAR(50) NOT NULL DEFAULT '', 'Content' VARCHAR(200) "
    "NOT NULL DEFAULT '', 'Time' DATETIME NOT NULL DEFAULT CURRENT_TIME)";
// InsertLog binds the six placeholders in this column order; the time comes from the line, not
// from the column default.
const char* const kInsertPrivateLine =
    "INSERT INTO PrivateChat(SendPlayerID,RecvPlayerID,SenderName,RecverName,Content,Time) "
    "VALUES(?,?,?,?,?,?)";
// ?1 and ?2 match the pair in either direction, so lines sent by either player are found. Ordering
// by ID descending gives newest first, the order m_kLines keeps, and ?3 caps the count.
const char* const kSelectPrivateLines =
    "SELECT * FROM PrivateChat WHERE (SendPlayerID=?1 AND RecvPlayerID=?2) OR "
    "(SendPlayerID=?2 AND RecvPlayerID=?1) ORDER BY ID DESC LIMIT ?3";
const char* const kMessageTitle = "消息提示";

// "<what><sql>": the statement with its placeholders, never a value.
std::string StatementText(const char* pcWhat, const char* pcSQL)
{
    // For example, ("exec sqlite", kInsertPrivateLine) gives "exec sqlite<INSERT INTO
    // PrivateChat(...) VALUES(?,?,?,?,?,?)>".
    return std::string(pcWhat) + "<" + pcSQL + ">";
}
} // namespace

// Builds a new line's sTime from the local clock; localtime_r fills the caller's own tm.
std::string PrivateChatTimeNow()
{
    const time_t tNow = time(nullptr);
    struct tm kTime = {};
    localtime_r(&tNow, &kTime);
    // Room for any int the fields could hold, so the text is never cut.
    char acText[80];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; a tm_mon of 0 prints as
    // "01".
    snprintf(acText, sizeof(acText), "%04d-%02d-%02d %02d:%02d:%02d", kTime.tm_year + 1900, kTime.tm_mon + 1,
             kTime.tm_mday, kTime.tm_hour, kTime.tm_min, kTime.tm_sec);
    return acText;
}

// ---------------------------------------------------------------- session

SCtPrivateChatSession::SCtPrivateChatSession(SCtPrivateChat* pOwner) : m_pOwner(pOwner) {}

// The load's result is not passed on, so a missing store or a failed query leaves the session with
// the lines it had.
bool SCtPrivateChatSession::Init(int iFirstID, const std::string& sFirstName, int iSecondID,
                                 const std::string& sSecondName)
{
    m_iFirstID = iFirstID;
    m_sFirstName = sFirstName;
    m_iSecondID = iSecondID;
    m_sSecondName = sSecondName;
    SeralizeLogsFromDB();
    return true;
}

// Either pointer may be null to skip that output; the sender here is always the first party,
// whichever way a given line went.
void SCtPrivateChatSession::GetSender(int* piID, std::string* psName) const
{
    if (piID)
        *piID = m_iFirstID;
    if (psName)
        *psName = m_sFirstName;
}

// The second party is the main player whenever the main player was one end when
// _OpenPrivateChatSession made the session.
void SCtPrivateChatSession::GetReceiver(int* piID, std::string* psName) const
{
    if (piID)
        *piID = m_iSecondID;
    if (psName)
        *psName = m_sSecondName;
}

bool SCtPrivateChatSession::InsertLog(const PrivateChatLog& kLog)
{
    // The newest line goes to the front; when a 101st line arrives, the back (the oldest) is
    // dropped, so at most MAX_LINES stay.
    m_kLines.push_front(kLog);
    if (m_kLines.size() > MAX_LINES)
        m_kLines.pop_back();
    // The page is told before the store is written, so the line shows even when the insert then
    // fails.
    if (m_pPage)
        m_pPage->ShowUnshownLines();
    CppSQLite3DB* pDB = m_pOwner->GetStore();
    if (pDB == nullptr)
        return true;
    try
    {
        // Every value is bound, so the text of a line never becomes part of the SQL.
        CppSQLite3Statement kInsert = pDB->Prepare(kInsertPrivateLine);
        kInsert.BindInt(1, kLog.iSendID);
        kInsert.BindInt(2, kLog.iRecvID);
        kInsert.BindText(3, kLog.sSendName.c_str());
        kInsert.BindText(4, kLog.sRecvName.c_str());
        kInsert.BindText(5, kLog.sText.c_str());
        kInsert.BindText(6, kLog.sTime.c_str());
        kInsert.ExecuteUpdate();
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("SCtPrivateChatSession::InsertLog() Error!",
                          StatementText("exec sqlite", kInsertPrivateLine).c_str(), e);
    }
    return true;
}

bool SCtPrivateChatSession::SeralizeLogsFromDB()
{
    CppSQLite3DB* pDB = m_pOwner->GetStore();
    if (pDB == nullptr)
        return false;
    // Rows go into a local deque first, so a failed query leaves m_kLines untouched.
    std::deque<PrivateChatLog> kLoaded;
    try
    {
        CppSQLite3Statement kSelect = pDB->Prepare(kSelectPrivateLines);
        kSelect.BindInt(1, m_iFirstID);
        kSelect.BindInt(2, m_iSecondID);
        // LINES_LOADED (10) becomes the LIMIT, so at most the pair's 10 newest lines come back.
        kSelect.BindInt(3, LINES_LOADED);
        CppSQLite3Query kQuery = kSelect.ExecuteQuery();
        for (; !kQuery.AtEnd(); kQuery.NextRow())
        {
            PrivateChatLog kLog;
            // bToShow keeps its default true, so loaded lines are handed out by the next
            // TakeUnshownLines.
            kLog.iSendID = kQuery.FieldInt(1, 0);
            kLog.iRecvID = kQuery.FieldInt(2, 0);
            kLog.sSendName = kQuery.FieldString(3, "");
            kLog.sRecvName = kQuery.FieldString(4, "");
            kLog.sText = kQuery.FieldString(5, "");
            kLog.sTime = kQuery.FieldString(6, "");
            kLoaded.push_back(kLog);
        }
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("SCtPrivateChatSession::SeralizeLogsFromDB() Error",
                          StatementText("get table failed! sql", kSelectPrivateLines).c_str(), e);
        return false;
    }
    // This replaces rather than merges: lines held before the load are dropped.
    m_kLines.swap(kLoaded);
    return true;
}

void SCtPrivateChatSession::SetPage(IPrivateChatPage* pPage)
{
    m_pPage = pPage;
    // Marking every line unshown means the next page to attach receives the whole history through
    // TakeUnshownLines.
    if (pPage == nullptr)
        for (PrivateChatLog& kLog : m_kLines)
            kLog.bToShow = true;
}

std::vector<PrivateChatLog> SCtPrivateChatSession::TakeUnshownLines()
{
    std::vector<PrivateChatLog> kShown;
    // Walking from the back gives oldest first, since m_kLines is newest first.
    for (auto it = m_kLines.rbegin(); it != m_kLines.rend(); ++it)
    {
        if (!it->bToShow)
            continue;
        // The flag is cleared on the held line, so a later call returns only lines inserted since.
        it->bToShow = false;
        PrivateChatLog kLog = *it;
        // Only the returned copy is neutralised; m_kLines and the store keep the text as received.
        kLog.sSendName = NeutraliseMarkup(kLog.sSendName);
        kLog.sRecvName = NeutraliseMarkup(kLog.sRecvName);
        kLog.sText = NeutraliseMarkup(kLog.sText);
        kShown.push_back(kLog);
    }
    return kShown;
}

// ---------------------------------------------------------------- private chat

SCtPrivateChat::SCtPrivateChat(FeatureHostUser* pOwner) : m_pOwner(pOwner) {}

FeatureHost* SCtPrivateChat::GetHost() const
{
    return m_pOwner ? m_pOwner->GetFeatureHost() : nullptr;
}

SCtPrivateChat::~SCtPrivateChat()
{
    // The dialog held, not the UI's answer now: the client may already be
    // out of reach while its stage goes, and the pages must not outlive
    // their sessions.
    _ReleaseDialog();
    m_kSessions.clear();
    m_kDB.Close();
}

bool SCtPrivateChat::Initialize(const std::string& sRoot, const TUtString& sAccount)
{
    // A repeated Initialize first drops any open store, so when it fails the object has no store
    // at all.
    m_kDB.Close();
    std::string sFolder;
    std::string sFile;
    if (CtAccountFiles::PrepareFolder(sRoot, sFolder))
        sFile = CtUserDB::FileOf(sFolder, sAccount);
    // The name is empty when PrepareFolder failed or FileOf gave nothing for the account.
    if (sFile.empty())
    {
        CtStoreLog::Error("SCtPrivateChat::Initialize() Error!", "no chat log file for this account");
        return false;
    }
    try
    {
        CtAccountFiles::OpenStore(m_kDB, sFile);
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("SCtPrivateChat::Initialize() Error!",
                          ("open chat log file<" + sFile + "> failed!").c_str(), e);
        // Closing after a failed open makes GetStore return null.
        m_kDB.Close();
        return false;
    }
    try
    {
        if (!m_kDB.HasTable("PrivateChat"))
            m_kDB.ExecuteUpdateChecked(kCreatePrivateChat);
    }
    catch (const CppSQLite3Exception& e)
    {
        // The inserts and queries log their own failures later.
        CtStoreLog::Error("SCtPrivateChat::Initialize() Error!", "create table PrivateChat failed", e);
    }
    return true;
}

IPrivateChatDialog* SCtPrivateChat::_Dialog()
{
    RoomPanels* pPanels = GetRoomPanels();
    IPrivateChatDialog* pDialog = pPanels ? pPanels->GetUIPrivateChatDialog() : nullptr;
    // A dialog other than the one held makes the held one close this object's pages before the new
    // one is held; a null answer keeps the held dialog.
    if (pDialog && pDialog != m_pDialog)
    {
        _ReleaseDialog();
        m_pDialog = pDialog;
    }
    if (pDialog)
        pDialog->SetOwner(this);
    return pDialog;
}

void SCtPrivateChat::_ReleaseDialog()
{
    // The held dialog passes LetDialogGo's guard, so its pages close and m_pDialog is cleared
    // before its owner is reset.
    if (IPrivateChatDialog* pDialog = m_pDialog)
    {
        LetDialogGo(pDialog);
        pDialog->SetOwner(nullptr);
    }
}

void SCtPrivateChat::LetDialogGo(IPrivateChatDialog* pDialog)
{
    // A call for a dialog that is not the one held does nothing.
    if (!pDialog || pDialog != m_pDialog)
        return;
    // The dialog is cleared before the pages close, so a nested LetDialogGo for the same dialog,
    // made while they close, returns at the guard.
    m_pDialog = nullptr;
    for (const auto& pSession : m_kSessions)
        if (pSession->GetPage() != nullptr)
            pDialog->CloseChatDialog(pSession.get());
}

bool SCtPrivateChat::_MainPlayer(int& iID, std::string& sName) const
{
    // Without a host or a main player, iID and sName are left as they were and the result is
    // false.
    Player* pPlayer = GetHost() ? GetHost()->GetMainPlayer() : nullptr;
    if (pPlayer == nullptr)
        return false;
    iID = pPlayer->GetPlayerID();
    pPlayer->GetPlayerName(sName);
    return true;
}

SCtPrivateChatSession* SCtPrivateChat::FindSession(int iID1, int iID2) const
{
    // Joins matches the pair in either order, so (5, 9) finds the session made for (9, 5).
    for (const auto& pSession : m_kSessions)
        if (pSession->Joins(iID1, iID2))
            return pSession.get();
    return nullptr;
}

SCtPrivateChatSession* SCtPrivateChat::_OpenPrivateChatSession(int iID1, const std::string& sName1, int iID2,
                                                               const std::string& sName2)
{
    // This is also where OpenChat ends when the main player could not be found and the own id
    // stayed 0.
    if (iID1 == 0 || iID2 == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "SCtPrivateChat::_OpenPrivateChatSession() Error!",
                  "two ends player is null! end1<%d> end2<%d>", iID1, iID2);
        return nullptr;
    }
    if (SCtPrivateChatSession* pSession = FindSession(iID1, iID2))
        return pSession;
    int iMainID = 0;
    std::string sMainName;
    // When the main player is iID1 the pair is swapped, so the main player ends second; for
    // example, main player 7 sending to 3 gives first 3, second 7.
    const bool bMainFirst = _MainPlayer(iMainID, sMainName) && iMainID == iID1;
    auto pSession = std::make_unique<SCtPrivateChatSession>(this);
    if (bMainFirst)
        pSession->Init(iID2, sName2, iID1, sName1);
    else
        pSession->Init(iID1, sName1, iID2, sName2);
    // m_kSessions owns the session; the returned pointer stays valid until the sessions are
    // cleared.
    m_kSessions.push_back(std::move(pSession));
    return m_kSessions.back().get();
}

void SCtPrivateChat::OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID,
                              const std::string& sOwnName)
{
    // This is a copy because _MainPlayer may fill it when the own id is 0.
    std::string sOwn = sOwnName;
    if (iOwnID == 0)
        _MainPlayer(iOwnID, sOwn);
    // The ids are compared after the own id is resolved, so a peer id equal to the main player's
    // is caught too.
    if (iPeerID == iOwnID)
    {
        ClientUI* pUI = GetHost() ? GetHost()->GetUI() : nullptr;
        CtTableCenter* pTables = GetHost() ? GetHost()->GetTables() : nullptr;
        const CtTextTable* pTexts = pTables ? pTables->GetTextTable() : nullptr;
        // The text comes from the text table and is empty without tables; there is no box without
        // a UI.
        if (pUI)
            pUI->ShowMsgBox(MsgBoxRequest::Notice(
                pTexts ? std::string(pTexts->GetText(TEXT_CHAT_WITH_SELF).GetBuffer()) : std::string(),
                kMessageTitle));
        return;
    }
    SCtPrivateChatSession* pSession = _OpenPrivateChatSession(iPeerID, sPeerName, iOwnID, sOwn);
    if (pSession == nullptr)
        return;
    // Without a dialog the session is still made, just not shown.
    if (IPrivateChatDialog* pDialog = _Dialog())
        pDialog->ShowSession(pSession);
}

void SCtPrivateChat::OnRecvPrivateMsg(const std::string& sText, int iSendID, const std::string& sSendName,
                                      int iRecvID, const std::string& sRecvName)
{
    SCtPrivateChatSession* pSession = _OpenPrivateChatSession(iSendID, sSendName, iRecvID, sRecvName);
    if (pSession == nullptr)
        return;
    PrivateChatLog kLog;
    kLog.iSendID = iSendID;
    kLog.iRecvID = iRecvID;
    kLog.sSendName = sSendName;
    kLog.sRecvName = sRecvName;
    kLog.sTime = PrivateChatTimeNow();
    kLog.sText = sText;
    pSession->InsertLog(kLog);
    IPrivateChatDialog* pDialog = _Dialog();
    // When a page of the session is open, InsertLog has already shown the line there, so no notice
    // is added.
    if (pDialog && pDialog->FindPage(pSession) != nullptr)
        return;
    RoomPanels* pPanels = GetRoomPanels();
    // Names are neutralised only for the notice; the stored line keeps them as received.
    if (IMessageNoticePanel* pNotices = pPanels ? pPanels->GetUIMessageNotices() : nullptr)
        pNotices->AddMessageNotice(iSendID, NeutraliseMarkup(sSendName), iRecvID,
                                   NeutraliseMarkup(sRecvName));
}

void SCtPrivateChat::CloseChat(int iPeerID, int iOwnID)
{
    if (iOwnID == 0)
    {
        std::string sOwn;
        _MainPlayer(iOwnID, sOwn);
    }
    // _Dialog runs first so that the held dialog matches the one the UI gives now.
    IPrivateChatDialog* pDialog = _Dialog();
    SCtPrivateChatSession* pSession = FindSession(iPeerID, iOwnID);
    // Nothing is created here: closing a pair that has no session does nothing.
    if (pDialog && pSession)
        pDialog->CloseChatDialog(pSession);
}
} // namespace chat
} // namespace Nx
