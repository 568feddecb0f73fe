/*
 * Builds and reads the streamed sync messages: per-object updates, a single object's content for a
 * role switch, and container inserts and erases of maps. TScMsgT walks a stub's views, either
 * every view in key order or a send list with gap views between, and writes a count field followed
 * by records that each start with their own bit length; both fields are written as placeholders
 * and patched once the content is known. When the room runs out or a record cannot be written, the
 * view is kept in m_pResume so the next message begins with it, and m_bAllDone is set once a walk
 * ends without a stop. The subclasses supply the per-view steps: whether a view needs writing, a
 * pre-check, the write, the read and the undo after a failed send, with the pass number marking
 * what this pass wrote. Map messages send the pending container ids of a view and drop ids from
 * the pending set only after the message went out or the id was given up.
 */
#include "Sync/TScStreamMsg.h"

#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <vector>

namespace
{
bool PutField(TUtMemoryStream& stream, uint32_t uValue, int iBits)
{
    // Bits above the field width are cut; the write is never refused for size.
    const uint32_t uMask = iBits >= 32 ? 0xFFFFFFFFu : (1u << iBits) - 1;
    return stream.WriteInt(int(uValue & uMask), iBits);
}

bool GetField(TUtMemoryStream& stream, uint32_t& uValue, int iBits)
{
    int iField = 0;
    if (!stream.ReadInt(iField, iBits))
        return false;
    uValue = uint32_t(iField);
    // Bits above the field are cleared after the read, so a value such as -1 read from an 8-bit
    // field becomes 255.
    if (iBits < 32)
        uValue &= (1u << iBits) - 1;
    return true;
}

// Position and written end back to p.
void CutBack(TUtMemoryStream& stream, uint32_t uPos)
{
    stream.SetBitPos(uPos, true);
}

uint32_t Pos(const TUtMemoryStream& stream)
{
    // A negative position is taken as the full capacity, so every room calculation then finds no
    // room left.
    const int32_t iPos = stream.GetPos();
    return iPos < 0 ? stream.GetCapacity() : uint32_t(iPos);
}

void Drop(const char* pcTitle, const char* pcWhat)
{
    // Logged as a warning; the callers then stop reading the rest of the message.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "%s, rest of the message dropped",
              pcWhat);
}

// What a write marks on a view's elements, put back when its record is cut.
void SentMarks(TScConnectedSyncObj* pView, std::vector<uint16_t>& marks)
{
    // One mark per element in element order; RestoreMarks relies on the same order.
    marks.clear();
    for (_TScConnectedSyncElement* p = pView->FirstElement(); p != nullptr; p = p->Next())
        marks.push_back(p->GetLastSent());
}

void RestoreMarks(TScConnectedSyncObj* pView, const std::vector<uint16_t>& marks)
{
    size_t i = 0;
    // Stops at whichever runs out first, the elements or the saved marks.
    for (_TScConnectedSyncElement* p = pView->FirstElement(); p != nullptr && i < marks.size(); p = p->Next())
        p->MarkSent(marks[i++]);
}
} // namespace

// ---------------------------------------------------------------------------
// Object messages

TScMsgT::TScMsgT(int32_t iByteSize, bool bGapChecks)
    : TDsStreamMsgBase(iByteSize), m_bGapChecks(bGapChecks),
      m_iLenBits(int32_t(TUtBitsNeeded(uint32_t(iByteSize) * 8)))
{
    SetBaseType(TSC_SYNC_SYSTEM_ID);
    // The record length field is written with PutField and must stay narrower than 32 bits.
    TUT_ASSERT(MsgBufLen() < 32);
    // Every field of these messages is written raw.
    GetSendStream()->SetCheckedMode(false);
}

void TScMsgT::BindViews(TScViewMap* pViews)
{
    TUT_ASSERT(pViews);
    // The handle of the previous map is closed before the map is replaced.
    _CloseCursor();
    m_pViews = pViews;
}

void TScMsgT::UnbindViews()
{
    _CloseCursor();
    m_pViews = nullptr;
    // Without a send list, _NextView walks every view of the map.
    m_pSendList = nullptr;
}

void TScMsgT::_CloseCursor()
{
    // Only an open handle is closed; the resume, list and gap state are reset with it, so the next
    // walk starts fresh.
    if (m_pViews != nullptr && m_iCursor >= 0)
        m_pViews->CloseGet(m_iCursor);
    m_iCursor = -1;
    m_pResume = nullptr;
    m_uListPos = 0;
    m_bWalked = false;
    m_pGapNext = nullptr;
    m_bGapStarted = false;
}

