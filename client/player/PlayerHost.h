// What the player model needs of the client around it, kept behind small
// interfaces so that the model does not depend on the stages' classes:
//
// - RegionPlayerEvents: implemented by the region stage; hears of every
//   player entering, leaving and changing. A player finds it by testing the
//   type of the client's current stage, so in any other stage nothing hears.
// - LobbyPlayerEvents: implemented by the lobby stage; runs the lobby
//   script's main-player update.
// - PlayerHost: the client's current stage and the panels and boxes the
//   players and the player centre drive. Unless one is installed, the
//   client's own host is (its current stage and UI system; the client
//   application sets it).
#pragma once

class TScElement;
class VSvCtClient;

namespace Nx
{
class Player;

class RegionPlayerEvents
{
public:
    virtual ~RegionPlayerEvents() = default;
    virtual void OnPlayerCreated(Player* pPlayer) = 0;
    virtual void OnPlayerRemoved(Player* pPlayer) = 0;
    // iIndex: the element-list index; the element carries its id.
    virtual void OnPlayerAttributeChanged(Player* pPlayer, int iIndex, TScElement* pElement) = 0;
};

class LobbyPlayerEvents
{
public:
    virtual ~LobbyPlayerEvents() = default;
    virtual void CallOnMainPlayerUpdate() = 0;
};

class PlayerHost
{
public:
    virtual ~PlayerHost() = default;
    // The client's current stage, or null.
    virtual VSvCtClient* GetCurrentStage() = 0;
    // The room panels' money labels read the main player again: the item
    // bag's, then the market's, then the bank's.
    virtual void RefreshRoomMoney() = 0;
    virtual void CloseProgress() = 0;
    // A message box: content, title, modal, key, button bits (1 = OK), icon
    // (2 = information), no callback.
    virtual void ShowMsgBox(const char* pcContent, const char* pcTitle, bool bModal, int iKey, int iButtons,
                            int iIcon) = 0;
};

// The installed host, else the client's, else one that has no stage and
// does nothing. Never null.
PlayerHost* GetPlayerHost();
// Null puts the client's host back.
void SetPlayerHost(PlayerHost* pHost);
// The client application's host, which answers for the program's client
// while there is one (gClient).
void SetClientPlayerHost(PlayerHost* pHost);

// The current stage as region or lobby stage, or null.
RegionPlayerEvents* FindRegionPlayerEvents();
} // namespace Nx
