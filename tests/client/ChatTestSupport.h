// Shared by the chat tests: a feature host that records what the chat sends,
// recording chat panels, a player whose money, job and name a test sets, and
// a table centre with the chat table and texts "t<id>" of the test's own.
#pragma once

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "features/ChatMsg.h"
#include "features/ChatPanels.h"
#include "features/PrivateChat.h"
#include "player/Player.h"
#include "tables/TableCenter.h"

#include "ClientRecorders.h"
#include "RegionTestSupport.h"
#include "testkit/ScratchFolder.h"

#include "Utility/TUtMemoryStream.h"

#include <memory>
#include <string>
#include <vector>

namespace ChatTest
{
using ClientTest::Calls;

// A player whose ID and name are fixed when it is made, while job, game money and GM right are
// public fields a test sets; the base player is built with a null argument.
class ChatPlayer : public Nx::Player
{
public:
    ChatPlayer(int iID, const std::string& sName) : Nx::Player(nullptr), iID(iID), sName(sName) {}
    int GetPlayerID() const override { return iID; }
    void GetPlayerName(std::string& s) const override { s = sName; }
    int getJob() const override { return iJob; }
    int GetGameMoney() const override { return iGameMoney; }
    int GetGMRight() const override { return iGMRight; }
    // Both attribute notifications are ignored, so nothing the client does through them changes
    // what the test set.
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}

    int iID;
    std::string sName;
    int iJob = 0;
    int iGameMoney = 0;
    int iGMRight = 0;
};

// What was sent: "<stub> <class>" per message, and the message as its
// bytes read back.
class ChatHost : public Nx::FeatureHost
{
public:
    Nx::ClientUI* GetUI() override { return pUI; }
    Nx::CtTableCenter* GetTables() override { return pTables; }
    Nx::Player* GetMainPlayer() override { return pMain; }
    // Each stub returns false and records nothing when its flag is cleared, which acts out a
    // missing connection; otherwise Keep records the message and returns true.
    bool SendToRegion(TDsMsg& msg) override { return Keep("region", msg, bRegion); }
    bool SendToCommunity(TDsMsg& msg) override { return Keep("community", msg, bCommunity); }
    bool SendToGamebase(TDsMsg& msg) override { return Keep("gamebase", msg, bGamebase); }

    Nx::ClientUI* pUI = nullptr;
    Nx::CtTableCenter* pTables = nullptr;
    Nx::Player* pMain = nullptr;
    bool bRegion = true;
    bool bCommunity = true;
    bool bGamebase = true;
    // "<stub> <class>" per message sent.
    std::vector<std::string> sent;
    // One entry per entry in sent, in the same order; an entry is null when Copy does not know the
    // message's class.
    std::vector<std::unique_ptr<TDsMsg>> messages;

private:
    // Serializes the message into a 4096-byte stream and reads it back into a new object of the
    // same class, so a test sees the message as its bytes carry it rather than the sender's
    // object.
    bool Keep(const char* pcStub, TDsMsg& msg, bool bHas)
    {
        if (!bHas)
            return false;
        sent.push_back(std::string(pcStub) + " " + msg.GetClassName());
        TUtMemoryStream kStream(4096);
        msg.SerializeTo(kStream);
        // The reading stream covers exactly the bytes written, taken from kStream's buffer, which
        // lives until the end of this call.
        TUtMemoryStream kIn(kStream.GetBuffer(), int32_t(kStream.GetByteSize()));
        std::unique_ptr<TDsMsg> pCopy(Copy(msg));
        // For an unknown class no read is done, but the null is still stored so that messages and
        // sent keep the same length.
        if (pCopy)
            pCopy->SerializeFrom(kIn);
        messages.push_back(std::move(pCopy));
        return true;
    }
    // Returns a new default-built object of the message's class, owned by the caller; the five
    // classes are tried in order and the first match wins; any other class gives null.
    static TDsMsg* Copy(const TDsMsg& msg)
    {
        using namespace Nx::chat;
        if (dynamic_cast<const SChatMsgPrivate*>(&msg))
            return new SChatMsgPrivate();
        if (dynamic_cast<const SChatMsgGroup*>(&msg))
            return new SChatMsgGroup();
        if (dynamic_cast<const SChatCmRgMsgGroup*>(&msg))
            return new SChatCmRgMsgGroup();
        if (dynamic_cast<const SChatClRgMsgBroadcast*>(&msg))
            return new SChatClRgMsgBroadcast();
        if (dynamic_cast<const Nx::gm::SGMMSG_GMCMD_REQ*>(&msg))
            return new Nx::gm::SGMMSG_GMCMD_REQ();
        return nullptr;
    }
};

