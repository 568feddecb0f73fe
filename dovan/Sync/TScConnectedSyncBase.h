// The per-peer views of shared objects and maps that a sync stub keeps: what
// the peer has been sent (per element the change count last sent; per map the
// container ids still to insert or erase), the levels agreed with the peer and
// the flags of the two streaming messages.
#pragma once

#include "Sync/TScBase.h"
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class TScConnectedSyncObj;
class TScSyncBase;
class TScSyncObj;
class TScSyncSystemIf;
class TUtMemoryStream;

// The object views of one sync stub that may have something to send: a
// stream was asked for, their object changed since they were last sent, or
// the pass waits for their object. The stub's passes walk these alone, in
// the order of the views' keys, and not every view they share with the peer:
// a pass costs what changed. A view joins when any of that happens and leaves
// once a pass finds it with nothing left (TScSyncStub).
class TScSendList
{
public:
    TScSendList() = default;
    ~TScSendList();
    TScSendList(const TScSendList&) = delete;
    TScSendList& operator=(const TScSendList&) = delete;

    // A view already on the list stays where it is.
    void Add(TScConnectedSyncObj* pView);
    void Remove(TScConnectedSyncObj* pView);
    int Count() const { return int(m_Views.size()); }

    // A walk over the list, sorted by key unless a pass walks every view
    // instead. Until EndWalk a view that leaves leaves an empty slot (null)
    // behind, and one that joins is walked by the next pass.
    void BeginWalk(bool bInKeyOrder = true);
    size_t WalkSize() const { return m_uWalkSize; }
    TScConnectedSyncObj* At(size_t i) const { return m_Views[i]; }
    // The empty slots go, and the views for which bKeep(view) is false.
    template <class Keep> void EndWalk(Keep bKeep);

private:
    void _Reindex();

    std::vector<TScConnectedSyncObj*> m_Views;
    size_t m_uWalkSize = 0;
    bool m_bWalking = false;
};

class TScConnectedSyncBase
{
public:
    // A null base is a programming error (reported, asserted).
    explicit TScConnectedSyncBase(TScSyncBase* pSyncBase);
    virtual ~TScConnectedSyncBase() = default;
    TScConnectedSyncBase(const TScConnectedSyncBase&) = delete;
    TScConnectedSyncBase& operator=(const TScConnectedSyncBase&) = delete;

    // The base part: the base's type-id and no count sent yet.
    virtual void Reset(TScSyncBase* pSyncBase, bool bResetBase);

    int32_t GetSyncTypeID() const { return m_iSyncTypeID; }
    uint16_t GetLastSentChangeCount() const { return m_uLastSentChangeCount; }
    void SetLastSentChangeCount(uint16_t uCount) { m_uLastSentChangeCount = uCount; }

    // The registered base of the view's type-id and of that kind, as
    // FindSyncBase answers it; remembered while the registry's version stays.
    TScSyncBase* FindBase(TScSyncSystemIf* pSyncSystem, int iKind);

    bool WriteSyncTypeID(TUtMemoryStream& stream) const;
    // A peer's 32 bits; a short read is logged and answers false.
    static bool ReadSyncTypeID(TUtMemoryStream& stream, int32_t& iSyncTypeID);
    void Dump() const;

private:
    int32_t m_iSyncTypeID = 0;
    uint16_t m_uLastSentChangeCount = TSC_NO_CHANGE;
    // FindBase's last answer, its kind and the registry version it held for.
    TScSyncBase* m_pFoundBase = nullptr;
    uint64_t m_uFoundVersion = 0;
    int m_iFoundKind = 0;
};

// The change count last sent of one element. A view keeps its elements side
// by side, one after another, as the object's elements are numbered.
class _TScConnectedSyncElement
{
public:
    void MarkSent(uint16_t uCount) { m_uLastSent = uCount; }
    // One less than it was (65529 from 0), so that the element differs again.
    void UndoSent()
    {
        m_uLastSent = m_uLastSent == 0 ? uint16_t(TSC_MAX_CHANGE_COUNT - 1) : uint16_t(m_uLastSent - 1);
    }
    uint16_t GetLastSent() const { return m_uLastSent; }
    // The view's next element, null after the last.
    _TScConnectedSyncElement* Next() { return m_bLast ? nullptr : this + 1; }

private:
    friend class TScConnectedSyncObj;
    uint16_t m_uLastSent = TSC_NO_CHANGE;
    bool m_bLast = false;
};

class TScConnectedSyncObj : public TScConnectedSyncBase
{
public:
    // Stream kinds: 0 first full update, 1 update-changed.
    enum
    {
        STREAM_FIRST_UPDATE = 0,
        STREAM_UPDATE_CHANGED = 1,
    };

    explicit TScConnectedSyncObj(TScSyncObj* pSyncObj);
    // Leaves its send list and its base's list of views.
    ~TScConnectedSyncObj() override;

    // Levels 100 and 0, flags cleared, one view element per element of the object.
    void Reset(TScSyncBase* pSyncBase, bool bResetBase) override;

