// Shared by the entity tests: a stub that records what it is asked to send,
// a middleware sync system that finds such stubs by their pair, an entity
// system that records the notifications it receives, and a game object of
// any entity type.
#pragma once

#include "Entities/VSvEnSyncSystem.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Utility/TUtMemoryStream.h"
#include "testkit/StandInStub.h"

#include "MwTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class RecordingStub : public dvtest::StandInStub
{
public:
    using StandInStub::StandInStub;
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        m_kSent.push_back(pMsg->GetID());
        m_bAllGuaranteed = m_bAllGuaranteed && bGuaranteed;
        TUtMemoryStream s(4096);
        pMsg->SerializeTo(s);
        m_kBodies.push_back(Bits(s));
        return StandInStub::SendMsg(pMsg, bGuaranteed);
    }

    std::vector<int> m_kSent;
    // The bodies sent, as bits.
    std::vector<std::string> m_kBodies;
    bool m_bAllGuaranteed = true;
};

// Stubs are found among those added here.
class StubSyncSystem : public VSvEnSyncSystem
{
public:
    StubSyncSystem() : VSvEnSyncSystem(0.2f) {}
    TDsStub* FindStub(const TUtIntTypeIntID& kPair) const override
    {
        auto it = m_kStubs.find(kPair);
        return it == m_kStubs.end() ? nullptr : it->second;
    }
    void Add(RecordingStub& stub) { m_kStubs[stub.Pair()] = &stub; }

    std::map<TUtIntTypeIntID, TDsStub*> m_kStubs;
};

class RecordingEntitySystem : public VSvEsEntitySystem
{
public:
    void OnObjEntityConnected(VSvGameObjEntity*) override { m_kSeen.push_back("obj connected"); }
    void OnObjEntityDisconnected(VSvGameObjEntity*) override { m_kSeen.push_back("obj disconnected"); }
    void OnObjEntityChanged(VSvGameObjEntity*, uint16_t uTag) override
    {
        m_kSeen.push_back("obj changed " + std::to_string(uTag));
    }
    void OnObjEntityRoleSwitched(VSvGameObjEntity*) override { m_kSeen.push_back("obj switched"); }
    void OnMapEntityInserted(VSvGameMeContainer* p) override
    {
        m_kSeen.push_back("inserted " + std::to_string(p->GetKey()));
    }
    void OnMapEntityErased(VSvGameMeContainer* p) override
    {
        m_kSeen.push_back("erased " + std::to_string(p->GetKey()));
    }
    void OnMapEntityConnected(VSvGameMapEntity*) override { m_kSeen.push_back("map connected"); }

    std::vector<std::string> m_kSeen;
};

class TypedGameEntity : public VSvGameObjEntity
{
public:
    explicit TypedGameEntity(int iType, VSvEsEntitySystem* pSystem = nullptr) : VSvGameObjEntity(pSystem)
    {
        SetEntityTypeValue(iType);
    }
};

inline int EntityKey(int iType, int iID)
{
    return int((uint32_t(iType) << 24) + uint32_t(iID));
}

// The client's entity system with its creation step open to the tests.
class OpenEntitySystem : public VSvCtEntitySystem
{
public:
    using VSvCtEntitySystem::_CreateObjEntity;
};

// Makes a TypedGameEntity of every type but those refused, and records what
// it hears by sync type-id, with the step (m_iStep, kept by the test) of
// each connect request.
class SceneListener : public VSvCtEntityEvent
{
public:
    VSvGameObjEntity* CreateGameEntity(int iEntityType, int iContainerKey) override
    {
        m_kAsked.push_back(iContainerKey);
        return m_kRefused.count(iEntityType) ? nullptr : new TypedGameEntity(iEntityType);
    }
    void OnObjEntityConnecting(VSvGameObjEntity* p) override
    {
        m_kConnecting.push_back(p->SyncTypeID());
        m_kConnectingSteps.push_back(m_iStep);
    }
    void OnObjEntityConnected(VSvGameObjEntity* p) override { m_kConnected.push_back(p->SyncTypeID()); }
    void OnObjEntityRemoved(VSvGameObjEntity* p) override { m_kRemoved.push_back(p->SyncTypeID()); }
    void OnMapEntityConnected(VSvGameMapEntity*) override { ++m_iMapsConnected; }
    void OnMapEntityInserted(VSvGameMeContainer* p) override { m_kInserted.push_back(p->GetKey()); }
    // How many connect requests went out in each step, in step order.
    std::vector<int> PerStep() const
    {
        std::map<int, int> kCounts;
        for (int iStep : m_kConnectingSteps)
            ++kCounts[iStep];
        std::vector<int> k;
        for (const auto& e : kCounts)
            k.push_back(e.second);
        return k;
    }

    std::set<int> m_kRefused;
    int m_iStep = 0;
    std::vector<int> m_kAsked, m_kConnecting, m_kConnectingSteps, m_kConnected, m_kRemoved, m_kInserted;
    int m_iMapsConnected = 0;
};
