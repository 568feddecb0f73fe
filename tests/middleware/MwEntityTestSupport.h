// Shared by the entity tests: a stub that records what it is asked to send,
// a middleware sync system that finds such stubs by their pair, an entity
// system that records the notifications it receives, and a game object of
// any entity type.
#pragma once

#include "Entities/VSvEnSyncSystem.h"
#include "Entities/VSvGameEntity.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "testkit/StandInStub.h"

#include <map>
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
        return StandInStub::SendMsg(pMsg, bGuaranteed);
    }

    std::vector<int> m_kSent;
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
