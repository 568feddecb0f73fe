// What the sync bases and sync stubs ask of the sync system: the registries
// of bases, of connecting proxies and of switching objects, the per-peer sync
// stubs with their connected views, the stub lookup and the update period.
// The sync system implements it; tests put a fake in its place.
#pragma once

#include "Utility/TUtIntTypeIntID.h"

#include <cstdint>
#include <vector>

class TDsStub;
class TScSyncBase;
class TScSyncObj;
class TScSyncStub;
class TScConnectedSyncBase;
class TScConnectedSyncMap;
class TScStreamingMsgIf;

class TScSyncSystemIf
{
public:
    virtual ~TScSyncSystemIf() = default;

    virtual bool RegisterSyncBase(TScSyncBase* pSyncBase) = 0;
    virtual bool UnregisterSyncBase(TScSyncBase* pSyncBase) = 0;
    virtual bool AddConnectingSyncBase(TScSyncBase* pSyncBase) = 0;
    virtual bool RemoveConnectingSyncBase(TScSyncBase* pSyncBase) = 0;
    virtual bool AddSwitchingSyncObj(TScSyncObj* pSyncObj) = 0;
    virtual bool RemoveSwitchingSyncObj(TScSyncObj* pSyncObj) = 0;
    virtual bool RemoveSwitchingSyncObj(int iSyncTypeID) = 0;
    // Null when absent or of another kind (1 object, 2 map).
    virtual TScSyncBase* FindSyncBase(int iSyncTypeID, int iKind) = 0;
    // A number that moves on whenever a base is registered or unregistered,
    // never the same in two registries; 0 for a registry that keeps none. A
    // view remembers what FindSyncBase gave it under a number and asks again
    // only once the number moved on.
    virtual uint64_t GetRegistryVersion() const { return 0; }

    // The peer stub of a (stub type, stub id) pair.
    virtual TDsStub* FindStub(const TUtIntTypeIntID& kStubPair) const = 0;
    virtual TScSyncStub* FindSyncStub(const TUtIntTypeIntID& kStubPair) = 0;
    // The view of the base in the pair's sync stub, both made when missing.
    virtual TScConnectedSyncBase* AddConnectedSyncBase(TScSyncBase* pSyncBase,
                                                       const TUtIntTypeIntID& kStubPair) = 0;
    // Drops the view from that peer (pStub), from the base's connect stub's
    // peer (no stub), or from every peer (bAll).
    virtual void RemoveConnectedSyncBase(TScSyncBase* pSyncBase, TDsStub* pStub, bool bAll) = 0;
    virtual TScConnectedSyncBase* FindConnectedSyncBase(const TUtIntTypeIntID& kStubPair,
                                                        TScSyncBase* pSyncBase) = 0;
    virtual bool IsConnectedThrough(TScSyncBase* pSyncBase, const TUtIntTypeIntID& kStubPair) = 0;
    // The peer pairs of the sync stubs that hold a view of the base, in pair order.
    virtual std::vector<TUtIntTypeIntID> PeersOf(TScSyncBase* pSyncBase) = 0;
    // Gives the object's new levels to its views and, on a connected proxy,
    // tells the owner.
    virtual void SendSyncLevelChanged(TScSyncObj* pSyncObj) = 0;
    virtual float GetUpdatePeriod() const = 0;

    // The messages a sync stub sends: a new streaming message of a kind
    // (0 first full update, 1 update-changed), and a map message (104 insert,
    // 105 erase containers) for one view, answering whether it was sent.
    virtual TScStreamingMsgIf* CreateStreamingMsg(int iKind) = 0;
    virtual bool SendMapMsg(int iMsgID, TDsStub* pStub, TScConnectedSyncMap* pView,
                            TScSyncBase* pSyncMap) = 0;
};
