// A synchronised object: a sync base made of elements (synchronised values).
// It writes and reads the content block the update messages carry (all
// elements or only the changed ones, filtered by level and direction), the
// element-list block that describes the elements themselves, and runs the
// role switch between owner and proxy.
//
// Content block, b = element index bits, N = element count: a count in b
// bits; the full form then has the selected values in list order and the
// active flag (1 bit, not counted); the changed form has entries of an index
// in b bits and the value, and optionally index N with the active flag.
// Element-list block: a count in 32 bits, then per element its type code in
// 3 bits and its record body.
#pragma once

#include "Sync/TScElement.h"
#include "Sync/TScSyncBase.h"

#include <cstdint>
#include <set>
#include <vector>

class TScConnectedSyncObj;
class TUtMemoryStream;

// What one WriteContent writes of an object for a view: every selected
// element or the changed ones, selected by the download levels or the upload
// ones, the active flag when it changed, and the changes even of an inactive
// view. Small enough to pass by value on the sync pass.
struct TScWriteOptions
{
    bool bFull = false;
    bool bDownload = true;
    bool bActiveFlag = true;
    bool bForce = false;
};

class TScSyncObj : public TScSyncBase, public TScElementOwner
{
public:
    // The content and element-list estimates must fit the update messages' buffers.
    static constexpr int32_t MAX_CONTENT_BYTES = 14336;
    // Seconds an owner waits for the proxy's answer to its switch offer.
    static constexpr float SWITCH_OWNER_TIMEOUT = 300.0f;

    explicit TScSyncObj(TScSyncSystemIf* pSyncSystem = nullptr);
    ~TScSyncObj() override;

    int GetSyncKind() const override { return SYNC_KIND_OBJ; }
    void OnSyncConnected() override {}
    void OnSyncDisconnected(int iReason) override {}
    bool SendConnectMsg(TDsStub* pStub) override;
    bool SendDisconnectMsg(TDsStub* pStub) override;
    virtual void OnSyncNotify(uint16_t uNotifyTag) {}
    virtual void OnSyncElementChanged(int iIndex, TScElement* pElement) {}
    virtual void OnSyncActiveChanged(bool bActive) {}
    void OnElementChanged(TScElement* pElement) override {}
    virtual void OnSwitchSyncRoleFail(int iErrorCode) {}
    virtual void OnSyncRoleSwitched() {}
    virtual bool AcceptSyncLevels(TDsStub* pStub, int iSyncLevelDL, int iSyncLevelUL) { return true; }
    // Whether an owner hands its role to a proxy that asks without an offer.
    virtual bool AcceptSwitchSyncRole(TDsStub* pStub) { return false; }
    // Whether the peer gets this object's changes. An override calls
    // SyncToChanged when its answer may have changed: the update passes look
    // only at views whose object told them of something.
    virtual bool IsSyncTo(TDsStub* pStub) { return true; }
    void SyncToChanged();
    // 1 TScInteger, 2 TScFloat, 3 TScString of 1024 bytes, 4 TScLongLong; else null.
    virtual TScElement* CreateSyncElement(int iType);

    // The element owner's side.
    int32_t GetSyncRole() const override { return TScSyncBase::GetSyncRole(); }
    int32_t GetUploadLevel() const override { return m_iSyncLevelUL; }
    bool IsConnectedThroughConnectStub() const override;
    void AdvanceChangeCount() override { AdvanceSyncChangeCount(); }

    // Sets the element's owner and appends it; whoever made it still owns it.
    void AddSyncElement(TScElement* pElement);
    TScElement* FindSyncElement(int32_t iElementID);
    TScElement* FindSyncElement(int32_t iElementID, int iType);
    TScElement* GetSyncElement(int iIndex)
    {
        return iIndex >= 0 && size_t(iIndex) < m_Elements.size() ? m_Elements[size_t(iIndex)] : nullptr;
    }
    int GetSyncElementCount() const { return int(m_Elements.size()); }
    int32_t GetElementIndexBits() const { return m_iElementIndexBits; }
    int32_t GetAllElementsMaxBits() const { return _m_iAllElementsMaxBits; }
    // The largest GetAllElementsMaxBits any object of the process has had.
    static int32_t GetLargestMaxBits();

