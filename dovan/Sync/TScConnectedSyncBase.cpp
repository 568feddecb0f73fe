/*
 * Per-connection views of synchronised bases. TScConnectedSyncBase keeps the base's type ID, reads
 * and writes it as 32 bits, and caches the registry lookup by registry version and kind.
 * TScSendList holds the views queued to send in a vector, and each view stores its own slot index,
 * so adding and removing take constant time. During a walk a removal blanks the slot instead of
 * moving other views. TScConnectedSyncObj registers itself in its base's m_SendViews and keeps one
 * record per sync element, its download and upload levels, and pending and written-pass flags per
 * streaming message. TScConnectedSyncMap only tracks whether its connected message was sent.
 */
#include "Sync/TScConnectedSyncBase.h"

#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <algorithm>

TScConnectedSyncBase::TScConnectedSyncBase(TScSyncBase* pSyncBase)
{
    if (pSyncBase == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR,
                  "TScConnectedSyncBase::~TScConnectedSyncBase() error!", "pSyncBase is NULL !!");
        TUT_ASSERT(pSyncBase);
    }
    m_iSyncTypeID = pSyncBase->SyncTypeID();
}

void TScConnectedSyncBase::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    // Zeroing the version always empties the lookup cache, because FindBase never treats version 0
    // as a hit.
    m_uFoundVersion = 0;
    if (!bResetBase)
        return;
    // A null base gives type ID 0. The last sent change count goes back to the value meaning
    // nothing sent.
    m_iSyncTypeID = pSyncBase != nullptr ? pSyncBase->SyncTypeID() : 0;
    m_uLastSentChangeCount = TSC_NO_CHANGE;
}

TScSyncBase* TScConnectedSyncBase::FindBase(TScSyncSystemIf* pSyncSystem, int iKind)
{
    // The update pass asks this of every view: a lookup in the registry per
    // view would cost more than the view's record.
    const uint64_t uVersion = pSyncSystem->GetRegistryVersion();
    // A hit needs a nonzero registry version and the same kind as before. Whatever the lookup
    // returned, null included, is reused until the version or kind changes.
    if (uVersion != 0 && uVersion == m_uFoundVersion && iKind == m_iFoundKind)
        return m_pFoundBase;
    m_pFoundBase = pSyncSystem->FindSyncBase(m_iSyncTypeID, iKind);
    m_uFoundVersion = uVersion;
    m_iFoundKind = iKind;
    return m_pFoundBase;
}

bool TScConnectedSyncBase::WriteSyncTypeID(TUtMemoryStream& stream) const
{
    return stream.WriteInt(m_iSyncTypeID, 32);
}

bool TScConnectedSyncBase::ReadSyncTypeID(TUtMemoryStream& stream, int32_t& iSyncTypeID)
{
    if (stream.ReadInt(iSyncTypeID, 32))
        return true;
    // Peer data: a short message is logged, not asserted.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Assertion Info.", "\"Read SyncTypeID Fail!\"");
    return false;
}

void TScConnectedSyncBase::Dump() const
{
    // Prints the top 8 bits and then the low 24 bits; for example 0x05000010 is shown as 5.16.
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%d.%d", m_iSyncTypeID >> 24,
              m_iSyncTypeID & TScBase::MAX_SYNCBASE_ID);
}

TScSendList::~TScSendList()
{
    // Blank slots left by removals during a walk are skipped. The rest are detached so no view
    // keeps pointing at the freed list.
    for (TScConnectedSyncObj* pView : m_Views)
        if (pView != nullptr)
        {
            pView->m_iSendIndex = -1;
            pView->m_pSendList = nullptr;
        }
}

void TScSendList::Add(TScConnectedSyncObj* pView)
{
    // A view's index is its slot in m_Views, or -1 when not listed; this makes a second Add of the
    // same view do nothing.
    if (pView->m_iSendIndex >= 0)
        return;
    pView->m_iSendIndex = int32_t(m_Views.size());
    m_Views.push_back(pView);
}

void TScSendList::Remove(TScConnectedSyncObj* pView)
{
    const int32_t i = pView->m_iSendIndex;
    if (i < 0)
        return;
    pView->m_iSendIndex = -1;
    if (m_bWalking)
    {
        // Blanking the slot keeps every other view at its position while the walk is still under
        // way.
        m_Views[size_t(i)] = nullptr;
        return;
    }
    // Swap and pop: with [A, B, C], removing A moves C into slot 0 and gives [C, B], with C's
    // index updated.
    TScConnectedSyncObj* pLast = m_Views.back();
    m_Views.pop_back();
    if (pLast != pView)
    {
        m_Views[size_t(i)] = pLast;
        pLast->m_iSendIndex = i;
    }
}

void TScSendList::BeginWalk(bool bInKeyOrder)
{
    // Keys compare as the view map orders them.
    if (bInKeyOrder)
    {
        std::sort(m_Views.begin(), m_Views.end(),
                  [](const TScConnectedSyncObj* a, const TScConnectedSyncObj* b)
                  { return a->GetSyncTypeID() < b->GetSyncTypeID(); });
        // Sorting moves the views, so each stored index must be rewritten to match its new slot.
        _Reindex();
    }
    // The size is recorded as it stands when the walk starts.
    m_uWalkSize = m_Views.size();
    m_bWalking = true;
}

