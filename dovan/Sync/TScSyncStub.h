// One per peer stub that shares objects or maps with this process: the
// connected views of what that peer shares, and the update step that sends
// it, once per update period, first the full contents that connections asked
// for, then the changed elements of every shared object, then the map
// updates.
#pragma once

#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScViewMap.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"

#include <cstdint>
#include <memory>

class TDsMsg;
class TDsStub;
class TScSyncBase;
class TScSyncStub;
class TScSyncSystemIf;

// What a sync stub asks of a streaming message (a first full update or an
// update-changed): it walks the object views bound to it and each fill puts
// as many objects' records in as fit.
class TScStreamingMsgIf
{
public:
    virtual ~TScStreamingMsgIf() = default;
    virtual TDsMsg* GetMsg() = 0;
    virtual void BindViews(TScViewMap* pViews) = 0;
    // The walk goes over the views of the list (sorted, BeginWalk) instead
    // of every view of the map, with the same result.
    virtual void BindSendList(TScSendList* pList) {}
    virtual void UnbindViews() = 0;
    // The message's written flag off on every object view.
    virtual void ClearWrittenFlags(TScSyncStub* pSyncStub) = 0;
    virtual void SetAllDone(bool bDone) = 0;
    virtual bool IsAllDone() const = 0;
    // One fill; true when it wrote something to send.
    virtual bool Serialize(TScSyncStub* pSyncStub) = 0;
    virtual void ResetSendStream() = 0;
    // Every view written in this pass counts as not sent again.
    virtual void UndoSerializeTo(TScSyncStub* pSyncStub) = 0;
};

class TScSyncStub
{
public:
    enum
    {
        STREAM_FIRST_UPDATE = 0,
        STREAM_UPDATE_CHANGED = 1,
    };
    // Update-changed waits at most this many steps for a congested link.
    static constexpr int BUSY_LIMIT = 16;
    static constexpr int BUSY_QUEUED_PACKETS = 30;

    // The two streaming messages come from the sync system.
    TScSyncStub(const TUtIntTypeIntID& kStubPair, TScSyncSystemIf* pSyncSystem, float fPeriod);
    virtual ~TScSyncStub();
    TScSyncStub(const TScSyncStub&) = delete;
    TScSyncStub& operator=(const TScSyncStub&) = delete;

    // By the base's kind; an existing view is reset, another kind gives null.
    TScConnectedSyncBase* AddConnectedView(TScSyncBase* pSyncBase);
    void RemoveConnectedView(TScSyncBase* pSyncBase);
    TScConnectedSyncBase* FindConnectedView(TScSyncBase* pSyncBase) const;
    TScViewMap& GetObjectViews() { return m_ObjViews; }
    TScSendList& GetSendList() { return m_SendList; }
    TScViewMap& GetMapViews() { return m_MapViews; }
    int GetViewCount() const { return m_ObjViews.Count() + m_MapViews.Count(); }

    const TUtIntTypeIntID& GetStubPair() const { return m_StubPair; }
    TScSyncSystemIf* GetSyncSystem() const { return m_pSyncSystem; }
    bool IsSendFailed() const { return m_bSendFailed; }
    void SetSendFailed(bool bFailed) { m_bSendFailed = bFailed; }
    float GetElapsed() const { return m_fElapsed; }
    void SetElapsed(float fElapsed) { m_fElapsed = fElapsed; }
    float GetPeriod() const { return m_fPeriod; }
    int GetBusyCount() const { return m_iBusyCount; }

    // One update step. The peer stub is looked up by its pair every time, so
    // a stub that went is never used.
    void Update();
    void SendFirstTimeUpdateAll(TDsStub* pStub);
    void SendUpdateChangedMsg(TDsStub* pStub);
    void UpdateMaps(TDsStub* pStub);

    // "type.id--" and the object views' "type.id", separated by ", ".
    void Dump() const;

private:
    // One streaming pass; false when a send failed (everything written in
    // the pass is undone).
    bool _SendStreaming(TScStreamingMsgIf& msg, TDsStub* pStub);
    static bool IsLinkBusy(TDsStub* pStub);

    // Whether a pass may still have something to send of the view.
    bool _HasWork(TScConnectedSyncObj* pView);

    std::unique_ptr<TScStreamingMsgIf> m_pFirstUpdateMsg;
    std::unique_ptr<TScStreamingMsgIf> m_pUpdateChangedMsg;
    // Before the views, which leave it as they go.
    TScSendList m_SendList;
    TScViewMap m_ObjViews{true};
    TScViewMap m_MapViews{true};
    TUtIntTypeIntID m_StubPair;
    TScSyncSystemIf* m_pSyncSystem;
    float m_fElapsed;
    float m_fPeriod;
    int m_iBusyCount = 0;
    bool m_bSendFailed = false;
};
