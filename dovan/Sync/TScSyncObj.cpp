/*
 * Implements the synchronised object: an array of elements it never deletes, whose index width and
 * worst-case content size are recomputed on every add, and the content block written or read for
 * one connected view. The view's per-element records, walked alongside the array, hold the change
 * count last sent, so only differing elements go out and received ones are not echoed back. A read
 * only queues changed indices, notify tags and the active change, and ApplyReceivedContent must
 * follow to fire the hooks. A role switch moves from state 1 or 3 to state 2 or 4, then back to 0
 * through SwitchSyncRole or FailSwitch.
 */
#include "Sync/TScSyncObj.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScLongLong.h"
#include "Sync/TScMsg.h"
#include "Sync/TScString.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <atomic>
#include <cstdlib>

namespace
{
// Objects constructed minus objects destroyed, read by GetLiveObjCount.
std::atomic<int> g_iLiveSyncObjs{0};
// Process-wide high-water mark of the objects' worst-case content bits; it is only ever raised.
std::atomic<int32_t> g_iLargestMaxBits{0};

// Type codes 1 to 4 fit in these 3 bits, and a code outside them fails the read.
constexpr int kTypeCodeBits = 3;
// A record's two flags: the least an element of a list takes besides its type code.
constexpr uint32_t kLeastElementBits = kTypeCodeBits + 2;

_TScConnectedSyncElement* Next(_TScConnectedSyncElement* p)
{
    return p->Next();
}

// A count written into b bits, refused with a log line (not the stream's
// message box) when it does not fit.
bool WriteCount(TUtMemoryStream& stream, uint32_t uCount, uint32_t uBits)
{
    // The < 32 test keeps the shift defined. With 2 bits, a count of 4 gives 4 >> 2 = 1 and is
    // refused. Zero bits write nothing, just as ReadContent reads no count at width 0.
    if (uBits < 32 && (uCount >> uBits) != 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TScSyncObj::WriteContent() error !",
                  "%u entries do not fit a count of %u bits", uCount, uBits);
        stream.SetLastError(TUtStream::ERROR_VALUE_RANGE, false);
        return false;
    }
    return uBits == 0 || stream.WriteInt(int(uCount), int(uBits));
}
} // namespace

TScSyncObj::TScSyncObj(TScSyncSystemIf* pSyncSystem) : TScSyncBase(pSyncSystem)
{
    ++g_iLiveSyncObjs;
}

// The object never deletes (nor touches) its elements: whoever made one owns it.
TScSyncObj::~TScSyncObj()
{
    ClearSyncTypeID();
    --g_iLiveSyncObjs;
}

int TScSyncObj::GetLiveObjCount()
{
    return g_iLiveSyncObjs;
}

bool TScSyncObj::IsConnectedThroughConnectStub() const
{
    return IsConnectedThrough(ConnectSyncStubID());
}

// UnSerializeSyncElementList and CopySyncElementList treat a null return as failure.
TScElement* TScSyncObj::CreateSyncElement(int iType)
{
    switch (iType)
    {
    case TScElement::TYPE_INTEGER:
        return new TScInteger();
    case TScElement::TYPE_FLOAT:
        return new TScFloat();
    case TScElement::TYPE_STRING:
        return new TScString("", TScString::MAX_DEFINED_LENGTH);
    case TScElement::TYPE_LONGLONG:
        return new TScLongLong();
    default:
        return nullptr;
    }
}

// The requested levels are stored before the send result is known, so LevelsDifferFromRequest
// compares against what this message asked for.
bool TScSyncObj::SendConnectMsg(TDsStub* pStub)
{
    if (m_pSyncSystem == nullptr || pStub == nullptr)
        return false;
    TScMsgConnect msg;
    msg.m_uSyncTypeID = uint32_t(SyncTypeID());
    msg.m_iSyncLevelDL = m_iSyncLevelDL;
    msg.m_iSyncLevelUL = m_iSyncLevelUL;
    msg.m_uChangeCounter = GetChangeCount();
    m_iRequestedDL = m_iSyncLevelDL;
    m_iRequestedUL = m_iSyncLevelUL;
    return pStub->SendMsg(&msg, true);
}

