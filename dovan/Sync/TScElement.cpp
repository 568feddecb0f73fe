/*
 * The parts every element kind shares: setters that assert their ranges, the rule for whether a
 * local change is allowed, the framing of one element record, and the helpers that wrap a kind's
 * own definition fields. TScFloat shows the order. Its writer calls _BeginDefinitionWrite,
 * _WriteDefinitionHead, writes its fields, then calls _EndDefinitionWrite. Its reader calls
 * _ReadDefinitionHead, reads its fields, then calls _EndDefinitionRead and _CheckDefinition with
 * its own refusal reason, and only then _TakeDefinitionHead, so a refused definition leaves the
 * element as it was.
 */
#include "Sync/TScElement.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <cstdlib>

TScElement::TScElement()
{
    // An object keeps its elements in a list; one element going never takes
    // the ones after it along.
    m_bDeleteChain = false;
}

TScElement::~TScElement() = default;

void TScElement::SetSyncLevel(int iSyncLevel)
{
    TUT_ASSERT(iSyncLevel > -TScBase::SYNC_ELEMENT_LEVEL_MAX && iSyncLevel < TScBase::SYNC_ELEMENT_LEVEL_MAX);
    // A receiving proxy's _CheckDefinition would refuse a zero level (magnitude below 1). It is
    // logged before the assert, and with asserts off it is still stored.
    if (iSyncLevel == 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Assertion Info.",
                  "\"Can't set SyncLevel to 0\"");
        TUT_ASSERT(iSyncLevel != 0);
    }
    m_iSyncLevel = iSyncLevel;
}

void TScElement::SetBitLength(int iLen)
{
    TUT_ASSERT(iLen <= 255);
    TUT_ASSERT(iLen >= 0);
    m_uBitLength = uint8_t(iLen);
}

bool TScElement::CanModify() const
{
    if (m_bLocked)
        return false;
    if (m_pOwner == nullptr || m_pOwner->GetSyncRole() != SYNC_ROLE_PROXY)
        return true;
    // On a proxy the owner alone may change a positive level. A negative level passes while
    // connected if its magnitude is within the upload level: with upload level 30, level -20
    // passes and -40 does not.
    if (m_iSyncLevel > 0)
        return false;
    if (!m_pOwner->IsConnectedThroughConnectStub())
        return false;
    return -m_iSyncLevel <= m_pOwner->GetUploadLevel();
}

bool TScElement::SerializeAllTo(TUtMemoryStream& stream, bool bWithDefinition, bool bWithValue)
{
    const int32_t iStart = stream.GetPos();
    // A value that could not be written leaves the record without its field:
    // the record fails as a whole, stream error or not.
    bool bOk = stream.WriteInt(bWithDefinition ? 1 : 0, 1) && stream.WriteInt(bWithValue ? 1 : 0, 1);
    if (bOk && bWithDefinition)
        bOk = SerializeDefinitionTo(stream);
    if (bOk && bWithValue)
        bOk = SerializeTo(stream);
    if (bOk && stream.GetErrorState(false) == TUtStream::ERROR_NONE)
        return true;
    // The second argument also puts the stream's end back, so a partly written record leaves no
    // bits. With a negative start nothing is rewound.
    if (iStart >= 0)
        stream.SetBitPos(uint32_t(iStart), true);
    return false;
}

bool TScElement::SerializeAllFrom(TUtMemoryStream& stream)
{
    int iDefinition = 0, iValue = 0;
    if (!stream.ReadInt(iDefinition, 1) || !stream.ReadInt(iValue, 1))
        return false;
    if (iDefinition != 0 && !SerializeDefinitionFrom(stream))
        return false;
    // The value is read at the bit length that a definition earlier in the same record has just
    // set.
    if (iValue != 0)
        return SerializeFrom(stream, false);
    return true;
}

bool TScElement::_BeginDefinitionWrite(TUtMemoryStream& stream, uint32_t& uStart)
{
    // Asking for the error state also clears it, so an earlier error fails this write once and is
    // then gone.
    if (stream.GetErrorState(true) != TUtStream::ERROR_NONE)
        return false;
    const int32_t iPos = stream.GetPos();
    if (iPos < 0)
        return false;
    uStart = uint32_t(iPos);
    return true;
}

