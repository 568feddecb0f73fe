#include "Sync/TScConnectedSyncBase.h"

#include "Sync/TScSyncObj.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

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
    if (!bResetBase)
        return;
    m_iSyncTypeID = pSyncBase != nullptr ? pSyncBase->SyncTypeID() : 0;
    m_uLastSentChangeCount = TSC_NO_CHANGE;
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
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%d.%d", m_iSyncTypeID >> 24,
              m_iSyncTypeID & TScBase::MAX_SYNCBASE_ID);
}

TScConnectedSyncObj::TScConnectedSyncObj(TScSyncObj* pSyncObj) : TScConnectedSyncBase(pSyncObj)
{
    Reset(pSyncObj, false);
}

void TScConnectedSyncObj::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    TScConnectedSyncBase::Reset(pSyncBase, bResetBase);
    m_iSyncLevelDL = TScBase::SYNC_ELEMENT_LEVEL_MAX;
    m_iSyncLevelUL = 0;
    m_bUpdateChangedEnabled = false;
    m_bActive = true;
    m_bLastSentActive = true;
    for (int i = 0; i < TScBase::TOTAL_STREAMING_MESSAGE; ++i)
        m_abStreamPending[i] = m_abStreamWritten[i] = false;
    m_Elements.DeleteAll();
    auto* pSyncObj = dynamic_cast<TScSyncObj*>(pSyncBase);
    const int iCount = pSyncObj != nullptr ? pSyncObj->GetSyncElementCount() : 0;
    for (int i = 0; i < iCount; ++i)
        m_Elements.Append(new _TScConnectedSyncElement());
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
    m_abStreamWritten[iMsgID] = false;
}

void TScConnectedSyncObj::DoneStream(int iMsgID, bool bWritten)
{
    CheckStreamKind(iMsgID);
    m_abStreamPending[iMsgID] = false;
    m_abStreamWritten[iMsgID] = bWritten;
}

bool TScConnectedSyncObj::IsStreamPending(int iMsgID) const
{
    CheckStreamKind(iMsgID);
    return m_abStreamPending[iMsgID];
}

bool TScConnectedSyncObj::IsStreamWritten(int iMsgID) const
{
    CheckStreamKind(iMsgID);
    return m_abStreamWritten[iMsgID];
}

void TScConnectedSyncObj::ClearStreamWritten(int iMsgID)
{
    CheckStreamKind(iMsgID);
    m_abStreamWritten[iMsgID] = false;
}

void TScConnectedSyncObj::UndoAllSent()
{
    for (auto* p = FirstElement(); p != nullptr; p = static_cast<_TScConnectedSyncElement*>(p->m_pNext))
        p->UndoSent();
}

TScConnectedSyncMap::TScConnectedSyncMap(TScSyncBase* pSyncMap) : TScConnectedSyncBase(pSyncMap) {}

void TScConnectedSyncMap::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    TScConnectedSyncBase::Reset(pSyncBase, bResetBase);
    m_bConnectedSent = false;
}