bool TScSyncObj::SendDisconnectMsg(TDsStub* pStub)
{
    if (pStub == nullptr)
        return false;
    TScMsgDisconnect msg;
    msg.m_uSyncTypeID = uint32_t(SyncTypeID());
    msg.m_iReason = 0;
    msg.m_uChangeCounter = GetChangeCount();
    return pStub->SendMsg(&msg, true);
}

void TScSyncObj::AddSyncElement(TScElement* pElement)
{
    TUT_ASSERT(pElement);
    pElement->SetOwner(this);
    m_Elements.push_back(pElement);
    // Sized for size + 1 values because index N, one past the last element, is the changed form's
    // active-flag entry: with 3 elements, indices 0 to 3 must fit.
    m_iElementIndexBits = int32_t(TUtBitsNeeded(uint32_t(m_Elements.size() + 1)));
    _CalculateAllElementsMaxBits();
}

TScElement* TScSyncObj::FindSyncElement(int32_t iElementID)
{
    for (TScElement* p : m_Elements)
        if (p->GetElementID() == iElementID)
            return p;
    return nullptr;
}

TScElement* TScSyncObj::FindSyncElement(int32_t iElementID, int iType)
{
    for (TScElement* p : m_Elements)
        if (p->GetElementID() == iElementID && p->GetType() == iType)
            return p;
    return nullptr;
}

// Changed-form worst case: the value bits, 1 active-flag bit, and index-width fields for the
// count, for each element and for the active entry (iCount + 2). Three 32-bit elements give 96 + 1
// + 5 × TUtBitsNeeded(4).
int64_t TScSyncObj::EstimateBits(int iCount, int64_t llBitSum) const
{
    const int64_t llIndexBits = TUtBitsNeeded(uint32_t(iCount + 1));
    return llBitSum + 1 + llIndexBits * (iCount + 2);
}

void TScSyncObj::SyncToChanged()
{
    _QueueSendViews(true);
}

int32_t TScSyncObj::GetLargestMaxBits()
{
    return g_iLargestMaxBits.load(std::memory_order_relaxed);
}

void TScSyncObj::_CalculateAllElementsMaxBits()
{
    // Summed in 64 bits so that a large list cannot overflow before the size check.
    int64_t llSum = 0;
    for (TScElement* p : m_Elements)
        llSum += p->GetBitLength();
    const int64_t llBits = EstimateBits(int(m_Elements.size()), llSum);
    _m_iAllElementsMaxBits = int32_t(llBits);
    int32_t iLargest = g_iLargestMaxBits.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak reloads iLargest, so the loop ends once the global is at
    // least this value, whoever raised it.
    while (
        iLargest < _m_iAllElementsMaxBits &&
        !g_iLargestMaxBits.compare_exchange_weak(iLargest, _m_iAllElementsMaxBits, std::memory_order_relaxed))
    {
    }
    // The element is already added, and this check only reports. 114680 bits give 14335 + 1 bytes
    // and pass; 114688 bits give 14337 and fail.
    if (llBits / 8 + 1 > MAX_CONTENT_BYTES)
    {
        const char* pcTitle = "TScSyncObj::_CalculateAllElementsMaxBits() error !";
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle,
                  "_m_iAllElementsMaxBits is greater than UpdateChanged's safety buffer size !");
        TUT_ASSERT(0);
    }
}

void TScSyncObj::SetSyncLevels(int iSyncLevelDL, int iSyncLevelUL)
{
    m_iSyncLevelDL = iSyncLevelDL;
    m_iSyncLevelUL = iSyncLevelUL;
    if (m_pSyncSystem != nullptr)
        m_pSyncSystem->SendSyncLevelChanged(this);
}

bool TScSyncObj::SerializeSyncElementList(TUtMemoryStream& stream, bool bWithDefinitions, bool bWithValues)
{
    // A failed write rewinds to this point. An unknown (negative) start skips the rewind.
    const int32_t iStart = stream.GetPos();
    bool bOk = stream.WriteInt(int(m_Elements.size()), 32);
    for (size_t i = 0; bOk && i < m_Elements.size(); ++i)
        bOk = stream.WriteInt(m_Elements[i]->GetType(), kTypeCodeBits) &&
              m_Elements[i]->SerializeAllTo(stream, bWithDefinitions, bWithValues);
    if (!bOk && iStart >= 0)
        stream.SetBitPos(uint32_t(iStart), true);
    return bOk;
}

