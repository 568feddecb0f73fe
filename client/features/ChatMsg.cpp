#include "features/ChatMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
namespace chat
{
bool SChatMsgPrivate::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iRecvID, 32) && WriteField(stream, m_iSendID, 32) &&
           WriteText(stream, m_strText);
}

bool SChatMsgPrivate::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iRecvID, 32) && ReadField(stream, m_iSendID, 32) &&
           ReadText(stream, m_strText);
}

bool SChatMsgPrivateResult::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8);
}

bool SChatMsgPrivateResult::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8);
}

bool SChatMsgPrivateAsk::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iSendID, 32) && WriteField(stream, m_iRecvID, 32) &&
           WriteText(stream, m_strSendName) && WriteText(stream, m_strRecvName) &&
           WriteText(stream, m_strText);
}

bool SChatMsgPrivateAsk::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iSendID, 32) && ReadField(stream, m_iRecvID, 32) &&
           ReadText(stream, m_strSendName) && ReadText(stream, m_strRecvName) && ReadText(stream, m_strText);
}

bool SChatMsgGroup::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iID, 32) && WriteField(stream, m_cChannel, 8) && WriteText(stream, m_strText);
}

bool SChatMsgGroup::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iID, 32) && ReadField(stream, m_cChannel, 8) && ReadText(stream, m_strText);
}

bool SChatMsgGroupResult::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8);
}

bool SChatMsgGroupResult::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8);
}

bool SChatMsgGroupAsk::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cChannel, 8) && WriteField(stream, m_iID, 32) &&
           WriteText(stream, m_strName) && WriteText(stream, m_strText);
}

bool SChatMsgGroupAsk::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cChannel, 8) && ReadField(stream, m_iID, 32) && ReadText(stream, m_strName) &&
           ReadText(stream, m_strText);
}

bool SChatCmRgMsgGroup::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cChannel, 8) && WriteField(stream, m_iID, 32) && WriteText(stream, m_strText);
}

bool SChatCmRgMsgGroup::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cChannel, 8) && ReadField(stream, m_iID, 32) && ReadText(stream, m_strText);
}

bool SChatClRgMsgBroadcast::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iPlayerID, 32) && WriteText(stream, m_strText);
}

bool SChatClRgMsgBroadcast::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iPlayerID, 32) && ReadText(stream, m_strText);
}

bool SChatRgClMsgBroadcastResult::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8);
}

bool SChatRgClMsgBroadcastResult::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8);
}

bool SChatCmClMsgBroadcastAsk::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cKind, 8) && WriteText(stream, m_strName) && WriteText(stream, m_strText);
}

bool SChatCmClMsgBroadcastAsk::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cKind, 8) && ReadText(stream, m_strName) && ReadText(stream, m_strText);
}

bool SChatMsgGetUnreadPrivate::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iIdentityID, 32);
}

bool SChatMsgGetUnreadPrivate::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iIdentityID, 32);
}

bool SChatMsgUnreadPrivateListItem::Write(TUtStream& stream) const
{
    return WriteField(stream, m_iID, 32) && WriteText(stream, m_strFirst) && WriteText(stream, m_strSecond) &&
           WriteField(stream, m_iValue, 32);
}

bool SChatMsgUnreadPrivateListItem::Read(TUtStream& stream)
{
    return ReadField(stream, m_iID, 32) && ReadText(stream, m_strFirst) && ReadText(stream, m_strSecond) &&
           ReadField(stream, m_iValue, 32);
}

SChatMsgUnreadPrivateList& SChatMsgUnreadPrivateList::operator=(const SChatMsgUnreadPrivateList& other)
{
    if (this != &other)
    {
        TDsMsg::operator=(other);
        m_cResult = other.m_cResult;
        m_kItems.Clear();
        for (SChatMsgUnreadPrivateListItem* p : const_cast<SChatMsgUnreadPrivateList&>(other).Items())
            m_kItems.PushBack(new SChatMsgUnreadPrivateListItem(*p));
    }
    return *this;
}

std::vector<SChatMsgUnreadPrivateListItem*> SChatMsgUnreadPrivateList::Items()
{
    std::vector<SChatMsgUnreadPrivateListItem*> kItems;
    for (SChatMsgUnreadPrivateListItem* p = m_kItems.GetFirst(); p; p = m_kItems.GetNext())
        kItems.push_back(p);
    return kItems;
}

bool SChatMsgUnreadPrivateList::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    if (!WriteField(stream, m_cResult, 8) || !WriteField(stream, m_kItems.Count(), 16))
        return false;
    for (SChatMsgUnreadPrivateListItem* p : Items())
        if (!p->Write(stream))
            return false;
    return true;
}

bool SChatMsgUnreadPrivateList::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    m_kItems.Clear();
    int iCount = 0;
    // The count is the server's: records are made only for what arrived.
    if (!ReadField(stream, m_cResult, 8) || !ReadField(stream, iCount, 16) ||
        !HasBitsFor(stream, uint32_t(iCount), SChatMsgUnreadPrivateListItem::MIN_BITS))
        return false;
    for (int i = 0; i < iCount; ++i)
    {
        auto* pItem = new SChatMsgUnreadPrivateListItem();
        m_kItems.PushBack(pItem);
        if (!pItem->Read(stream))
            return false;
    }
    return true;
}

namespace
{
template <class Msg> bool InsertChatEntry(TDsSystem& system)
{
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msg>);
}
} // namespace

bool InsertChatFactoryEntries(TDsSystem& system)
{
    return InsertChatEntry<SChatMsgPrivateResult>(system) && InsertChatEntry<SChatMsgPrivateAsk>(system) &&
           InsertChatEntry<SChatMsgUnreadPrivateList>(system) && InsertChatEntry<SChatMsgGroupAsk>(system) &&
           InsertChatEntry<SChatMsgGroupResult>(system) &&
           InsertChatEntry<SChatRgClMsgBroadcastResult>(system) &&
           InsertChatEntry<SChatCmClMsgBroadcastAsk>(system);
}

bool InsertChatRequestEntries(TDsSystem& system)
{
    return InsertChatEntry<SChatMsgPrivate>(system) && InsertChatEntry<SChatMsgGroup>(system) &&
           InsertChatEntry<SChatCmRgMsgGroup>(system) && InsertChatEntry<SChatClRgMsgBroadcast>(system) &&
           InsertChatEntry<SChatMsgGetUnreadPrivate>(system);
}
} // namespace chat

namespace gm
{
bool SGMMSG_GMCMD_REQ::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, int(m_uIndex), 32) && WriteText(stream, m_strArgs) &&
           WriteFlag(stream, m_bFlag);
}

bool SGMMSG_GMCMD_REQ::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_uIndex, 32) && ReadText(stream, m_strArgs) && ReadFlag(stream, m_bFlag);
}
} // namespace gm
} // namespace Nx
