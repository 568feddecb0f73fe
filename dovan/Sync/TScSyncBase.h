// What a synchronised object and a synchronised map share: the sync type-id
// that names the same thing in every process, the role (owner or proxy), the
// stub through which a proxy is bound to its owner, the proxy's connection
// process, disconnection, and the 16-bit change count.
#pragma once

#include "Sync/TScBase.h"
#include "Utility/TUtIntTypeIntID.h"

#include <cstdint>
#include <vector>

class TDsStub;
class TScConnectedSyncObj;
class TScSyncSystemIf;

class TScSyncBase
{
public:
    enum
    {
        SYNC_KIND_OBJ = 1,
        SYNC_KIND_MAP = 2,
    };
    // Seconds a proxy may take to connect; then it gives up with reason 1.
    static constexpr float CONNECT_TIMEOUT = 21600.0f;
    static constexpr float CONNECT_RETRY_INTERVAL = 2.0f;

    explicit TScSyncBase(TScSyncSystemIf* pSyncSystem);
    // Deriving classes clear the type-id first, while their hooks still exist.
    virtual ~TScSyncBase();
    TScSyncBase(const TScSyncBase&) = delete;
    TScSyncBase& operator=(const TScSyncBase&) = delete;

    virtual int GetSyncKind() const = 0;
    virtual void OnSyncConnected() = 0;
    virtual void OnSyncDisconnected(int iReason) = 0;
    virtual bool SendConnectMsg(TDsStub* pStub) = 0;
    virtual bool SendDisconnectMsg(TDsStub* pStub) = 0;

    // Registers under type << 24 | id (asserted: a sync system, not both 0,
    // type 0..255, id 0..2^24 - 1); a type-id set before is cleared first.
    void SetSyncTypeID(int iSyncType, int iSyncID);
    void SetSyncTypeID(int iSyncTypeID);
    // Disconnects from everyone (reason 4) and unregisters.
    void ClearSyncTypeID();
    int SyncTypeID() const { return m_iSyncTypeID; }
    int GetSyncType() const { return m_iSyncTypeID >> 24; }
    int GetSyncID() const { return m_iSyncTypeID & int(TScBase::MAX_SYNCBASE_ID); }

    TScSyncSystemIf* GetSyncSystem() const { return m_pSyncSystem; }
    void SetSyncSystem(TScSyncSystemIf* pSyncSystem) { m_pSyncSystem = pSyncSystem; }

    int32_t GetSyncRole() const { return m_iSyncRole; }
    bool IsProxy() const { return m_iSyncRole == SYNC_ROLE_PROXY; }
    int32_t GetConnectionState() const { return m_iConState; }
    const TUtIntTypeIntID& ConnectSyncStubID() const { return m_ConnectStubID; }
    float GetConnectElapsed() const { return m_fConnectElapsed; }

    // Makes this a proxy of the owner behind the pair; its connect message
    // goes out once fFirstDelay has passed. False when already connected
    // through that pair.
    bool Connect(const TUtIntTypeIntID& kStubPair, float fFirstDelay);
    // One step of a proxy's connection process.
    void _ConnectProcess(int iTicks, float fElapsed);
    // Reasons: 1 time-out, 2 refused by the owner, 3 peer lost, 4 local.
    void Disconnect(int iReason, bool bSend, bool bNotify, TDsStub* pStub, bool bAll);
    void DisconnectStub(TDsStub* pStub);
    void DisconnectStub(const TUtIntTypeIntID& kStubPair);
    TDsStub* FindStub(const TUtIntTypeIntID& kStubPair) const;
    bool IsConnectedThrough(const TUtIntTypeIntID& kStubPair) const;
    // The peers that hold a view of this base.
    std::vector<TDsStub*> GetPeerStubs() const;

    uint16_t GetChangeCount() const { return m_uChangeCount; }
    void SetChangeCount(uint16_t uCount)
    {
        m_uChangeCount = uCount;
        QueueSendViews();
    }
    void AdvanceSyncChangeCount()
    {
        m_uChangeCount = TScNextChangeCount(m_uChangeCount);
        QueueSendViews();
    }
    // Every view linked to this base onto its stub's send list: the next
    // pass of each looks at it.
    void QueueSendViews()
    {
        if (!m_SendViews.empty())
            _QueueSendViews(false);
    }

    // The sync system's handlers set these when messages arrive.
    void SetSyncRole(int32_t iRole) { m_iSyncRole = iRole; }
    void SetConnectionState(int32_t iState) { m_iConState = iState; }
    void SetConnectSyncStubID(const TUtIntTypeIntID& kStubPair) { m_ConnectStubID = kStubPair; }

    // "type.id", then the peers' "stubtype.stubid" separated by ",".
    void Dump() const;
    static int GetLiveCount();

    static TUtIntTypeIntID StubPairOf(const TDsStub* pStub);

protected:
    // bSyncTo: the views ask the object's IsSyncTo again.
    void _QueueSendViews(bool bSyncTo);

    TScSyncSystemIf* m_pSyncSystem;

private:
    friend class TScConnectedSyncObj;

    // The object views whose send lists hear of this base's changes
    // (TScConnectedSyncObj::LinkBase).
    std::vector<TScConnectedSyncObj*> m_SendViews;
    int32_t m_iSyncTypeID = 0;
    int32_t m_iSyncRole = SYNC_ROLE_OWNER;
    TUtIntTypeIntID m_ConnectStubID;
    int32_t m_iConState = CON_STATE_DISCONNECTED;
    float m_fConnectElapsed = 0;
    float m_fResendTimer = 0;
    float m_fResendInterval = 0;
    uint16_t m_uChangeCount = TSC_NO_CHANGE;
};