bool TScSyncObj::UnSerializeSyncElementList(TUtMemoryStream& stream)
{
    const char* pcTitle = "TScSyncObj::UnSerializeSyncElementList";
    int iCount = 0;
    if (!stream.ReadInt(iCount, 32))
        return false;
    const uint32_t uLeft = stream.GetBitsLeftToRead();
    // Each element takes at least kLeastElementBits, so 100 bits left allow at most 20 elements,
    // and a larger count is refused before anything is allocated. A negative count cast to
    // unsigned is huge and is refused the same way.
    if (uint32_t(iCount) > uLeft / kLeastElementBits)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "%u elements cannot fit %u bits",
                  uint32_t(iCount), uLeft);
        return false;
    }
    // New elements are appended after the existing ones, so the size check starts from their bits.
    int64_t llBitSum = 0;
    for (TScElement* p : m_Elements)
        llBitSum += p->GetBitLength();
    for (uint32_t i = 0; i < uint32_t(iCount); ++i)
    {
        int iType = 0;
        if (!stream.ReadInt(iType, kTypeCodeBits))
            return false;
        TScElement* pElement = CreateSyncElement(iType);
        if (pElement == nullptr)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "unknown element type %d",
                      iType);
            return false;
        }
        if (!pElement->SerializeAllFrom(stream))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, ":");
            delete pElement;
            return false;
        }
        // Refused before it is added, where a local add would assert.
        llBitSum += pElement->GetBitLength();
        // Same formula as _CalculateAllElementsMaxBits with this element counted, so
        // AddSyncElement cannot reach its assertion.
        if (EstimateBits(int(m_Elements.size()) + 1, llBitSum) / 8 + 1 > MAX_CONTENT_BYTES)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                      "element %u would pass the update messages' buffer", i);
            delete pElement;
            return false;
        }
        AddSyncElement(pElement);
    }
    return true;
}

bool TScSyncObj::CopySyncElementList(TScSyncObj* pOther, bool bCreateMissing)
{
    if (pOther == nullptr)
        return false;
    if (!bCreateMissing && pOther->m_Elements.size() != m_Elements.size())
        return false;
    for (size_t i = 0; i < pOther->m_Elements.size(); ++i)
    {
        TScElement* pTheirs = pOther->m_Elements[i];
        if (i >= m_Elements.size())
        {
            if (!bCreateMissing)
                return true;
            // A missing element takes the other's type and sync level before its value is copied.
            // Any extra elements here are left alone.
            TScElement* pNew = CreateSyncElement(pTheirs->GetType());
            if (pNew == nullptr)
                return false;
            AddSyncElement(pNew);
            pNew->SetSyncLevel(pTheirs->GetSyncLevel());
        }
        // A failed copy stops here; the earlier copies and the added elements stay.
        if (!m_Elements[i]->CopyValue(pTheirs))
            return false;
    }
    return true;
}

bool TScSyncObj::IsSelected(const TScElement* pElement, const TScConnectedSyncObj* pView,
                            bool bDownload) const
{
    // A level's sign gives its direction. Download takes any level whose magnitude fits the view's
    // download level; upload takes only negative levels within the upload level. Level -2 with
    // levels 3 and 1 goes down but not up, and level 2 never goes up.
    const int iLevel = pElement->GetSyncLevel();
    if (bDownload)
        return std::abs(iLevel) <= pView->GetDownloadLevel();
    return iLevel < 0 && -iLevel <= pView->GetUploadLevel();
}