// What owns a private chat: the holder of its host.
class HostHolder : public Nx::FeatureHostUser
{
};

// Logs each chat line as "chat <channel> <sender> <name>: <text>", for example channel 2, sender
// 7, name "A" and text "hi" give "chat 2 7 A: hi"; the channel it reports is the public iChannel a
// test sets.
class ChatPanelRecorder : public Nx::IChatPanel
{
public:
    explicit ChatPanelRecorder(Calls& rCalls) : m_rCalls(rCalls) {}
    void AddChatMsg(int iChannel, int iSenderID, const std::string& sName, const std::string& sText) override
    {
        m_rCalls.push_back("chat " + std::to_string(iChannel) + " " + std::to_string(iSenderID) + " " +
                           sName + ": " + sText);
    }
    int GetChatChannel() const override { return iChannel; }
    int iChannel = 0;

private:
    Calls& m_rCalls;
};

// One page per session, showing what the session hands it.
class PageRecorder : public Nx::IPrivateChatPage
{
public:
    // The session is not owned and must outlive the page.
    PageRecorder(Calls& rCalls, Nx::chat::SCtPrivateChatSession* pSession)
        : m_rCalls(rCalls), m_pSession(pSession)
    {
    }
    // Logs "page <sender>: <text>" for each line that TakeUnshownLines hands back, in the order it
    // returns them.
    void ShowUnshownLines() override
    {
        for (const Nx::chat::PrivateChatLog& kLog : m_pSession->TakeUnshownLines())
            m_rCalls.push_back("page " + kLog.sSendName + ": " + kLog.sText);
    }

private:
    Calls& m_rCalls;
    Nx::chat::SCtPrivateChatSession* m_pSession;
};

// Keeps one recording page per session in pages: the first ShowSession makes it and attaches it to
// the session, and CloseChatDialog drops it.
class DialogRecorder : public Nx::IPrivateChatDialog
{
public:
    explicit DialogRecorder(Calls& rCalls) : m_rCalls(rCalls) {}
    void SetOwner(Nx::chat::SCtPrivateChat* pOwner) override { this->pOwner = pOwner; }
    void ShowSession(Nx::chat::SCtPrivateChatSession* pSession) override
    {
        // The show is logged before the page logs its lines, so the call list reads the show first
        // and the lines after it.
        m_rCalls.push_back("dialog show " + std::to_string(pSession->GetFirstID()));
        // operator[] adds an empty entry for a session not seen before, and the next lines fill
        // it; a repeated show reuses the existing page.
        std::unique_ptr<PageRecorder>& pPage = pages[pSession];
        if (!pPage)
        {
            pPage.reset(new PageRecorder(m_rCalls, pSession));
            // The session gets a raw pointer to the page, which stays owned by pages.
            pSession->SetPage(pPage.get());
        }
        pPage->ShowUnshownLines();
    }
    Nx::IPrivateChatPage* FindPage(Nx::chat::SCtPrivateChatSession* pSession) override
    {
        auto it = pages.find(pSession);
        return it == pages.end() ? nullptr : it->second.get();
    }
    // Destroys the page and clears the session's pointer to it, so FindPage then returns null for
    // that session; closing a session that has no page still logs the close.
    void CloseChatDialog(Nx::chat::SCtPrivateChatSession* pSession) override
    {
        m_rCalls.push_back("dialog close " + std::to_string(pSession->GetFirstID()));
        pages.erase(pSession);
        pSession->SetPage(nullptr);
    }