TScConnectedSyncBase* TScMsgT::_NextView()
{
    // A view kept from the previous message comes first; it is checked by its key because the
    // stored pointer may no longer be in the map.
    if (TScConnectedSyncBase* pResume = m_pResume)
    {
        m_pResume = nullptr;
        // Gone meanwhile (a send may drop a view): the walk simply goes on.
        if (m_pViews->Find(m_iResumeKey) == pResume)
            return pResume;
    }
    if (m_pSendList != nullptr)
        return _NextListedView();
    // The first call opens the map handle; later calls move it on.
    TScConnectedSyncBase* p = m_iCursor < 0 ? m_pViews->GetFirst(m_iCursor) : m_pViews->GetNext(m_iCursor);
    if (p != nullptr)
        m_pViews->GetCurrentKey(m_iCursor, m_iResumeKey);
    return p;
}

TScConnectedSyncBase* TScMsgT::_NextListedView()
{
    TScConnectedSyncObj* pListed = nullptr;
    // Empty list slots are skipped.
    while (m_uListPos < m_pSendList->WalkSize() && (pListed = m_pSendList->At(m_uListPos)) == nullptr)
        ++m_uListPos;
    // A view that is not listed has nothing to write, but a walk over every
    // view would still stop at it when the room left could not hold its
    // object: while the room is shorter than the largest object, those
    // views are walked too.
    if (m_bGapChecks)
    {
        // Room left after the reserve: capacity 8000, position 7000 and reserve 100 leave 900
        // bits; with a largest object of 1200 bits the gap views are walked.
        const int64_t llFree =
            int64_t(GetSendStream()->GetCapacity()) - int64_t(Pos(*GetSendStream())) - int64_t(RESERVE_BITS);
        if (llFree < int64_t(TScSyncObj::GetLargestMaxBits()))
            if (TScConnectedSyncBase* pGap = _NextGapView(pListed))
                return pGap;
    }
    // The list is exhausted and no gap view was left before it: the walk ends.
    if (pListed == nullptr)
        return nullptr;
    ++m_uListPos;
    m_iResumeKey = pListed->GetSyncTypeID();
    // Marks that a view has been handed out, so the gap walk skips keys at or below m_iResumeKey.
    m_bWalked = true;
    return pListed;
}

TScConnectedSyncBase* TScMsgT::_NextGapView(const TScConnectedSyncBase* pListed)
{
    // The gap walk's handle only moves forward, as the keys walked do: at
    // most one walk over the map a pass.
    auto step = [this]
    {
        // The gap walk shares m_iCursor with the full walk; only one of the two is used while a
        // send list is set.
        m_pGapNext = m_iCursor < 0 ? m_pViews->GetFirst(m_iCursor) : m_pViews->GetNext(m_iCursor);
        if (m_pGapNext != nullptr)
            m_pViews->GetCurrentKey(m_iCursor, m_iGapNextKey);
    };
    if (!m_bGapStarted)
    {
        m_bGapStarted = true;
        // The first gap call opens the handle at the smallest key.
        step();
    }
    while (m_pGapNext != nullptr)
    {
        // Gone since it was looked at: the walk goes on with the next one.
        if (m_pViews->Find(m_iGapNextKey) != m_pGapNext || (m_bWalked && m_iGapNextKey <= m_iResumeKey))
        {
            step();
            continue;
        }
        // A gap view at or past the listed key waits in m_pGapNext: with a listed key of 40 a gap
        // view at 25 is returned first, then the listed view, and the one at 40 is skipped later
        // as not above m_iResumeKey.
        if (pListed != nullptr && m_iGapNextKey >= pListed->GetSyncTypeID())
            return nullptr;
        TScConnectedSyncBase* p = m_pGapNext;
        m_iResumeKey = m_iGapNextKey;
        m_bWalked = true;
        // Moves on past the returned view before it is handed out.
        step();
        return p;
    }
    return nullptr;
}

void TScMsgT::ResetSendStream()
{
    GetSendStream()->Reset();
    // Set again after the reset so the next message is written raw as well.
    GetSendStream()->SetCheckedMode(false);
}

void TScMsgT::ClearWrittenFlags(TScSyncStub*)
{
    // A view counts as written only with this pass's number: the marks of
    // earlier passes go stale without a walk over the views.
    ++m_uPass;
}

