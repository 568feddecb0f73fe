/*
 * The client side of FriendPanelHost: an adapter that holds only a weak pointer to the RoomHost
 * the UI system had when the adapter was made, and locks it again on every call. If the room is
 * missing or gone, or one of its systems is missing, each call falls back to null, 0, false, empty
 * or no action. InstallFriendPanels registers the makers for the friend, system prompt and tooltip
 * slots, and each made panel gets a host of its own.
 */
#include "lobbyui/FriendPanelHost.h"

#include "base/RoomSystems.h"
#include "features/CtFriendSystem.h"
#include "features/RoomHost.h"
#include "base/Settings.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"
#include "player/Player.h"
#include "tables/ClientTables.h"
#include "tables/TableCenter.h"

namespace Nx
{
namespace
{
class ClientFriendPanelHost : public FriendPanelHost
{
public:
    explicit ClientFriendPanelHost(std::weak_ptr<RoomHost> pRoom) : m_pRoom(std::move(pRoom)) {}

    CtUserDB* GetUserDB() override
    {
        // Locked on each call, so a room that has since expired gives null instead of a stale
        // answer.
        RoomHost* pRoom = m_pRoom.lock().get();
        return pRoom ? pRoom->GetUserDB() : nullptr;
    }
    int GetMainPlayerID() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        Player* pPlayer = pRoom ? pRoom->GetMainPlayer() : nullptr;
        return pPlayer ? pPlayer->GetPlayerID() : 0;
    }
    void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID, const std::string& sOwnName) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        if (ChatSystem* pChat = pRoom ? pRoom->GetChatSystem() : nullptr)
            pChat->OpenChat(iPeerID, sPeerName, iOwnID, sOwnName);
    }
    bool DelFriend(int iID, const std::string& sName) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        relation::SCtFriendSystem* pFriends = pRoom ? pRoom->GetFriendSystem() : nullptr;
        // False without a room or friend system; otherwise whatever the friend system's request
        // returns.
        return pFriends && pFriends->DelFriend(iID, sName);
    }
    std::string GetFlagFile(int iFirst, int iSecond) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        CtTableCenter* pTables = pRoom ? pRoom->GetTableCenter() : nullptr;
        CtFlagTable* pFlags = pTables ? pTables->GetFlagTable() : nullptr;
        // The table's buffer is copied into a std::string; with no table the result is empty.
        return pFlags ? std::string(pFlags->GetFile(iFirst, iSecond).GetBuffer()) : std::string();
    }

private:
    std::weak_ptr<RoomHost> m_pRoom;
};
} // namespace

std::unique_ptr<FriendPanelHost> MakeClientFriendPanelHost(CtUISystem* pOwner)
{
    // The weak pointer is copied now, so a room handed to the UI system later is not seen by this
    // host; a null owner gives an empty pointer.
    return std::make_unique<ClientFriendPanelHost>(pOwner ? pOwner->GetRoomHost()
                                                          : std::weak_ptr<RoomHost>());
}

void InstallFriendPanels(CtUISystem& kUI)
{
    // The friend and prompt windows come with the UI folder's "friends"
    // document, read once for the room that first needs them.
    kUI.SetRoomPanelMaker(CtUIRoom::FRIEND,
                          [](CtUISystem* pOwner)
                          {
                              // The layout is read only when "Friend Window" does not exist yet,
                              // for example when an earlier room has not already loaded it.
                              if (pOwner && !pOwner->FindWindow(nullptr, "Friend Window"))
                                  pOwner->LoadLayout((Pathes::Instance().ui + "friends").c_str());
                              return std::make_unique<CtUIFriend>(pOwner, MakeClientFriendPanelHost(pOwner));
                          });
    // The system prompt maker loads no layout of its own.
    kUI.SetRoomPanelMaker(
        CtUIRoom::SYSTEM_PROMPT, [](CtUISystem* pOwner)
        { return std::make_unique<CtUISystemPrompt>(pOwner, MakeClientFriendPanelHost(pOwner)); });
    kUI.SetRoomPanelMaker(CtUIRoom::TOOLTIP,
                          [](CtUISystem* pOwner) {
                              return std::make_unique<CtUIToolTip>(pOwner, MakeClientFriendPanelHost(pOwner));
                          });
}
} // namespace Nx