    // Filled only by SetOwner; the recorder itself never reads it.
    Nx::chat::SCtPrivateChat* pOwner = nullptr;
    std::map<Nx::chat::SCtPrivateChatSession*, std::unique_ptr<PageRecorder>> pages;

private:
    Calls& m_rCalls;
};

class NoticeRecorder : public Nx::IMessageNoticePanel
{
public:
    explicit NoticeRecorder(Calls& rCalls) : m_rCalls(rCalls) {}
    // Logs "notice <send id> <send name> <recv id> <recv name>".
    void AddMessageNotice(int iSendID, const std::string& sSendName, int iRecvID,
                          const std::string& sRecvName) override
    {
        m_rCalls.push_back("notice " + std::to_string(iSendID) + " " + sSendName + " " +
                           std::to_string(iRecvID) + " " + sRecvName);
    }

private:
    Calls& m_rCalls;
};

// The recording UI plus the three chat panels, all writing to one call list, so panel calls and UI
// calls interleave in the order they happen; clearing bPanels makes all three getters return null.
class ChatUI : public ClientTest::RecordingUI
{
public:
    explicit ChatUI(Calls& rCalls) : RecordingUI(rCalls), kChat(rCalls), kDialog(rCalls), kNotices(rCalls) {}
    Nx::IChatPanel* GetUIChatPanel() override { return bPanels ? &kChat : nullptr; }
    Nx::IPrivateChatDialog* GetUIPrivateChatDialog() override { return bPanels ? &kDialog : nullptr; }
    Nx::IMessageNoticePanel* GetUIMessageNotices() override { return bPanels ? &kNotices : nullptr; }

    ChatPanelRecorder kChat;
    DialogRecorder kDialog;
    NoticeRecorder kNotices;
    bool bPanels = true;
};

// The sample tables with the chat rows (item type, game money) and texts
// "t<id>" for every id the chat shows.
inline bool LoadChatTables(Nx::CtTableCenter& kTables, const std::string& sFolder,
                           const std::vector<std::pair<int, int>>& kChatRows)
{
    std::vector<std::pair<int, std::string>> kTexts;
    // Nine texts (11001 to 11009) and sixteen (11101 to 11116), 25 rows in all, each with the text
    // "t" followed by its ID.
    for (int i = 11001; i <= 11009; ++i)
        kTexts.push_back({i, "t" + std::to_string(i)});
    for (int i = 11101; i <= 11116; ++i)
        kTexts.push_back({i, "t" + std::to_string(i)});
    if (!ClientTest::MakeTableFolder(DV_SOURCE_DIR "/data/table", sFolder, {}, kTexts))
        return false;
    std::vector<std::vector<std::string>> kRows;
    // Row i gets the ID i + 1: {{5, 100}} gives the row "1 5 100".
    for (size_t i = 0; i < kChatRows.size(); ++i)
        kRows.push_back(
            {std::to_string(i + 1), std::to_string(kChatRows[i].first), std::to_string(kChatRows[i].second)});
    // A table file holds at least one row: an empty table is one emptied.
    if (kRows.empty())
        kRows.push_back({"1", "1", "1"});
    // Writes three columns and loads the folder with 0 as the second argument; a failed write or
    // load returns false.
    if (!ClientTest::WriteRows(sFolder + "/chat.tab", kRows, 3) || !kTables.Load(sFolder.c_str(), 0))
        return false;
    // The placeholder row is removed after the load, so an empty request ends in an empty chat
    // table.
    if (kChatRows.empty())
        kTables.GetChatTable()->RemoveAll();
    // True only when the loaded entry count matches the rows asked for, for example 0 after
    // RemoveAll for an empty request.
    return kTables.GetChatTable()->GetEntryCount() == int(kChatRows.size());
}
} // namespace ChatTest
