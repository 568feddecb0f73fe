// Private chats: one session per pair of players, its last lines in memory
// (newest first) and every delivered line in the table PrivateChat of the
// account's own database. A session is shown by a page of the private chat
// dialog; while it has none, a delivered line becomes a pending notice on
// the tooltip.
//
// The store binds every value: no text of a line ever becomes SQL. Its
// errors log SQLite's text and the statement with its placeholders, never a
// line. Without a store (no account file, or it could not be opened) the
// sessions live in memory only.
#pragma once

#include "features/CppSQLite3.h"
#include "features/RoomPanels.h"

#include "Utility/TUtString.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class FeatureHost;
class FeatureHostUser;
class IPrivateChatDialog;
class IPrivateChatPage;

namespace chat
{
class SCtPrivateChat;

// One private line.
struct PrivateChatLog
{
    int iSendID = 0;
    int iRecvID = 0;
    std::string sSendName;
    std::string sRecvName;
    // "YYYY-MM-DD hh:mm:ss", local time.
    std::string sTime;
    std::string sText;
    // The page has not shown it yet.
    bool bToShow = true;
};

class SCtPrivateChatSession
{
public:
    enum
    {
        MAX_LINES = 100,
        LINES_LOADED = 10,
    };

    explicit SCtPrivateChatSession(SCtPrivateChat* pOwner);
    virtual ~SCtPrivateChatSession() = default;
    SCtPrivateChatSession(const SCtPrivateChatSession&) = delete;
    SCtPrivateChatSession& operator=(const SCtPrivateChatSession&) = delete;

    // The first party is the peer, the second the own player; the last
    // lines of the pair are loaded from the store. Always true.
    bool Init(int iFirstID, const std::string& sFirstName, int iSecondID, const std::string& sSecondName);
    void GetSender(int* piID, std::string* psName) const;
    void GetReceiver(int* piID, std::string* psName) const;
    int GetFirstID() const { return m_iFirstID; }
    int GetSecondID() const { return m_iSecondID; }
    bool Joins(int iID1, int iID2) const
    {
        return (m_iFirstID == iID1 && m_iSecondID == iID2) || (m_iFirstID == iID2 && m_iSecondID == iID1);
    }

    // Puts the line in front (dropping the oldest beyond 100), lets the page
    // show it and stores it. Always true: a store failure is logged and the
    // line stays in memory.
    bool InsertLog(const PrivateChatLog& kLog);
    // The pair's last 10 stored lines replace the lines in memory; false,
    // with the lines unchanged, without a store or on a failed query.
    bool SeralizeLogsFromDB();

    // A page going away (null) leaves every line to be shown again.
    void SetPage(IPrivateChatPage* pPage);
    IPrivateChatPage* GetPage() const { return m_pPage; }

    // Newest first, texts as received.
    const std::deque<PrivateChatLog>& GetLines() const { return m_kLines; }
    // The lines still to show, oldest first, with names and texts
    // neutralised for the UI's markup; their flags are cleared.
    std::vector<PrivateChatLog> TakeUnshownLines();

private:
    SCtPrivateChat* m_pOwner;
    int m_iFirstID = 0;
    std::string m_sFirstName;
    int m_iSecondID = 0;
    std::string m_sSecondName;
    std::deque<PrivateChatLog> m_kLines;
    IPrivateChatPage* m_pPage = nullptr;
};

class SCtPrivateChat : public RoomPanelsUser
{
public:
    enum
    {
        TEXT_CHAT_WITH_SELF = 11113,
    };

    // The owner (the chat system) holds the feature host.
    explicit SCtPrivateChat(FeatureHostUser* pOwner);
    // Pages showing its sessions are closed first: none keeps a session.
    virtual ~SCtPrivateChat();
    SCtPrivateChat(const SCtPrivateChat&) = delete;
    SCtPrivateChat& operator=(const SCtPrivateChat&) = delete;

    // Opens the account's database under sRoot/accounts/ and makes the table
    // when it is missing; false (logged) leaves the sessions in memory only.
    bool Initialize(const std::string& sRoot, const TUtString& sAccount);
    bool HasStore() const { return m_kDB.IsOpen(); }
    CppSQLite3DB* GetStore() { return m_kDB.IsOpen() ? &m_kDB : nullptr; }

    // The session of the pair in either order, made when missing; null
    // (logged) when either id is 0.
    SCtPrivateChatSession* _OpenPrivateChatSession(int iID1, const std::string& sName1, int iID2,
                                                   const std::string& sName2);
    SCtPrivateChatSession* FindSession(int iID1, int iID2) const;
    int GetSessionCount() const { return int(m_kSessions.size()); }

    // Own id 0 is the main player. A chat with oneself shows a box and
    // makes nothing.
    void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID, const std::string& sOwnName);
    void OnRecvPrivateMsg(const std::string& sText, int iSendID, const std::string& sSendName, int iRecvID,
                          const std::string& sRecvName);
    void CloseChat(int iPeerID, int iOwnID);

    FeatureHost* GetHost() const;

    // The dialog this object told it owns the pages; its pages of these
    // sessions close when this object goes.
    IPrivateChatDialog* GetDialog() const { return m_pDialog; }
    // The dialog goes first or takes another owner: the pages it still
    // shows of these sessions close and it is no longer held.
    void LetDialogGo(IPrivateChatDialog* pDialog);

private:
    // The UI's dialog, asked anew each time (the room UI is rebuilt at
    // every entry) and told that this object owns its pages; a new one
    // takes over from the one held, whose pages close first.
    IPrivateChatDialog* _Dialog();
    void _ReleaseDialog();
    bool _MainPlayer(int& iID, std::string& sName) const;

    FeatureHostUser* m_pOwner;
    std::vector<std::unique_ptr<SCtPrivateChatSession>> m_kSessions;
    IPrivateChatDialog* m_pDialog = nullptr;
    CppSQLite3DB m_kDB;
};

// The local time as a line's time text.
std::string PrivateChatTimeNow();
} // namespace chat
} // namespace Nx
