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
    m_uFoundVersion = 0;
    if (!bResetBase)
        return;
    m_iSyncTypeID = pSyncBase != nullptr ? pSyncBase->SyncTypeID() : 0;
    m_uLastSentChangeCount = TSC_NO_CHANGE;
}

TScSyncBase* TScConnectedSyncBase::FindBase(TScSyncSystemIf* pSyncSystem, int iKind)
{
    // The update pass asks this of every view: a lookup in the registry per
    // view would cost more than the view's record.
    const uint64_t uVersion = pSyncSystem->GetRegistryVersion();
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
    {
        m_abStreamPending[i] = false;
        m_auWrittenPass[i] = 0;
    }
    auto* pSyncObj = dynamic_cast<TScSyncObj*>(pSyncBase);
    const int iCount = pSyncObj != nullptr ? pSyncObj->GetSyncElementCount() : 0;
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
    m_auWrittenPass[iMsgID] = 0;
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
    return uPass != 0 && m_auWrittenPass[iMsgID] == uPass;
}

void TScConnectedSyncObj::ClearStreamWritten(int iMsgID)
{
    CheckStreamKind(iMsgID);
    m_auWrittenPass[iMsgID] = 0;
}

void TScConnectedSyncObj::UndoAllSent()
{
    for (_TScConnectedSyncElement& element : m_Elements)
        element.UndoSent();
}

TScConnectedSyncMap::TScConnectedSyncMap(TScSyncBase* pSyncMap) : TScConnectedSyncBase(pSyncMap) {}

void TScConnectedSyncMap::Reset(TScSyncBase* pSyncBase, bool bResetBase)
{
    TScConnectedSyncBase::Reset(pSyncBase, bResetBase);
    m_bConnectedSent = false;
}
