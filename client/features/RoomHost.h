// What the room's panels reach below them: the region stage's systems, by
// their own types, and what the client holds for the room (its main player,
// tables, account database, the user's browser and the room script's desk
// talk). The region stage hands one to the UI system when its room UI is
// made; the panels' hosts are built from it and go with the room UI. They
// hold it weakly: a panel outliving the stage answers as outside a room,
// with nothing sent.
#pragma once

class CtUserDB;

namespace Nx
{
class ChatSystem;
class CtPlayerSystem;
class CtTableCenter;
class Player;

namespace bank
{
class CtBankSystem;
}
namespace chat
{
class SCtChatSystem;
}
namespace item
{
class CtItemSystem;
}
namespace mail
{
class CtMailSystem;
}
namespace market
{
class CtMarketSystem;
}
namespace relation
{
class SCtFriendSystem;
}
namespace reward
{
class CtRewardSystem;
}

class RoomHost
{
public:
    virtual ~RoomHost() = default;

    // The room's systems; null where a test handed the stage a stand-in of
    // another kind.
    virtual item::CtItemSystem* GetItemSystem() const = 0;
    virtual bank::CtBankSystem* GetBankSystem() const = 0;
    virtual reward::CtRewardSystem* GetRewardSystem() const = 0;
    virtual market::CtMarketSystem* GetMarketSystem() const = 0;
    virtual mail::CtMailSystem* GetMailSystem() const = 0;
    virtual relation::SCtFriendSystem* GetFriendSystem() const = 0;
    // The chat as the room holds it (private chats open through it), and
    // the program's chat system when that is what it holds.
    virtual ChatSystem* GetChatSystem() const = 0;
    virtual chat::SCtChatSystem* GetClientChatSystem() const = 0;
    virtual CtPlayerSystem* GetPlayerSystem() const = 0;
    // The room's main player; null before it arrives.
    virtual Player* GetMainPlayer() const = 0;

    // The client's tables and the logged-in account's database; null
    // without them.
    virtual CtTableCenter* GetTableCenter() const = 0;
    virtual CtUserDB* GetUserDB() const = 0;
    // The address handed to the user's browser.
    virtual void OpenUrl(const char* pcUrl) = 0;
    // The room script's "OnPlayerTalkInDesk", when it has one.
    virtual void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText) = 0;
    // The user leaves the room as by a close request: the room script's
    // "OnExit", or straight back to the lobby when it has none.
    virtual void LeaveRoom() {}
};
} // namespace Nx