void TScMsgT::UndoSerializeTo(TScSyncStub* pSyncStub)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
              "TScMsgT<CUSTOM_MSG, iMsgID>::UndoSerializeTo() warning!",
              "Undo serialize(SyncStub=type:%d,id:%d)", pSyncStub->GetStubPair().m_iType,
              pSyncStub->GetStubPair().m_iID);
    TScViewMap& views = pSyncStub->GetObjectViews();
    int iHandle = -1;
    // Uses a handle of its own and closes it after, so the send walk's cursor is left as it was.
    for (TScConnectedSyncBase* p = views.GetFirst(iHandle); p != nullptr; p = views.GetNext(iHandle))
    {
        auto* pView = static_cast<TScConnectedSyncObj*>(p);
        // Only views written during the current pass are undone.
        if (pView->IsStreamWrittenIn(GetStreamingMsgID(), m_uPass))
            _UndoSerializeTo(pView, pSyncStub->GetSyncSystem());
    }
    views.CloseGet(iHandle);
}

bool TScMsgT::_CheckBuffer(TUtMemoryStream& stream, TScSyncObj* pSyncObj) const
{
    const int64_t llFree = int64_t(stream.GetCapacity()) - int64_t(Pos(stream)) - int64_t(RESERVE_BITS);
    // Room is measured against the object's largest possible size, not its current content.
    return llFree >= int64_t(pSyncObj->GetAllElementsMaxBits());
}

bool TScMsgT::Serialize(TScSyncStub* pSyncStub)
{
    TUtMemoryStream* pStream = GetSendStream();
    TUT_ASSERT(pStream);
    TUT_ASSERT(m_pViews);
    TUtMemoryStream& stream = *pStream;
    stream.SetCheckedMode(false);
    TScSyncSystemIf* pSyncSystem = pSyncStub->GetSyncSystem();
    // Used through PeerStub() by the update-changed pre-check.
    m_pPeerStub = pSyncSystem->FindStub(pSyncStub->GetStubPair());
    int iCount = 0;
    const uint32_t uStart = Pos(stream);
    // Placeholder for the record count, written once the records are known.
    PutField(stream, 0, COUNT_BITS);
    bool bStopped = false;
    // m_iResumeKey is the key of p whichever way p came.
    for (TScConnectedSyncBase* p = _NextView(); p != nullptr; p = _NextView())
    {
        auto* pView = static_cast<TScConnectedSyncObj*>(p);
        if (!_NeedSerializeTo(pView, pSyncStub))
            continue;
        auto* pSyncObj = static_cast<TScSyncObj*>(pView->FindBase(pSyncSystem, TScSyncBase::SYNC_KIND_OBJ));
        if (pSyncObj == nullptr)
        {
            // An object no longer found is marked done with pass 0 instead of this pass's number,
            // and nothing is written for it.
            pView->DoneStream(GetStreamingMsgID(), 0);
            continue;
        }
        if (!_CheckBuffer(stream, pSyncObj))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TScMsgT<iMaxSize>::Serialize",
                      "Check Buffer Error");
            // Too large even for an empty message: skipped for this pass, so
            // the objects after it still go out and the pass ends.
            if (iCount == 0)
                continue;
            m_pResume = p; // first in the next message
            bStopped = true;
            break;
        }
        // A false pre-check skips the view without writing and without stopping the message.
        if (!_ProcessBeforeSerializeTo(pView, pSyncStub, pSyncObj))
            continue;
        const uint32_t uRecord = Pos(stream);
        // Placeholder for the record's length, written after the content.
        PutField(stream, 0, MsgBufLen());
        SentMarks(pView, m_Marks);
        // Saved with the marks, so a failed write can put both back.
        const uint16_t uLastSent = pView->GetLastSentChangeCount();
        if (!_SerializeTo(stream, pView, pSyncObj, pSyncStub))
        {
            // The marks go back too, so the changes go out in a later message.
            CutBack(stream, uRecord);
            // Takes the error the failed write left in the stream before the next record is
            // written.
            stream.GetErrorState(true);
            RestoreMarks(pView, m_Marks);
            pView->SetLastSentChangeCount(uLastSent);
            if (iCount == 0)
                continue;
            // Next message, where this record comes first.
            m_pResume = p;
            bStopped = true;
            break;
        }
        const uint32_t uEnd = Pos(stream);
        stream.SetBitPos(uRecord);
        // The length counts its own field too: a record from bit 100 to bit 260 writes 160, and
        // the reader refuses anything shorter than that field.
        PutField(stream, uEnd - uRecord, MsgBufLen());
        stream.SetBitPos(uEnd);
        // MAX_RECORDS caps how many records one count field reports.
        if (++iCount >= MAX_RECORDS)
        {
            // The next message starts with the view after this one, if any.
            m_pResume = _NextView();
            bStopped = m_pResume != nullptr;
            break;
        }
    }
    // The walk ran out, so the pass is over even if this message is empty.
    if (!bStopped)
        m_bAllDone = true;
    if (iCount == 0)
    {
        // An empty message is cut back to where its count field began and reported as not written.
        CutBack(stream, uStart);
        return false;
    }
    const uint32_t uEnd = Pos(stream);
    stream.SetBitPos(uStart);
    // The count is patched in place, then the position returns to the end of the records.
    PutField(stream, uint32_t(iCount), COUNT_BITS);
    stream.SetBitPos(uEnd);
    return true;
}

