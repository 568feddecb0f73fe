// The player system (system 4, "PlayerSystem") in its two forms:
//
// - CtPlayerCenter, the lobby's: keeps the program's one lobby player
//   (gLobbyMainPlayer), fills it from the server's player data (and makes
//   its id the stage's own player id), copies the region's main player into
//   it on the way back from a region, and shows why entering a region failed.
// - CtPlayerSystem, the region's: one player object per player entity of the
//   region, made when the entity has connected and deleted with it; the own
//   player's (the entity whose id is the stage's own player id) is the main
//   player. It answers the lookups of the client, the panels and features.
#pragma once

#include "base/SubSystem.h"

#include <map>
#include <memory>

namespace Nx
{
class CtMainPlayer;
class CtPlayer;
class NetEntity;
class Player;

class PlayerSystem : public SubSystem
{
public:
    enum
    {
        SYSTEM_ID = 4,
    };
    TUtString GetName() const override { return "PlayerSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
};

class CtPlayerCenter : public PlayerSystem
{
public:
    // Makes the lobby player when the program has none, then the factory
    // entries of the player data and of the region-entry answer.
    bool RegisterFactoryEntries() override;

    // The main player's values into the lobby player (the icon through the
    // icon rule), then the lobby's main-player update. Null is logged.
    void SetMainPlayer(Player* pPlayer);

    void OnStubConnectedMsg(TDsMsg* pMsg, TDsStub* pStub) {}
    // Applied whole or not at all: a stream shorter than its thirteen fields
    // (or with a damaged name) changes nothing and is logged.
    void OnPlayerData(TDsMsg* pMsg, TDsStub* pStub);
    // The progress panel closes; results 2, 3 and 4 show why in a box.
    void OnEnterRegionResult(TDsMsg* pMsg, TDsStub* pStub);

protected:
    void RegisterMsgFunctions() override;

private:
    void CallMainPlayerUpdate();
};

class CtPlayerSystem : public PlayerSystem
{
public:
    CtPlayerSystem() = default;
    ~CtPlayerSystem() override;

    bool RegisterFactoryEntries() override { return true; }
    // The base's dispatch: the region's player system handles no message.
    bool DispatchMsg(TDsMsg*, TDsStub*) override { return false; }

    // The player object of a connected entity; an id held already is refused
    // (logged), so that no player object is lost.
    virtual void OnCreate(NetEntity* pEntity);
    // Tells the region stage, then deletes the player object; the main
    // player's reference goes with it.
    virtual void OnDestroy(NetEntity* pEntity);

    CtMainPlayer* GetMainPlayer() const { return m_pMainPlayer; }
    CtPlayer* GetPlayer(int iID) const;
    // The first in id order whose name is exactly the text; null for null.
    CtPlayer* FindPlayerByName(const char* pcName) const;
    // Ascending id; null at the end (and for an empty system).
    CtPlayer* GetFirstPlayer();
    CtPlayer* GetNextPlayer();
    int GetPlayerCount() const { return int(m_kPlayers.size()); }
    void ClearPlayers();

private:
    std::map<int, std::unique_ptr<CtPlayer>> m_kPlayers;
    CtMainPlayer* m_pMainPlayer = nullptr;
    std::map<int, std::unique_ptr<CtPlayer>>::iterator m_itCursor = m_kPlayers.end();
};

} // namespace Nx
