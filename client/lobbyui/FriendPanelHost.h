// What the friend window, the system prompt panel and the tooltip bar reach
// of the room: the account's database, the main player, the room's private
// chat and friend systems and the flag table. The client's host answers from
// the room the region stage handed the UI system (without it, or once it has
// gone, nothing is sent and every answer is null, 0 or empty); tests give
// their own.
#pragma once

#include <memory>
#include <string>

class CtUserDB;

namespace Nx
{
class CtUISystem;

class FriendPanelHost
{
public:
    virtual ~FriendPanelHost() = default;

    // The logged-in account's database; null before a login.
    virtual CtUserDB* GetUserDB() = 0;
    // The main player's id; 0 without one.
    virtual int GetMainPlayerID() = 0;
    // The room's private chat with the peer (own id 0: the main player).
    virtual void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID,
                          const std::string& sOwnName) = 0;
    // The friend system's delete request; false when nothing was sent.
    virtual bool DelFriend(int iID, const std::string& sName) = 0;
    // The flag table's file for the two keys; empty without one.
    virtual std::string GetFlagFile(int iFirst, int iSecond) = 0;
};

// A room panel the tooltip bar's buttons show and hide.
class SwappedPanel
{
public:
    virtual ~SwappedPanel() = default;
    virtual void SwapShow() = 0;
};

// Over the room the UI system was handed with its room UI.
std::unique_ptr<FriendPanelHost> MakeClientFriendPanelHost(CtUISystem* pOwner);

// Gives the UI system the makers of the room's friend window, system prompt
// panel and tooltip bar over the room it is handed; a room without the friend
// window reads the UI folder's "friends" document first.
void InstallFriendPanels(CtUISystem& kUI);
} // namespace Nx