void TScSendList::_Reindex()
{
    for (size_t i = 0; i < m_Views.size(); ++i)
        m_Views[i]->m_iSendIndex = int32_t(i);
}

TScConnectedSyncObj::TScConnectedSyncObj(TScSyncObj* pSyncObj) : TScConnectedSyncBase(pSyncObj)
{
    Reset(pSyncObj, false);
}

TScConnectedSyncObj::~TScConnectedSyncObj()
{
    // Leaves its base's view list and any send list before it goes away.
    LinkBase(nullptr);
    if (m_pSendList != nullptr)
        m_pSendList->Remove(this);
}

void TScConnectedSyncObj::LinkBase(TScSyncBase* pSyncBase)
{
    if (pSyncBase == m_pLinkedBase)
        return;
    if (m_pLinkedBase != nullptr)
    {
        std::vector<TScConnectedSyncObj*>& views = m_pLinkedBase->m_SendViews;
        // The view must be present in the old base's list; it is linked once per base, so this
        // erases exactly one entry.
        views.erase(std::find(views.begin(), views.end(), this));
    }
    m_pLinkedBase = pSyncBase;
    if (pSyncBase != nullptr)
        pSyncBase->m_SendViews.push_back(this);
}

void TScConnectedSyncObj::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    TScConnectedSyncBase::Reset(pSyncBase, bResetBase);
    // The defaults are download level 100 and upload level 0; SetSyncLevels accepts 0 to 100 for
    // both.
    m_iSyncLevelDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    m_iSyncLevelUL = 0;
    m_bUpdateChangedEnabled = false;
    m_bActive = true;
    m_bLastSentActive = true;
    for (int i = 0; i < TScBase::TOTAL_STREAMING_MESSAGE; ++i)
    {
        m_abStreamPending[i] = false;
        m_auWrittenPass[i] = 0;
    }
    auto* pSyncObj = dynamic_cast<TScSyncObj*>(pSyncBase);
    const int iCount = pSyncObj != nullptr ? pSyncObj->GetSyncElementCount() : 0;
    // One record per element of the base. A base that is not a TScSyncObj, or a negative count,
    // gives none; the last record carries the end flag.
    m_Elements.assign(size_t(std::max(iCount, 0)), _TScConnectedSyncElement());
    if (!m_Elements.empty())
        m_Elements.back().m_bLast = true;
}

void TScConnectedSyncObj::SetSyncLevels(int iSyncLevelDL, int iSyncLevelUL)
{
    TUT_ASSERT(iSyncLevelDL >= 0 && iSyncLevelDL <= TScBase::SYNC_ELEMENT_LEVEL_MAX);
    TUT_ASSERT(iSyncLevelUL >= 0 && iSyncLevelUL <= TScBase::SYNC_ELEMENT_LEVEL_MAX);
    m_iSyncLevelDL = iSyncLevelDL;
    m_iSyncLevelUL = iSyncLevelUL;
}

void TScConnectedSyncObj::CheckStreamKind(int iMsgID)
{
    TUT_ASSERT(iMsgID >= 0 && iMsgID < TScBase::TOTAL_STREAMING_MESSAGE);
}

void TScConnectedSyncObj::RequestStream(int iMsgID)
{
    CheckStreamKind(iMsgID);
    m_abStreamPending[iMsgID] = true;
    // Asking again resets the written pass, so an earlier write no longer counts.
    m_auWrittenPass[iMsgID] = 0;
    QueueToSend();
}

void TScConnectedSyncObj::DoneStream(int iMsgID, uint64_t uPass)
{
    CheckStreamKind(iMsgID);
    m_abStreamPending[iMsgID] = false;
    m_auWrittenPass[iMsgID] = uPass;
}

bool TScConnectedSyncObj::IsStreamPending(int iMsgID) const
{
    CheckStreamKind(iMsgID);
    return m_abStreamPending[iMsgID];
}

bool TScConnectedSyncObj::IsStreamWrittenIn(int iMsgID, uint64_t uPass) const
{
    CheckStreamKind(iMsgID);
    // Pass 0 never matches. After DoneStream(1, 42), IsStreamWrittenIn(1, 42) is true and
    // IsStreamWrittenIn(1, 43) is false.
    return uPass != 0 && m_auWrittenPass[iMsgID] == uPass;
}

void TScConnectedSyncObj::ClearStreamWritten(int iMsgID)
{
    CheckStreamKind(iMsgID);
    m_auWrittenPass[iMsgID] = 0;
}

void TScConnectedSyncObj::UndoAllSent()
{
    // Every element's sent state is undone, and the view is then queued to send.
    for (_TScConnectedSyncElement& element : m_Elements)
        element.UndoSent();
    QueueToSend();
}

TScConnectedSyncMap::TScConnectedSyncMap(TScSyncBase* pSyncMap) : TScConnectedSyncBase(pSyncMap) {}

void TScConnectedSyncMap::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    TScConnectedSyncBase::Reset(pSyncBase, bResetBase);
    // The connected message counts as not sent after every reset.
    m_bConnectedSent = false;
}
