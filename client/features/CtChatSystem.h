// The room's chat: the player's private, channel, desk and speaker lines
// out, and in: the server's deliveries and results shown in the chat panel,
// the fading message and the scrolling notice, private lines handed to the
// private chats (features/PrivateChat.h), and the unread private records the
// server lists.
//
// Player text (names and texts of channel lines, a player's speaker lines,
// private lines) is neutralised for the UI's markup before any panel gets
// it; system broadcasts and the client's own texts keep theirs. The server
// decides: the speaker line's cost check only spares the player a round
// trip, and the client deducts nothing.
#pragma once

#include "base/RoomSystems.h"
#include "base/SubSystem.h"
#include "features/ChatMsg.h"
#include "features/PrivateChat.h"

#include "Utility/TUtContainer.h"
#include "Utility/TUtString.h"

#include <functional>
#include <memory>
#include <string>

namespace Nx
{
class FeatureHost;
class IChatPanel;
class Player;

namespace chat
{
// What the chat reaches of the room beyond the feature host: the room's
// players by id and by name (exactly), the main player's bags, and the
// account whose database keeps the private lines. Empty functions answer
// null and false.
struct ChatRoomAccess
{
    std::function<Player*(int)> fnFindPlayer;
    std::function<Player*(const std::string&)> fnFindPlayerByName;
    std::function<bool(int)> fnHasItemOfType;
    std::string sStoreRoot = ".";
    TUtString sAccount;
};

class SCtChatSystem : public ChatSystem, public RoomPanelsUser
{
public:
    enum
    {
        // Private and channel lines leave with at most this many bytes.
        MAX_LINE_BYTES = 100,
        // The longest text a string field carries; a longer speaker line is
        // refused rather than lost.
        MAX_SPEAKER_BYTES = 1023,
        // Unread private records kept; a new id beyond them is dropped.
        MAX_UNREAD_RECORDS = 1000,
    };
    enum
    {
        TEXT_SPEAKER_NAME = 11001,
        TEXT_PLAYER_SPEAKER = 11002,
        TEXT_SYSTEM_BROADCAST = 11003,
        TEXT_BROADCAST_NOTICE = 11004,
        TEXT_ITEM_MISSING = 11005,
        TEXT_REFUSED = 11006,
        TEXT_SPEAKER_FAILED = 11007,
        TEXT_MONEY_LOW = 11008,
        TEXT_SPEAKER_TOO_LONG = 11009,
        // A private line's results, by the server's result code.
        TEXT_PRIVATE_OFFLINE = 11107,
        TEXT_PRIVATE_MUTED = 11108,
        TEXT_PRIVATE_BLACKLISTED = 11109,
        TEXT_PRIVATE_TO_SELF = 11110,
        TEXT_PRIVATE_TOO_LONG = 11111,
        TEXT_PRIVATE_FAILED = 11112,
        TEXT_PRIVATE_REFUSED = 11116,
    };

    // The private chats reach the same panels.
    void SetRoomPanels(RoomPanels* pPanels) override;

    // The stage hands the system its feature host before registering it;
    // without one (or without its UI) nothing is sent or shown.
    explicit SCtChatSystem(ChatRoomAccess kRoom);
    // The private chats go first (their pages are closed), then the records.
    ~SCtChatSystem() override;

    // Opens the private chat's store, then the seven received kinds.
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override { return OnMessage(pMsg, pStub); }
    bool OnMessage(TDsMsg* pMsg, TDsStub* pStub);

    // Own id 0 is the main player. True when the line was sent.
    bool SendPrivateMsg(const std::string& sText, int iPeerID, const std::string& sPeerName, int iOwnID,
                        const std::string& sOwnName);
    // Speaker id 0 for the player's own lines; channel 2 goes to the region.
    bool SendGroupMsg(const std::string& sText, int iChannel, int iSpeakerID);
    // Player id 0 is the main player; robots speak free, others pass the
    // cost check over the "chat" table.
    bool SendBroadcastMsg(const std::string& sText, int iPlayerID);
    enum
    {
        // Entries of the command table looked at.
        MAX_GM_COMMANDS = 35,
    };
    // A line the chat panel is about to send (GMCommands.cpp): "@text" is
    // a speaker line; "#word args" a game-master command when the command
    // table "gm/cmds.es" (data: run in a restricted state of its own, anew
    // for every line) lists the word at a level the main player reaches.
    // True when the line was handled here; false sends it as a chat line.
    bool PreProcessCmd(const std::string& sLine) override;

    void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID,
                  const std::string& sOwnName) override;
    SCtPrivateChat* GetPrivateChat() const { return m_pPrivateChat.get(); }

    SChatMsgUnreadPrivateListItem* FindUnread(int iID) const { return m_ChatsID2ItemMap.Find(iID); }
    int GetUnreadCount() const { return m_ChatsID2ItemMap.Count(); }
    const MsgFunctionTable& GetMsgFunctions() const { return m_kMsgFunctions; }

protected:
    void RegisterMsgFunctions() override;

    void OnRecvSendPrivateResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvPrivateAsk(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvGroupAsk(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvGroupGroupResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvUnreadPrivate(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvBroadcastResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvBroadcastAsk(TDsMsg* pMsg, TDsStub* pStub);

    MsgFunctionTable m_kMsgFunctions;

private:
    std::string Text(int iID) const;
    IChatPanel* Panel() const;
    void AddChatMsg(int iChannel, int iSenderID, const std::string& sName, const std::string& sText) const;
    void ShowFade(const std::string& sText) const;
    // Whether the player's money and bags pass the "chat" table's last
    // examined row; shows the refusal when not.
    bool PassesSpeakerCost(Player& kPlayer);
    // The command's 1-based index in the table and its level; false, logged
    // when the table cannot be read, when the word is not listed.
    bool FindCommand(const std::string& sWord, int& riIndex, int& riLevel) const;
    // "#lie <robot> <text>": the robot speaks on the panel's channel.
    void RobotTalk(const std::string& sLine);

    ChatRoomAccess m_kRoom;
    std::unique_ptr<SCtPrivateChat> m_pPrivateChat;
    TUtSTLPtrMap<int, SChatMsgUnreadPrivateListItem> m_ChatsID2ItemMap;
};
} // namespace chat
} // namespace Nx