bool TScElement::_WriteDefinitionHead(TUtMemoryStream& stream) const
{
    // The sign is a bit of its own and the magnitude takes seven: level -20 writes sign 0 and
    // magnitude 20, level 20 writes sign 1 and 20.
    const int iMagnitude = m_iSyncLevel < 0 ? -m_iSyncLevel : m_iSyncLevel;
    return stream.WriteInt(m_iElementID, 32) && stream.WriteInt(m_iSyncLevel > 0 ? 1 : 0, 1) &&
           stream.WriteInt(iMagnitude, 7) && stream.WriteInt(m_uNotifyTag, 16) &&
           stream.WriteInt(m_uSendPeriod, 8) && stream.WriteInt(m_uBitLength, 7) &&
           stream.WriteInt(m_bLocked ? 1 : 0, 1) && stream.WriteInt(m_bAutoClamp ? 1 : 0, 1);
}

bool TScElement::_EndDefinitionWrite(TUtMemoryStream& stream, uint32_t uStart, bool bOk)
{
    if (bOk && stream.GetErrorState(false) == TUtStream::ERROR_NONE)
        return true;
    stream.SetBitPos(uStart);
    return false;
}

bool TScElement::_ReadDefinitionHead(TUtMemoryStream& stream, DefinitionHead& head)
{
    // An error left by an earlier read is cleared so that it cannot fail this definition. A
    // magnitude of 0 read here gives level 0, which _CheckDefinition refuses.
    stream.GetErrorState(true);
    int iSign = 0, iMagnitude = 0, iLocked = 0, iAutoClamp = 0;
    if (!(stream.ReadInt(head.iElementID, 32) && stream.ReadInt(iSign, 1) && stream.ReadInt(iMagnitude, 7) &&
          stream.ReadInt(head.iNotifyTag, 16) && stream.ReadInt(head.iSendPeriod, 8) &&
          stream.ReadInt(head.iBitLength, 7) && stream.ReadInt(iLocked, 1) && stream.ReadInt(iAutoClamp, 1)))
        return false;
    head.iSyncLevel = iSign != 0 ? iMagnitude : -iMagnitude;
    head.bLocked = iLocked != 0;
    head.bAutoClamp = iAutoClamp != 0;
    return true;
}

bool TScElement::_EndDefinitionRead(TUtMemoryStream& stream, bool bOk)
{
    // The error state is asked first, so it is cleared even when bOk is already false.
    return stream.GetErrorState(true) == TUtStream::ERROR_NONE && bOk;
}

bool TScElement::_CheckDefinition(const DefinitionHead& head, uint32_t uWidth, const char* pcWhy) const
{
    const int iMagnitude = std::abs(head.iSyncLevel);
    // Only the first reason found is reported, and a kind's own reason comes before these. A float
    // definition with a negative error and a bit length of 40 reports only the error.
    if (pcWhy == nullptr && (iMagnitude < 1 || iMagnitude >= TScBase::SYNC_ELEMENT_LEVEL_MAX))
        pcWhy = "sync level magnitude outside 1..99";
    if (pcWhy == nullptr && uint32_t(head.iBitLength) > uWidth)
        pcWhy = "bit length wider than the value";
    if (pcWhy == nullptr)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TScElement::SerializeDefinitionFrom() error !",
              "definition refused, %s (type:%d, elementID:%d, bit length:%d)", pcWhy, GetType(),
              head.iElementID, head.iBitLength);
    return false;
}

void TScElement::_TakeDefinitionHead(const DefinitionHead& head)
{
    // Each cast keeps its value, since the read widths of 16, 8 and 7 bits fit these fields.
    m_iElementID = head.iElementID;
    m_iSyncLevel = head.iSyncLevel;
    m_uNotifyTag = uint16_t(head.iNotifyTag);
    m_uSendPeriod = uint8_t(head.iSendPeriod);
    m_uBitLength = uint8_t(head.iBitLength);
    m_bLocked = head.bLocked;
    m_bAutoClamp = head.bAutoClamp;
}

int TScElement::ReportMode(bool bReceived)
{
    return bReceived ? TUT_REPORT_MODE_LOG : TUT_REPORT_MODE_SHOW;
}