bool TScSyncObj::WriteContent(TUtMemoryStream* pStream, TScConnectedSyncObj* pView, TScWriteOptions kWrite)
{
    if (pStream == nullptr || pView == nullptr)
        return false;
    TUtMemoryStream& stream = *pStream;
    const uint32_t uBits = uint32_t(m_iElementIndexBits);
    const int32_t iStart = stream.GetPos();
    // A zero placeholder of uBits bits, overwritten once the entry count is known.
    WriteCount(stream, 0, uBits);
    uint32_t uCount = 0;
    // continue still runs the increment, so pSent stays on element i. The walk stops when either
    // list ends.
    _TScConnectedSyncElement* pSent = pView->FirstElement();
    if (kWrite.bFull)
    {
        // The full form always uses download levels and writes values without indices.
        for (size_t i = 0; i < m_Elements.size() && pSent != nullptr; ++i, pSent = Next(pSent))
        {
            TScElement* p = m_Elements[i];
            if (!IsSelected(p, pView, true))
                continue;
            p->SerializeTo(stream);
            pSent->MarkSent(p->GetChangeCount());
            ++uCount;
        }
        stream.WriteInt(pView->IsActive() ? 1 : 0, 1);
        pView->SetActive(pView->IsActive());
    }
    else
    {
        if (kWrite.bForce || pView->IsActive())
        {
            // kWrite is a copy. For an active or forced view, this makes the active entry
            // considered; for an inactive, unforced view it is considered only if the caller set
            // bActiveFlag.
            kWrite.bActiveFlag = true;
            for (size_t i = 0; i < m_Elements.size() && pSent != nullptr; ++i, pSent = Next(pSent))
            {
                TScElement* p = m_Elements[i];
                if (!IsSelected(p, pView, kWrite.bDownload))
                    continue;
                // Only elements whose change count differs from the last one sent are written.
                if (p->GetChangeCount() != pSent->GetLastSent())
                {
                    stream.WriteInt(int(i), int(uBits));
                    p->SerializeTo(stream);
                    ++uCount;
                }
                pSent->MarkSent(p->GetChangeCount());
            }
        }
        if (kWrite.bActiveFlag && pView->IsActive() != pView->GetLastSentActive())
        {
            // Index N is the active entry, and it counts as one entry.
            stream.WriteInt(int(m_Elements.size()), int(uBits));
            stream.WriteInt(pView->IsActive() ? 1 : 0, 1);
            pView->SetActive(pView->IsActive());
            ++uCount;
        }
    }
    const int32_t iEnd = stream.GetPos();
    if (iStart >= 0 && iEnd >= 0)
    {
        stream.SetBitPos(uint32_t(iStart));
        WriteCount(stream, uCount, uBits);
        stream.SetBitPos(uint32_t(iEnd));
    }
    // Success is read from the stream's error state, so a count that WriteCount refused fails the
    // call.
    return stream.GetErrorState(true) == TUtStream::ERROR_NONE;
}

bool TScSyncObj::ReadContent(TUtMemoryStream* pStream, TScConnectedSyncObj* pView, bool bFull, bool bDownload)
{
    if (pStream == nullptr || pView == nullptr)
        return false;
    TUtMemoryStream& stream = *pStream;
    const uint32_t uBits = uint32_t(m_iElementIndexBits);
    int iCount = 0;
    if (uBits > 0 && !TScElement::ReadField(stream, iCount, uBits))
        return false;
    if (bFull)
    {
        // Both sides must select the same elements; a count mismatch rejects the block before any
        // value is read.
        int iOwn = 0;
        for (TScElement* p : m_Elements)
            iOwn += IsSelected(p, pView, true) ? 1 : 0;
        if (iOwn != iCount)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                      "TScSyncObj::_ReadAllContentToStream() error!",
                      "SyncElement size mismatch in syncObj(type:%d,id:%d c(%d) w(%d)", GetSyncType(),
                      GetSyncID(), iOwn, iCount);
            return false;
        }
        _TScConnectedSyncElement* pSent = pView->FirstElement();
        // A short record list does not stop the reads, only the marking.
        for (size_t i = 0; i < m_Elements.size(); ++i, pSent = pSent ? Next(pSent) : nullptr)
        {
            TScElement* p = m_Elements[i];
            if (!IsSelected(p, pView, true))
                continue;
            if (!p->SerializeFrom(stream, false))
                return false;
            if (pSent != nullptr)
                pSent->MarkSent(p->GetChangeCount());
        }
        int iActive = 0;
        if (!stream.ReadInt(iActive, 1))
            return false;
        // Set without m_bActiveChanged, so a full read fires no active hook.
        m_bActive = iActive != 0;
        return true;
    }
    const int iElements = int(m_Elements.size());
    for (uint32_t k = 0; k < uint32_t(iCount); ++k)
    {
        int iIndex = 0;
        if (!TScElement::ReadField(stream, iIndex, uBits))
            return false;
        // The active change is only flagged here; its hook waits for ApplyReceivedContent.
        if (iIndex == iElements)
        {
            int iActive = 0;
            if (!stream.ReadInt(iActive, 1))
                return false;
            if ((iActive != 0) != m_bActive)
            {
                m_bActive = iActive != 0;
                m_bActiveChanged = true;
            }
            continue;
        }
        // An index above N, or a negative one, fails the read; the entries before it stay applied.
        TScElement* p = iIndex < iElements ? GetSyncElement(iIndex) : nullptr;
        if (p == nullptr)
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING,
                      "TScSyncObj::ReadContentFromStream() warning!",
                      "can't find syncElement idx: %d in syncOBJ(type:%d, id:%d)", iIndex, GetSyncType(),
                      GetSyncID());
            return false;
        }
        if (!IsSelected(p, pView, bDownload))
        {
            // Not this direction's or above the view's level: consumed, not applied.
            if (!p->SerializeFrom(stream, true))
                return false;
            continue;
        }
        if (!p->SerializeFrom(stream, false))
            return false;
        // The sender has it: the change is not echoed back.
        if (_TScConnectedSyncElement* pSent = pView->GetElement(iIndex))
            pSent->MarkSent(p->GetChangeCount());
        // The sets collapse repeats, giving one hook per element or tag however often it was
        // received.
        if (p->GetNotifyTag() != TScElement::NO_NOTIFY_TAG)
            m_ReceivedTags.insert(p->GetNotifyTag());
        else
            m_ReceivedIndices.insert(iIndex);
    }
    return true;
}