    void SetSyncLevels(int iSyncLevelDL, int iSyncLevelUL);
    int32_t GetDownloadLevel() const { return m_iSyncLevelDL; }
    // The levels differ from those the last connect request carried.
    bool LevelsDifferFromRequest() const
    {
        return m_iSyncLevelDL != m_iRequestedDL || m_iSyncLevelUL != m_iRequestedUL;
    }

    // A failed write puts the stream back (position and end) where it began.
    bool SerializeSyncElementList(TUtMemoryStream& stream, bool bWithDefinitions, bool bWithValues);
    // Peer data: an unknown type code, a list that would outgrow the update
    // messages or a count the bits cannot hold fails the read (logged); the
    // elements read before stay added.
    bool UnSerializeSyncElementList(TUtMemoryStream& stream);
    bool CopySyncElementList(TScSyncObj* pOther, bool bCreateMissing);

    bool WriteContent(TUtMemoryStream* pStream, TScConnectedSyncObj* pView, TScWriteOptions kWrite);
    bool ReadContent(TUtMemoryStream* pStream, TScConnectedSyncObj* pView, bool bFull, bool bDownload);
    // After an update-changed was read: the element hooks (ascending index),
    // the tag hooks (ascending tag), CommitAll, then the active hook.
    void ApplyReceivedContent();
    bool IsActive() const { return m_bActive; }

    bool IsReadyToSend() const { return !IsProxy() || GetConnectionState() == CON_STATE_CONNECTED; }
    void SetElementsLocked(bool bLocked);
    void CommitAll();

    // Switch states: 0 idle, 1 owner asked to hand over, 2 owner offered and
    // waits, 3 proxy asked to take over, 4 proxy asked its owner. The state
    // returns to 0 when a switch ends or fails, so an object can switch again.
    bool SwitchSyncRoleToOwner(const TUtIntTypeIntID& kStubPair, int iSyncLevelDL, int iSyncLevelUL);
    void _SwitchSyncRoleProcess(int iTicks, float fElapsed);
    void SwitchSyncRole(int iNewRole, const TUtIntTypeIntID& kStubPair, int iSyncLevelDL, int iSyncLevelUL,
                        TScConnectedSyncObj* pView);
    int32_t GetSwitchState() const { return m_iSwitchState; }
    // The peer refused the switch: the state returns to 0, then the hook runs.
    void FailSwitchSyncRole(int iErrorCode) { FailSwitch(iErrorCode); }
    const TUtIntTypeIntID& SwtichSyncStubID() const { return m_SwitchStubID; }

    void DumpObj() const;
    static int GetLiveObjCount();

private:
    bool IsSelected(const TScElement* pElement, const TScConnectedSyncObj* pView, bool bDownload) const;
    void _CalculateAllElementsMaxBits();
    // The estimate with one more element of uExtraBits.
    int64_t EstimateBits(int iCount, int64_t llBitSum) const;
    void SetSwitchState(int iState);
    void EndSwitch();
    void FailSwitch(int iErrorCode);

    // In element-index order. An array, not a list through the elements: an
    // entity's member elements are gone before the object's own members, and
    // a list would touch them on its way out.
    std::vector<TScElement*> m_Elements;
    int32_t m_iSyncLevelDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    int32_t m_iSyncLevelUL = 0;
    int32_t m_iRequestedDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    int32_t m_iRequestedUL = 0;
    TUtIntTypeIntID m_SwitchStubID;
    int32_t m_iSwitchState = 0;
    float m_fSwitchTimer = 0;
    int32_t m_iSwitchSyncLevelDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    int32_t m_iSwitchSyncLevelUL = 0;
    int32_t _m_iAllElementsMaxBits = 0;
    int32_t m_iElementIndexBits = 0;
    std::set<uint16_t> m_ReceivedTags;
    std::set<int32_t> m_ReceivedIndices;
    bool m_bActiveChanged = false;
    bool m_bActive = true;
};