    // The send list of the stub that holds the view (none: never listed).
    void SetSendList(TScSendList* pList) { m_pSendList = pList; }
    // Onto the send list, if not there yet.
    void QueueToSend()
    {
        if (m_pSendList != nullptr && m_iSendIndex < 0)
            m_pSendList->Add(this);
    }
    bool IsQueuedToSend() const { return m_iSendIndex >= 0; }
    // Its object's IsSyncTo may answer otherwise since the last pass asked.
    void SetSyncToPending(bool bPending) { m_bSyncToPending = bPending; }
    bool IsSyncToPending() const { return m_bSyncToPending; }
    // The base whose changes put this view on its send list (null: none).
    void LinkBase(TScSyncBase* pSyncBase);
    TScSyncBase* GetLinkedBase() const { return m_pLinkedBase; }

    void SetSyncLevels(int iSyncLevelDL, int iSyncLevelUL); // 0..100 each (asserted)
    int32_t GetDownloadLevel() const { return m_iSyncLevelDL; }
    int32_t GetUploadLevel() const { return m_iSyncLevelUL; }
    // Last sent := the current flag, then the flag := bActive.
    void SetActive(bool bActive)
    {
        m_bLastSentActive = m_bActive;
        m_bActive = bActive;
    }
    bool IsActive() const { return m_bActive; }
    bool GetLastSentActive() const { return m_bLastSentActive; }
    void SetUpdateChangedEnabled(bool bOn)
    {
        m_bUpdateChangedEnabled = bOn;
        if (bOn)
            QueueToSend();
    }
    bool IsUpdateChangedEnabled() const { return m_bUpdateChangedEnabled; }

    // Stream kinds are asserted in [0, 2). A stream message numbers its
    // passes from 1; a view keeps the number of the pass that last wrote it
    // (0: none), so that a new pass needs no walk to clear the marks.
    void RequestStream(int iMsgID);
    // Not pending; written in pass uPass (0: not written).
    void DoneStream(int iMsgID, uint64_t uPass);
    bool IsStreamPending(int iMsgID) const;
    bool IsStreamWrittenIn(int iMsgID, uint64_t uPass) const;
    void ClearStreamWritten(int iMsgID);
    void UndoAllSent();

    // The view element of element index i (null outside the elements).
    _TScConnectedSyncElement* GetElement(int i)
    {
        return i >= 0 && size_t(i) < m_Elements.size() ? &m_Elements[size_t(i)] : nullptr;
    }
    _TScConnectedSyncElement* FirstElement() { return m_Elements.empty() ? nullptr : m_Elements.data(); }
    int GetElementCount() const { return int(m_Elements.size()); }

private:
    friend class TScSendList;
    static void CheckStreamKind(int iMsgID);

    std::vector<_TScConnectedSyncElement> m_Elements;
    int32_t m_iSyncLevelDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    int32_t m_iSyncLevelUL = 0;
    bool m_bUpdateChangedEnabled = false;
    bool m_bActive = true;
    bool m_bLastSentActive = true;
    bool m_abStreamPending[TScBase::TOTAL_STREAMING_MESSAGE] = {};
    uint64_t m_auWrittenPass[TScBase::TOTAL_STREAMING_MESSAGE] = {};
    TScSendList* m_pSendList = nullptr;
    // The place on the send list, -1 off it.
    int32_t m_iSendIndex = -1;
    TScSyncBase* m_pLinkedBase = nullptr;
    bool m_bSyncToPending = false;
};

template <class Keep> void TScSendList::EndWalk(Keep bKeep)
{
    m_bWalking = false;
    size_t uOut = 0;
    for (size_t i = 0; i < m_Views.size(); ++i)
    {
        TScConnectedSyncObj* pView = m_Views[i];
        if (pView == nullptr)
            continue;
        if (!bKeep(pView))
        {
            pView->m_iSendIndex = -1;
            continue;
        }
        pView->m_iSendIndex = int32_t(uOut);
        m_Views[uOut++] = pView;
    }
    m_Views.resize(uOut);
    m_uWalkSize = 0;
}

class TScConnectedSyncMap : public TScConnectedSyncBase
{
public:
    explicit TScConnectedSyncMap(TScSyncBase* pSyncMap);

    // Clears connected sent; the id sets stay.
    void Reset(TScSyncBase* pSyncBase, bool bResetBase) override;

    // An id is either to insert or to erase, whichever came last.
    void AddInserted(int32_t iContainerID)
    {
        m_Erased.erase(iContainerID);
        m_Inserted.insert(iContainerID);
    }
    void AddErased(int32_t iContainerID)
    {
        m_Inserted.erase(iContainerID);
        m_Erased.insert(iContainerID);
    }
    std::set<int32_t>& Inserted() { return m_Inserted; }
    std::set<int32_t>& Erased() { return m_Erased; }
    void SetConnectedSent(bool bSent) { m_bConnectedSent = bSent; }
    bool IsConnectedSent() const { return m_bConnectedSent; }

private:
    std::set<int32_t> m_Inserted;
    std::set<int32_t> m_Erased;
    bool m_bConnectedSent = false;
};