void TScSyncObj::ApplyReceivedContent()
{
    for (int32_t iIndex : m_ReceivedIndices)
        OnSyncElementChanged(iIndex, GetSyncElement(iIndex));
    m_ReceivedIndices.clear();
    for (uint16_t uTag : m_ReceivedTags)
        OnSyncNotify(uTag);
    m_ReceivedTags.clear();
    CommitAll();
    if (m_bActiveChanged)
    {
        OnSyncActiveChanged(m_bActive);
        m_bActiveChanged = false;
    }
}

void TScSyncObj::SetElementsLocked(bool bLocked)
{
    for (TScElement* p : m_Elements)
        p->SetLocked(bLocked);
}

void TScSyncObj::CommitAll()
{
    // Only changed elements are committed.
    for (TScElement* p : m_Elements)
        if (p->IsChanged())
            p->CommitSent();
}

void TScSyncObj::SetSwitchState(int iState)
{
    m_iSwitchState = iState;
    // Each state change restarts the timer, so a timeout counts from entering the current state.
    m_fSwitchTimer = 0;
}

void TScSyncObj::EndSwitch()
{
    SetSwitchState(0);
    m_SwitchStubID = TUtIntTypeIntID();
    if (m_pSyncSystem != nullptr)
        m_pSyncSystem->RemoveSwitchingSyncObj(this);
}

void TScSyncObj::FailSwitch(int iErrorCode)
{
    EndSwitch();
    OnSwitchSyncRoleFail(iErrorCode);
}

bool TScSyncObj::SwitchSyncRoleToOwner(const TUtIntTypeIntID& kStubPair, int iSyncLevelDL, int iSyncLevelUL)
{
    TUT_ASSERT(GetSyncSystem());
    if (m_iSwitchState != 0)
        return false;
    // An owner records the target stub and state 1; the offer itself is sent by
    // _SwitchSyncRoleProcess.
    if (!IsProxy())
    {
        m_SwitchStubID = kStubPair;
        m_iSwitchSyncLevelDL = iSyncLevelDL;
        m_iSwitchSyncLevelUL = iSyncLevelUL;
        SetSwitchState(1);
        m_pSyncSystem->AddSwitchingSyncObj(this);
        return true;
    }
    // A proxy must be connected through the given stub, or through its connect stub if none is
    // given, and it always switches through the connect stub.
    if (IsConnectedThrough(kStubPair.IsNull() ? ConnectSyncStubID() : kStubPair))
    {
        const TUtIntTypeIntID& SwtichSyncStubID = kStubPair;
        TUT_ASSERT(SwtichSyncStubID.IsNull() || SwtichSyncStubID == ConnectSyncStubID());
        m_SwitchStubID = ConnectSyncStubID();
        m_iSwitchSyncLevelDL = iSyncLevelDL;
        m_iSwitchSyncLevelUL = iSyncLevelUL;
        SetSwitchState(3);
        m_pSyncSystem->AddSwitchingSyncObj(this);
        return true;
    }
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_WARNING, "TScSyncObj::SwitchSyncRoleToOwner() warning!",
              "You must switch SyncRole in connected state !");
    return false;
}