void TScMsgT::UnSerialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem)
{
    TUtMemoryStream* pStream = GetRecvStream();
    TUT_ASSERT(pStream);
    TUT_ASSERT(pSyncSystem);
    TUtMemoryStream& stream = *pStream;
    stream.SetCheckedMode(false);
    const char* pcTitle = "TScMsgT<CUSTOM_MSG, iMsgID>::UnSerialize() error!";
    uint32_t uCount = 0;
    // A stream shorter than the count field is dropped before anything is read.
    if (stream.GetBitSize() < uint32_t(COUNT_BITS) || !GetField(stream, uCount, COUNT_BITS))
    {
        Drop(pcTitle, "Read Size error when unserialize!");
        return;
    }
    const TUtIntTypeIntID pair = TScSyncBase::StubPairOf(pStub);
    TScSyncStub* pSyncStub = pSyncSystem->FindSyncStub(pair);
    if (pSyncStub == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "Can't find the corresponding SyncStub(type:%d,id:%d)", pair.m_iType, pair.m_iID);
        // Without the stub's views no record can be matched, so the whole message is ignored.
        return;
    }
    const uint32_t uSize = stream.GetBitSize();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const uint32_t uStart = Pos(stream);
        uint32_t uLen = 0;
        // A length must cover at least its own field and end within the received bits.
        if (!GetField(stream, uLen, MsgBufLen()) || uLen < uint32_t(MsgBufLen()) || uStart + uLen > uSize)
        {
            Drop(pcTitle, "Read NextPos error when unserialize!");
            stream.SetBitPos(uSize);
            return;
        }
        // A record reads only within its own length.
        m_uRecordEnd = uStart + uLen;
        const bool bRead = _SerializeFrom(stream, pSyncStub, pSyncSystem);
        // A failed record's stream error is taken so the next record is read from a clean state.
        stream.GetErrorState(true);
        const uint32_t uEnd = Pos(stream);
        // A reader that succeeded must end exactly at its record's end; a misaligned reader means
        // the rest of the message cannot be trusted to line up.
        if (bRead && uEnd != uStart + uLen)
        {
            Drop(pcTitle, "a record's reader did not consume its length");
            stream.SetBitPos(uSize);
            return;
        }
        // Every record, read or refused, is followed by a jump to its recorded end, so one refused
        // record does not stop the others.
        stream.SetBitPos(uStart + uLen);
    }
}

// ---------------------------------------------------------------------------
// First full update

bool TScMsgFirstTimeUpdateAll::_NeedSerializeTo(TScConnectedSyncObj* pView, TScSyncStub*)
{
    TUT_ASSERT(pView);
    return pView->IsStreamPending(GetStreamingMsgID());
}

bool TScMsgFirstTimeUpdateAll::_ProcessBeforeSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub,
                                                         TScSyncObj* pSyncObj)
{
    TUT_ASSERT(pView);
    TUT_ASSERT(pSyncStub);
    TUT_ASSERT(pSyncObj);
    return pSyncObj->IsReadyToSend();
}

bool TScMsgFirstTimeUpdateAll::_SerializeTo(TUtMemoryStream& stream, TScConnectedSyncObj* pView,
                                            TScSyncObj* pSyncObj, TScSyncStub*)
{
    TScWriteOptions kWrite;
    // A full write is asked for when the view's last sent count differs from the object's count: 6
    // against 7 writes everything.
    kWrite.bFull = pView->GetLastSentChangeCount() != pSyncObj->GetChangeCount();
    // Type-id, full flag, content: _SerializeFrom reads them in that order.
    if (!pView->WriteSyncTypeID(stream) || !stream.WriteBool(kWrite.bFull) ||
        !pSyncObj->WriteContent(&stream, pView, kWrite))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "TScMsgFirstTimeUpdateAll::_SerializeTo() error!", "_SerializeTo() fail !!");
        return false;
    }
    // The pass number lets UndoSerializeTo find this view if the send fails.
    pView->DoneStream(GetStreamingMsgID(), Pass());
    // Update-changed messages skip a view until its first full update has been written.
    pView->SetUpdateChangedEnabled(true);
    pView->SetLastSentChangeCount(pSyncObj->GetChangeCount());
    return true;
}

