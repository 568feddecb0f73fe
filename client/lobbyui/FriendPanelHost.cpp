#include "lobbyui/FriendPanelHost.h"

#include "base/RoomSystems.h"
#include "features/CtFriendSystem.h"
#include "base/Settings.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"
#include "player/Player.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
#include "tables/ClientTables.h"
#include "tables/TableCenter.h"

namespace Nx
{
namespace
{
class ClientFriendPanelHost : public FriendPanelHost
{
public:
    CtUserDB* GetUserDB() override { return gClient ? gClient->GetUserDB() : nullptr; }
    int GetMainPlayerID() override
    {
        Player* pPlayer = gClient ? gClient->GetMainPlayer() : nullptr;
        return pPlayer ? pPlayer->GetPlayerID() : 0;
    }
    void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID, const std::string& sOwnName) override
    {
        CtRegionStage* pStage = Stage();
        if (ChatSystem* pChat = pStage ? pStage->GetChatSystem() : nullptr)
            pChat->OpenChat(iPeerID, sPeerName, iOwnID, sOwnName);
    }
    bool DelFriend(int iID, const std::string& sName) override
    {
        CtRegionStage* pStage = Stage();
        relation::SCtFriendSystem* pFriends = pStage ? pStage->GetFriendSystem() : nullptr;
        return pFriends && pFriends->DelFriend(iID, sName);
    }
    std::string GetFlagFile(int iFirst, int iSecond) override
    {
        CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
        CtFlagTable* pFlags = pTables ? pTables->GetFlagTable() : nullptr;
        return pFlags ? std::string(pFlags->GetFile(iFirst, iSecond).GetBuffer()) : std::string();
    }

private:
    static CtRegionStage* Stage()
    {
        if (!gClient || gClient->GetCurrentStageType() != STAGE_REGION)
            return nullptr;
        return dynamic_cast<CtRegionStage*>(gClient->GetStage());
    }
};
} // namespace

std::unique_ptr<FriendPanelHost> MakeClientFriendPanelHost()
{
    return std::unique_ptr<FriendPanelHost>(new ClientFriendPanelHost());
}

void InstallFriendPanels(CtUISystem& kUI)
{
    // The friend and prompt windows come with the UI folder's "friends"
    // document, read once for the room that first needs them.
    kUI.SetRoomPanelMaker(CtUIRoom::FRIEND,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          {
                              if (pOwner && !pOwner->FindWindow(nullptr, "Friend Window"))
                                  pOwner->LoadLayout((Pathes::Instance().ui + "friends").c_str());
                              return new CtUIFriend(pOwner, MakeClientFriendPanelHost());
                          });
    kUI.SetRoomPanelMaker(CtUIRoom::SYSTEM_PROMPT,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUISystemPrompt(pOwner, MakeClientFriendPanelHost()); });
    kUI.SetRoomPanelMaker(CtUIRoom::TOOLTIP,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIToolTip(pOwner, MakeClientFriendPanelHost()); });
}
} // namespace Nx
