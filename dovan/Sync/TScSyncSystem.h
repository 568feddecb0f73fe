// System 118: keeps synchronised objects and maps in step between their
// owner and the proxies in other applications. It knows every sync base of
// the application by its type-id, runs the proxies' connection process and
// the role switches, keeps one sync stub per peer stub that shares something
// with this application, and handles the fourteen sync messages.
//
// The hosting application registers it and calls SyncProcess from a timer
// with the elapsed seconds; the factory entries go in when the application
// initialises it.
#pragma once

#include "Distributed/TDsSystem.h"
#include "Sync/TScSyncStub.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtContainer.h"

class TScSyncSystem : public TDsSystem, public TScSyncSystemIf
{
    TDS_DECLARE_MSG_MAP(TScSyncSystem, TDsSystem)
public:
    explicit TScSyncSystem(float fUpdatePeriod);
    // The bases live on, detached from the system.
    ~TScSyncSystem() override;

    TUtString GetName() const override { return "SyncSystem"; }
    int GetSystemID() const override { return TSC_SYNC_SYSTEM_ID; }
    void OnStubConnected(TDsMsg* pMsg, TDsStub* pStub) override {}
    // The peer's sync stub goes, and every base bound to it disconnects (reason 3).
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    bool RegisterFactoryEntries() override;

    bool RegisterSyncBase(TScSyncBase* pSyncBase) override;
    bool UnregisterSyncBase(TScSyncBase* pSyncBase) override;
    bool AddConnectingSyncBase(TScSyncBase* pSyncBase) override;
    bool RemoveConnectingSyncBase(TScSyncBase* pSyncBase) override;
    bool AddSwitchingSyncObj(TScSyncObj* pSyncObj) override;
    bool RemoveSwitchingSyncObj(TScSyncObj* pSyncObj) override;
    bool RemoveSwitchingSyncObj(int iSyncTypeID) override;
    TScSyncBase* FindSyncBase(int iSyncTypeID, int iKind) override;
    uint64_t GetRegistryVersion() const override { return m_uRegistryVersion; }

    TDsStub* FindStub(const TUtIntTypeIntID& kStubPair) const override
    {
        return TDsSystem::FindStub(kStubPair);
    }
    TScSyncStub* FindSyncStub(const TUtIntTypeIntID& kStubPair) override
    {
        return m_SyncStubMap.Find(kStubPair);
    }
    TScConnectedSyncBase* AddConnectedSyncBase(TScSyncBase* pSyncBase,
                                               const TUtIntTypeIntID& kStubPair) override;
    void RemoveConnectedSyncBase(TScSyncBase* pSyncBase, TDsStub* pStub, bool bAll) override;
    TScConnectedSyncBase* FindConnectedSyncBase(const TUtIntTypeIntID& kStubPair,
                                                TScSyncBase* pSyncBase) override;
    bool IsConnectedThrough(TScSyncBase* pSyncBase, const TUtIntTypeIntID& kStubPair) override;
    std::vector<TUtIntTypeIntID> PeersOf(TScSyncBase* pSyncBase) override;
    void SendSyncLevelChanged(TScSyncObj* pSyncObj) override;
    float GetUpdatePeriod() const override { return m_fUpdatePeriod; }
    TScStreamingMsgIf* CreateStreamingMsg(int iKind) override;
    bool SendMapMsg(int iMsgID, TDsStub* pStub, TScConnectedSyncMap* pView, TScSyncBase* pSyncMap) override;

    int CountConnectedSyncStubs(TScSyncBase* pSyncBase) { return int(PeersOf(pSyncBase).size()); }
    bool DeleteConnectedSyncStub(const TUtIntTypeIntID& kStubPair);
    int GetSyncStubCount() const { return m_SyncStubMap.Count(); }
    int GetSyncBaseCount() const { return m_SyncBaseMap.Count(); }
    int GetConnectingCount() const { return m_ConnectingMap.Count(); }
    int GetSwitchingCount() const { return m_SwitchingMap.Count(); }

    // The proxies' connection steps, the sync stubs whose period has come,
    // then the role-switch steps.
    void SyncProcess(int iTicks, float fElapsed);

    void DumpSyncStubCount(TUtString& sOut) const;
    void DumpSyncStubs();
    void DumpSyncBases();
    static int GetSyncObjectCount();

protected:
    void RegisterMsgFunctions() override;
    virtual void OnSyncObjConnect(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjDisconnect(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjFirstTimeUpdateAll(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjUpdateChanged(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjSyncLevelChanged(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjSwitchSyncRoleFromOwner(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjSwitchSyncRoleFromProxy(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjSwitchSyncRoleFailRslt(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncObjUpdateOneSyncObj(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncMapConnect(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncMapConnected(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncMapDisconnect(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncMapInsertContainers(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnSyncMapEraseContainers(TDsMsg* pMsg, TDsStub* pStub);

private:
    void ReplySwitchFail(TDsStub* pStub, uint32_t uSyncTypeID, int iCode);
    void DisconnectBoundTo(TUtSafePtrMap<int, TScSyncBase>& bases, TDsStub* pStub);

    TUtSafePtrMap<int, TScSyncBase> m_SyncBaseMap{false};
    TUtSafePtrMap<int, TScSyncBase> m_ConnectingMap{false};
    TUtSafePtrMap<int, TScSyncBase> m_SwitchingMap{false};
    TUtSafePtrMap<TUtIntTypeIntID, TScSyncStub> m_SyncStubMap{true};
    float m_fUpdatePeriod;
    uint64_t m_uRegistryVersion;
};