bool TScMsgFirstTimeUpdateAll::_SerializeFrom(TUtMemoryStream& stream, TScSyncStub* pSyncStub,
                                              TScSyncSystemIf* pSyncSystem)
{
    TUT_ASSERT(pSyncSystem);
    const char* pcTitle = "TScMsgFirstTimeUpdateAll::_SerializeFrom() error!";
    int32_t iSyncTypeID = 0;
    if (!TScConnectedSyncBase::ReadSyncTypeID(stream, iSyncTypeID))
        return false;
    auto* pSyncObj =
        static_cast<TScSyncObj*>(pSyncSystem->FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "SyncObj %x not found", iSyncTypeID);
        return false;
    }
    auto* pView = static_cast<TScConnectedSyncObj*>(pSyncStub->FindConnectedView(pSyncObj));
    const TUtIntTypeIntID& stubPair = pSyncStub->GetStubPair();
    if (pView == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "Can't get SyncObj's connectedSyncObj, Sync stub(type:%d, id:%d), SyncTypeID:%d",
                  stubPair.m_iType, stubPair.m_iID, iSyncTypeID);
        return false;
    }
    // Only a proxy still connecting, and reached through its own connect stub, takes a first
    // update; any other record is refused and skipped by UnSerialize.
    if (!pSyncObj->IsProxy())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "Can't update all to a owner SyncObj! Ignore this message !");
        return false;
    }
    if (pSyncObj->GetConnectionState() != CON_STATE_CONNECTING)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "receive first all data but Obj's connection mode != TScSyncObj::CON_STATE_CONNECTING "
                  "!(CurMode:%d)",
                  pSyncObj->GetConnectionState());
        return false;
    }
    const TUtIntTypeIntID& connectPair = pSyncObj->ConnectSyncStubID();
    if (connectPair != stubPair)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "SyncStub inconsistence! connected sync stub(type:%d, id:%d) vs received sync "
                  "stub(type:%d, id:%d)",
                  connectPair.m_iType, connectPair.m_iID, stubPair.m_iType, stubPair.m_iID);
        return false;
    }
    // The view takes the object's levels before its content is read.
    pView->SetSyncLevels(pSyncObj->GetDownloadLevel(), pSyncObj->GetUploadLevel());
    bool bFull = false;
    // Content that ran past the record's length counts as a failed read.
    if (!stream.ReadBool(bFull) || !pSyncObj->ReadContent(&stream, pView, bFull, true) ||
        Pos(stream) > RecordEnd())
        return false;
    // The state becomes connected only after the content was read in full.
    pSyncObj->SetConnectionState(CON_STATE_CONNECTED);
    pView->SetUpdateChangedEnabled(true);
    pSyncObj->OnSyncConnected();
    // Levels changed while connecting were never reported: the owner gets them now.
    if (pSyncObj->LevelsDifferFromRequest())
        pSyncSystem->SendSyncLevelChanged(pSyncObj);
    return true;
}

void TScMsgFirstTimeUpdateAll::_UndoSerializeTo(TScConnectedSyncObj* pView, TScSyncSystemIf*)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TScMsgFirstTimeUpdateAll::_UndoSerializeTo()",
              " SendMsg fail, undo this message!!");
    // A view not written in this pass keeps its state.
    if (!pView->IsStreamWrittenIn(GetStreamingMsgID(), Pass()))
        return;
    pView->RequestStream(GetStreamingMsgID());
    pView->UndoAllSent();
    // One below the sent count makes the counts differ, so the next first update writes everything
    // again; 0 wraps to 65535.
    pView->SetLastSentChangeCount(uint16_t(pView->GetLastSentChangeCount() - 1));
    // Update-changed messages stay off for the view until its first update goes out again.
    pView->SetUpdateChangedEnabled(false);
}

// ---------------------------------------------------------------------------
// Update-changed

