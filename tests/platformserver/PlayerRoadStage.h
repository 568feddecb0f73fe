// A stage that takes its region as the client's region stage does, with the
// player system: its player entities become the system's players, the one
// of the stage's player id the main player. The road tests of feature
// systems register theirs beside it and act once the main player is there.
#pragma once

#include "base/FeatureHost.h"
#include "player/NetEntity.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"

#include "Client/VSvCtClient.h"
#include "EntitySystem/VSvEsEntitySystem.h"

#include <string>

class PlayerRoadStage : public VSvCtClient, public VSvCtEntityEvent
{
public:
    PlayerRoadStage(int iMasterLoginPort, int iPlayerID)
    {
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iMasterLoginPort).c_str());
        SetPlayerID(iPlayerID);
        GetEntitySystem()->SetListener(this);
        RegisterSystem(&m_kPlayers);
    }
    ~PlayerRoadStage() override
    {
        GetEntitySystem()->Clear();
        m_kPlayers.ClearPlayers();
        UnregisterSystem(&m_kPlayers);
    }
    int OnRegionIdentified(int /*iRegionID*/) override { return 1; }
    void Step(int iCount, float fDt)
    {
        RunSystems(iCount, fDt);
        OnSyncTimer(GetSyncTimer(), 1, fDt);
        if (!m_bMainPlayerSeen && m_kPlayers.GetMainPlayer() != nullptr)
        {
            m_bMainPlayerSeen = true;
            OnMainPlayer();
        }
    }

    VSvGameObjEntity* CreateGameEntity(int iEntityType, int /*iContainerKey*/) override
    {
        return new Nx::NetEntity(iEntityType);
    }
    void OnObjEntityConnecting(VSvGameObjEntity* pEntity) override
    {
        const bool bOwn = (pEntity->SyncTypeID() & 0xFFFFFF) == GetPlayerID();
        pEntity->SetSyncLevels(bOwn ? 80 : 40, bOwn ? 60 : 20);
    }
    void OnObjEntityConnected(VSvGameObjEntity* pEntity) override
    {
        if (pEntity->GetEntityType() == Nx::PLAYER_ENTITY_TYPE)
            m_kPlayers.OnCreate(static_cast<Nx::NetEntity*>(pEntity));
    }
    void OnObjEntityRemoved(VSvGameObjEntity* pEntity) override
    {
        m_kPlayers.OnDestroy(dynamic_cast<Nx::NetEntity*>(pEntity));
    }

protected:
    // Once, the first step that finds the main player.
    virtual void OnMainPlayer() {}

    Nx::CtPlayerSystem m_kPlayers;

private:
    bool m_bMainPlayerSeen = false;
};

// A player stage that hosts the feature systems registered on it as the
// region stage does: the tables given, its main player, its own stubs. The
// test's stage adds its UI.
class HostRoadStage : public PlayerRoadStage, public Nx::FeatureHost
{
public:
    HostRoadStage(int iMasterLoginPort, int iPlayerID, Nx::CtTableCenter& kTables)
        : PlayerRoadStage(iMasterLoginPort, iPlayerID), m_kTables(kTables)
    {
    }

    Nx::CtTableCenter* GetTables() override { return &m_kTables; }
    Nx::Player* GetMainPlayer() override { return m_kPlayers.GetMainPlayer(); }
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return VSvCtClient::SendToCommunity(&msg); }

protected:
    // The system hosted here and showing on the panels, registered.
    template <class System, class Panels> void Host(System& kSystem, Panels* pPanels)
    {
        kSystem.SetFeatureHost(this);
        kSystem.SetRoomPanels(pPanels);
        RegisterSystem(&kSystem);
    }

    Nx::CtTableCenter& m_kTables;
};