void TScSyncObj::_SwitchSyncRoleProcess(int iTicks, float fElapsed)
{
    if (m_iSwitchState == 1 || m_iSwitchState == 3)
    {
        const bool bFromOwner = m_iSwitchState == 1;
        // A missing stub fails the switch with a code that says which stub was missing.
        TDsStub* pStub = FindStub(bFromOwner ? m_SwitchStubID : ConnectSyncStubID());
        if (pStub == nullptr)
        {
            FailSwitch(bFromOwner ? SW_SR_SWITCH_STUB_NOT_FOUND : SW_SR_CONNECT_STUB_NOT_FOUND);
            return;
        }
        TScMsgSwitchSyncRoleFromOwner fromOwner;
        TScMsgSwitchSyncRoleFromProxy fromProxy;
        // Both message types are filled through their TScMsgConnect base, and only the one for
        // this side is sent.
        TScMsgConnect& msg = bFromOwner ? static_cast<TScMsgConnect&>(fromOwner) : fromProxy;
        msg.m_uSyncTypeID = uint32_t(SyncTypeID());
        msg.m_iSyncLevelDL = m_iSwitchSyncLevelDL;
        msg.m_iSyncLevelUL = m_iSwitchSyncLevelUL;
        msg.m_uChangeCounter = 0;
        // The send result is not checked; the state advances either way.
        pStub->SendMsg(&msg, true);
        SetSwitchState(bFromOwner ? 2 : 4);
    }
    // Only state 2 times out, 300 seconds after entering it. State 4 waits here without limit.
    m_fSwitchTimer += fElapsed;
    if (m_iSwitchState == 2 && m_fSwitchTimer >= SWITCH_OWNER_TIMEOUT)
        FailSwitch(SW_SR_OWNER_WAIT_TIMEOUT);
}

void TScSyncObj::SwitchSyncRole(int iNewRole, const TUtIntTypeIntID& kStubPair, int iSyncLevelDL,
                                int iSyncLevelUL, TScConnectedSyncObj* pConnectedSyncObj)
{
    TUT_ASSERT(GetSyncSystem());
    TUT_ASSERT(pConnectedSyncObj);
    SetSyncRole(iNewRole);
    // A new owner drops its connect stub and takes full download with no upload; a new proxy
    // connects through kStubPair. The object and the view get the same levels.
    if (iNewRole == SYNC_ROLE_OWNER)
    {
        SetConnectionState(CON_STATE_DISCONNECTED);
        SetConnectSyncStubID(TUtIntTypeIntID());
        SetSyncLevels(TScBase::SYNC_ELEMENT_LEVEL_MAX, 0);
        pConnectedSyncObj->SetSyncLevels(TScBase::SYNC_ELEMENT_LEVEL_MAX, 0);
    }
    else
    {
        SetConnectSyncStubID(kStubPair);
        SetConnectionState(CON_STATE_CONNECTED);
        SetSyncLevels(iSyncLevelDL, iSyncLevelUL);
        pConnectedSyncObj->SetSyncLevels(iSyncLevelDL, iSyncLevelUL);
    }
    // Unlike EndSwitch, removal here is by SyncTypeID, and the success hook runs.
    m_pSyncSystem->RemoveSwitchingSyncObj(SyncTypeID());
    SetSwitchState(0);
    m_SwitchStubID = TUtIntTypeIntID();
    OnSyncRoleSwitched();
}

void TScSyncObj::DumpObj() const
{
    // Connected prints the system's peer count for this object. IsOwner is true for any object
    // that is not a proxy.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "SyncObject\n",
              "Type:ID %d:%d, DLv %d, ULv %d, Connected %d, IsOwner %s", GetSyncType(), GetSyncID(),
              m_iSyncLevelDL, m_iSyncLevelUL,
              m_pSyncSystem ? int(m_pSyncSystem->PeersOf(const_cast<TScSyncObj*>(this)).size()) : 0,
              IsProxy() ? "false" : "true");
}
