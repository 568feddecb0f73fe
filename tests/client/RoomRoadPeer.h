// Player A beside the window client of a room road: a client stage of its
// own, without the program's UI, that logs in at the server (as bob) and
// takes room 8 with the feature systems a test gives it; the road steps and
// drops it with the client.
#pragma once

#include "RoomRoadXvfb.h"

#include "base/FeatureHost.h"
#include "player/PlayerMsgs.h"
#include "player/PlayerSystem.h"

#include "Client/VSvCtClient.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"

#include <memory>
#include <string>

namespace ClientXvfbTest
{
// Two players in room 8 of match 1001, whose players may chat: the first
// client to connect takes alice (Bee, player 5), the second bob (Amy, player
// 6); a test's own entries follow.
inline std::string TwoPlayerRoomScenario(const std::string& sMore)
{
    return "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "ACCOUNTS = alice, 1001, bob, 1002;\n"
           "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
           "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001,\n"
           "          6, 1002, \"Amy\", 12, 2, 0, 0, 500, 70, 1001;\n"
           "ENTERRESULTS = 8, 0;\n" +
           sMore;
}

// Every entity the region lists becomes a plain replica.
class PlainReplicas : public VSvCtEntityEvent
{
public:
    VSvGameObjEntity* CreateGameEntity(int iType, int) override
    {
        auto* pEntity = new VSvGameObjEntity();
        pEntity->SetEntityTypeValue(iType);
        return pEntity;
    }
};

// A derived peer takes its systems in its constructor and leaves them in
// its destructor, before they go.
class RoomPeer : public VSvCtClient, public Nx::FeatureHost
{
public:
    RoomPeer(int iPort, Nx::CtTableCenter* pTables) : m_pTables(pTables)
    {
        GetEntitySystem()->SetListener(&m_kEntities);
        TUtString sPort;
        sPort.Format("%d", iPort);
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", sPort);
    }
    ~RoomPeer() override { GetEntitySystem()->Clear(); }
    int OnRegionIdentified(int) override { return 1; }
    void Step(int iCount, float fDt)
    {
        RunSystems(iCount, fDt);
        OnSyncTimer(GetSyncTimer(), 1, fDt);
    }
    Nx::CtTableCenter* GetTables() override { return m_pTables; }
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return VSvCtClient::SendToCommunity(&msg); }
    bool SendToGamebase(TDsMsg& msg) override { return VSvCtClient::SendToGamebase(&msg); }

protected:
    template <class System> void Take(System& kSystem)
    {
        kSystem.SetFeatureHost(this);
        RegisterSystem(&kSystem);
    }

private:
    PlainReplicas m_kEntities;
    Nx::CtTableCenter* m_pTables;
};

template <class Peer> class RoomRoadWithPeer : public RoomRoadXvfb
{
protected:
    void TearDown() override
    {
        m_pPeer.reset();
        RoomRoadXvfb::TearDown();
    }
    void DropPeers() override
    {
        m_pPeer.reset();
        DropClient();
    }
    void StepPeers(float fDt) override
    {
        if (m_pPeer)
            m_pPeer->Step(m_iCount, fDt);
        StepClient(fDt);
    }

    // The peer made, A logs in and enters room 8 as player 6 (account
    // 1002), until the client's room lists it.
    void PeerEntersRoomEight()
    {
        ASSERT_TRUE(m_pPeer->Initialize());
        ASSERT_TRUE(m_pPeer->GetMasterLoginConnection()->Go(false, false, true, true));
        // A asks for the room as the lobby does, once its gamebase link runs:
        // the stub exists while it still connects, and a request sent then goes
        // ahead of A's identity and the gamebase drops it unanswered.
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                TDsStub* pStub = m_pPeer->GetGamebaseStub();
                return pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING;
            },
            600))
            << Dump();
        Nx::SPRMSG_ENTER_REGION kEnter;
        kEnter.m_iPlayerID = 6;
        kEnter.m_iRegionID = 8;
        kEnter.m_iAccountID = 1002;
        ASSERT_TRUE(m_pPeer->VSvCtClient::SendToGamebase(&kEnter));
        ASSERT_TRUE(RoundsUntil([this] { return Region()->GetPlayerSystem()->GetPlayer(6) != nullptr; }, 600))
            << Dump();
    }

    std::unique_ptr<Peer> m_pPeer;
};
} // namespace ClientXvfbTest