bool TScMsgUpdateChanged::_ProcessBeforeSerializeTo(TScConnectedSyncObj* pView, TScSyncStub* pSyncStub,
                                                    TScSyncObj* pSyncObj)
{
    TUT_ASSERT(pView);
    TUT_ASSERT(pSyncStub);
    TUT_ASSERT(pSyncObj);
    if (!pSyncObj->IsReadyToSend())
        return false;
    const bool bActive = pSyncObj->IsSyncTo(PeerStub());
    // The pending sync-to flag is cleared whether or not the view is written.
    pView->SetSyncToPending(false);
    // A view that stops syncing is written once more so the peer learns it went inactive; one
    // already inactive is skipped.
    if (!bActive)
    {
        if (!pView->IsActive())
            return false;
        pView->SetActive(false);
    }
    else if (!pView->IsActive())
        pView->SetActive(true);
    // Nothing is written when neither the activity nor the change count moved since the last send.
    if (pView->IsActive() == pView->GetLastSentActive() &&
        pSyncObj->GetChangeCount() == pView->GetLastSentChangeCount())
        return false;
    if (pView->IsUpdateChangedEnabled())
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
              "TScMsgUpdateChanged::_ProcessBeforeSerializeTo() warning!",
              "UpdateChanged Flag not enable!(SyncStubID:%d)", pSyncStub->GetStubPair().m_iID);
    return false;
}

bool TScMsgUpdateChanged::_SerializeTo(TUtMemoryStream& stream, TScConnectedSyncObj* pView,
                                       TScSyncObj* pSyncObj, TScSyncStub* pSyncStub)
{
    TScWriteOptions kWrite;
    // bDownload is set when the peer is not the stub the object connects through.
    kWrite.bDownload = pSyncObj->ConnectSyncStubID() != pSyncStub->GetStubPair();
    if (!pView->WriteSyncTypeID(stream) || !pSyncObj->WriteContent(&stream, pView, kWrite))
        return false;
    pView->DoneStream(GetStreamingMsgID(), Pass());
    pView->SetLastSentChangeCount(pSyncObj->GetChangeCount());
    return true;
}

bool TScMsgUpdateChanged::_SerializeFrom(TUtMemoryStream& stream, TScSyncStub* pSyncStub,
                                         TScSyncSystemIf* pSyncSystem)
{
    int32_t iSyncTypeID = 0;
    if (!TScConnectedSyncBase::ReadSyncTypeID(stream, iSyncTypeID))
        return false;
    auto* pSyncObj =
        static_cast<TScSyncObj*>(pSyncSystem->FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_OBJ));
    if (pSyncObj == nullptr)
        return false;
    auto* pView = static_cast<TScConnectedSyncObj*>(pSyncStub->FindConnectedView(pSyncObj));
    if (pView == nullptr)
        return false;
    // On the receiving side the content comes from the owner when it arrived through the object's
    // own connect stub, and the object must still be connected through it.
    const bool bDownload = pSyncStub->GetStubPair() == pSyncObj->ConnectSyncStubID();
    if (bDownload && !pSyncSystem->IsConnectedThrough(pSyncObj, pSyncStub->GetStubPair()))
        return false;
    if (!pSyncObj->ReadContent(&stream, pView, false, bDownload) || Pos(stream) > RecordEnd())
        return false;
    // Applied only after the whole content was read and stayed within its record.
    pSyncObj->ApplyReceivedContent();
    return true;
}

void TScMsgUpdateChanged::_UndoSerializeTo(TScConnectedSyncObj* pView, TScSyncSystemIf*)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TScMsgUpdateChanged::_UndoSerializeTo()",
              " SendMsg fail, undo this message !!");
    if (!pView->IsStreamWrittenIn(GetStreamingMsgID(), Pass()))
        return;
    pView->UndoAllSent();
    // Unlike the first update, the view is not requested again; the lowered count alone makes the
    // object differ from what was sent.
    pView->SetLastSentChangeCount(uint16_t(pView->GetLastSentChangeCount() - 1));
}

// ---------------------------------------------------------------------------
// Role-switch content

TScMsgUpdateOneSyncObj::TScMsgUpdateOneSyncObj() : TDsStreamMsgBase(BYTE_SIZE)
{
    SetBaseType(TSC_SYNC_SYSTEM_ID);
    GetSendStream()->SetCheckedMode(false);
}

bool TScMsgUpdateOneSyncObj::Serialize(TScSyncObj* pSyncObj, TScConnectedSyncObj* pView)
{
    TUT_ASSERT(pSyncObj);
    TUT_ASSERT(pView);
    TUtMemoryStream& stream = *GetSendStream();
    stream.SetCheckedMode(false);
    TScWriteOptions kWrite;
    // bForce is set for role-switch content.
    kWrite.bForce = true;
    return pView->WriteSyncTypeID(stream) && pSyncObj->WriteContent(&stream, pView, kWrite);
}

bool TScMsgUpdateOneSyncObj::ReadTypeID(int32_t& iSyncTypeID)
{
    GetRecvStream()->SetCheckedMode(false);
    // At least 32 bits are needed before the type-id is read.
    return GetRecvStream()->GetBitSize() >= 32 &&
           TScConnectedSyncBase::ReadSyncTypeID(*GetRecvStream(), iSyncTypeID);
}

bool TScMsgUpdateOneSyncObj::ReadContent(TScSyncObj* pSyncObj, TScConnectedSyncObj* pView)
{
    TUtMemoryStream& stream = *GetRecvStream();
    if (pSyncObj->ReadContent(&stream, pView, false, true) && Pos(stream) <= stream.GetBitSize())
        return true;
    // A failed read moves the position to the end, so nothing more is read from this message.
    stream.SetBitPos(stream.GetBitSize());
    return false;
}

// ---------------------------------------------------------------------------
// Map messages

TScMapMsgT::TScMapMsgT() : TDsStreamMsgBase(BYTE_SIZE)
{
    SetBaseType(TSC_SYNC_SYSTEM_ID);
    GetSendStream()->SetCheckedMode(false);
}

bool TScMapMsgT::Serialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem, TScConnectedSyncMap* pView)
{
    TUtMemoryStream& stream = *GetSendStream();
    stream.SetCheckedMode(false);
    auto* pSyncMap = static_cast<TScSyncMap*>(
        pSyncSystem->FindSyncBase(pView->GetSyncTypeID(), TScSyncBase::SYNC_KIND_MAP));
    // Nothing is written without the map or a stub to send through.
    if (pSyncMap == nullptr || pStub == nullptr)
        return false;
    // A reference: ids are removed from the view's pending set only after the loop.
    std::set<int32_t>& ids = _GetPendingContainerIDs(pView);
    if (ids.empty())
        return false;
    pView->WriteSyncTypeID(stream);
    int iCount = 0;
    const uint32_t uCountPos = Pos(stream);
    // Placeholder for the container count, patched after the loop.
    PutField(stream, 0, COUNT_BITS);
    std::vector<int32_t> done;
    for (int32_t iID : ids)
    {
        const uint32_t uPos = Pos(stream);
        const int iResult = _SerializeContainerTo(stream, iID, pSyncMap);
        // Overflow is checked after each container and that container's bits are cut back.
        if (stream.GetErrorState(true) == TUtStream::ERROR_OVERFLOW)
        {
            CutBack(stream, uPos);
            // It stays pending for the next message, unless even an empty one
            // cannot hold it: then it is given up, so the ids after it go out.
            if (iCount == 0)
            {
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TScMapMsgT::Serialize() error!",
                          "Container %d of SyncMap %d does not fit a map message, not sent", iID,
                          pView->GetSyncTypeID());
                // Given up: it goes into done and leaves the pending set with the others.
                done.push_back(iID);
                continue;
            }
            break;
        }
        if (iResult == WRITE_FAILED)
        {
            // A failed write empties the stream; no id is removed, so all stay pending.
            stream.Reset();
            return false;
        }
        done.push_back(iID);
        if (iResult == CONTAINER_GONE)
        {
            // A container gone from the map leaves no bits but is still removed from the pending
            // set.
            CutBack(stream, uPos);
            continue;
        }
        // Stops on the container cap or once the position reaches CLOSE_BITS.
        if (++iCount >= MAX_CONTAINERS || Pos(stream) >= uint32_t(CLOSE_BITS))
            break;
    }
    const uint32_t uEnd = Pos(stream);
    stream.SetBitPos(uCountPos);
    PutField(stream, uint32_t(iCount), COUNT_BITS);
    stream.SetBitPos(uEnd);
    bool bSent = false;
    if (iCount > 0)
    {
        bSent = pStub->SendMsg(this, true);
        // A failed send returns before the erase, so every id stays pending.
        if (!bSent)
            return false;
    }
    // Also runs when nothing was sent: ids that were gone or given up are still removed, and false
    // is returned.
    for (int32_t iID : done)
        ids.erase(iID);
    return bSent;
}

void TScMapMsgT::UnSerialize(TDsStub* pStub, TScSyncSystemIf* pSyncSystem)
{
    TUtMemoryStream& stream = *GetRecvStream();
    stream.SetCheckedMode(false);
    const char* pcTitle = "TScMapMsgT::UnSerialize() error!";
    int32_t iSyncTypeID = 0;
    // Shorter than a type-id plus a count, the message is ignored.
    if (stream.GetBitSize() < uint32_t(32 + COUNT_BITS) ||
        !TScConnectedSyncBase::ReadSyncTypeID(stream, iSyncTypeID))
        return;
    auto* pSyncMap =
        static_cast<TScSyncMap*>(pSyncSystem->FindSyncBase(iSyncTypeID, TScSyncBase::SYNC_KIND_MAP));
    if (pSyncMap == nullptr)
        return;
    // Only the owner behind the proxy's connect stub changes its containers.
    if (!pSyncMap->IsProxy() || pSyncMap->ConnectSyncStubID() != TScSyncBase::StubPairOf(pStub))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle,
                  "SyncMap %d is not a proxy of the sender, message ignored", iSyncTypeID);
        return;
    }
    uint32_t uCount = 0;
    if (!GetField(stream, uCount, COUNT_BITS))
    {
        Drop(pcTitle, "Read Size error when unserialize!");
        return;
    }
    const uint32_t uSize = stream.GetBitSize();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // Entries only from what arrived: the buffer behind it is not the peer's.
        if (Pos(stream) + 32 > uSize || !_SerializeFrom(stream, pSyncMap) || Pos(stream) > uSize)
        {
            Drop(pcTitle, "a container entry could not be read");
            // A bad entry ends the message; the entries before it have already been applied.
            stream.SetBitPos(uSize);
            return;
        }
    }
}

std::set<int32_t>& TScMapMsgInsertContainers::_GetPendingContainerIDs(TScConnectedSyncMap* pView)
{
    return pView->Inserted();
}

int TScMapMsgInsertContainers::_SerializeContainerTo(TUtMemoryStream& stream, int32_t iContainerID,
                                                     TScSyncMap* pSyncMap)
{
    TScContainer* pContainer = pSyncMap->FindContainer(iContainerID);
    // Reported before anything is written for the id.
    if (pContainer == nullptr)
        return CONTAINER_GONE;
    if (!PutField(stream, uint32_t(iContainerID), 32))
        return WRITE_FAILED;
    return pContainer->SerializeTo(stream) ? WRITTEN : WRITE_FAILED;
}

bool TScMapMsgInsertContainers::_SerializeFrom(TUtMemoryStream& stream, TScSyncMap* pSyncMap)
{
    TUT_ASSERT(pSyncMap);
    uint32_t uID = 0;
    if (!GetField(stream, uID, 32))
        return false;
    // Looked up before the read, since ReadInsertRecord may add the container.
    const bool bKnown = pSyncMap->FindContainer(int32_t(uID)) != nullptr;
    const bool bRead = pSyncMap->ReadInsertRecord(int32_t(uID), stream);
    // A known container that could not be read while the map is not connected counts as read as
    // long as the stream shows no error.
    if (bKnown && !bRead && pSyncMap->GetConnectionState() != CON_STATE_CONNECTED)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, " TScMapMsgInsertContainers::_SerializeFrom!",
                  " TScMapMsgInsertContainers::_SerializeFrom ERROR  pSyncMap->ConnectionState() != "
                  "TScSyncBase::CON_STATE_CONNECTED");
        // Its block was consumed: the entries after it stay aligned.
        return stream.GetErrorState(true) == TUtStream::ERROR_NONE;
    }
    return bRead;
}

std::set<int32_t>& TScMapMsgEraseContainers::_GetPendingContainerIDs(TScConnectedSyncMap* pView)
{
    return pView->Erased();
}

int TScMapMsgEraseContainers::_SerializeContainerTo(TUtMemoryStream& stream, int32_t iContainerID,
                                                    TScSyncMap*)
{
    // Only the id is written; the receiver needs nothing more to erase.
    return PutField(stream, uint32_t(iContainerID), 32) ? WRITTEN : WRITE_FAILED;
}

bool TScMapMsgEraseContainers::_SerializeFrom(TUtMemoryStream& stream, TScSyncMap* pSyncMap)
{
    TUT_ASSERT(pSyncMap);
    uint32_t uID = 0;
    if (!GetField(stream, uID, 32))
        return false;
    // Once its id is read an entry always counts as read.
    pSyncMap->ApplyEraseRecord(int32_t(uID));
    return true;
}
