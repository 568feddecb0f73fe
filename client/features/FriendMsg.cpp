#include "features/FriendMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
namespace relation
{
void FriendDetail::SetUnset()
{
    m_iDetail2 = -1;
    m_iDetail3 = -1;
    m_iDetail4 = -1;
    m_cDetail5 = -1;
}

bool FriendDetail::WriteDetail(TUtStream& stream) const
{
    return WriteField(stream, m_iDetail1, 32) && WriteField(stream, m_iDetail2, 32) &&
           WriteField(stream, m_iDetail3, 32) && WriteField(stream, m_iDetail4, 32) &&
           WriteField(stream, m_cDetail5, 8) && WriteFlag(stream, m_bOnline) &&
           WriteField(stream, m_iSex, 32) && WriteField(stream, m_iDetail8, 32) && WriteFlag(stream, m_bMark);
}

bool FriendDetail::ReadDetail(TUtStream& stream)
{
    return ReadField(stream, m_iDetail1, 32) && ReadField(stream, m_iDetail2, 32) &&
           ReadField(stream, m_iDetail3, 32) && ReadField(stream, m_iDetail4, 32) &&
           ReadField(stream, m_cDetail5, 8) && ReadFlag(stream, m_bOnline) && ReadField(stream, m_iSex, 32) &&
           ReadField(stream, m_iDetail8, 32) && ReadFlag(stream, m_bMark);
}

bool RelationResultMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8) && WriteField(stream, m_iID1, 32) &&
           WriteField(stream, m_iID2, 32) && WriteText(stream, m_strName) &&
           WriteField(stream, m_cRelation, 8);
}

bool RelationResultMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8) && ReadField(stream, m_iID1, 32) &&
           ReadField(stream, m_iID2, 32) && ReadText(stream, m_strName) && ReadField(stream, m_cRelation, 8);
}

bool SFriendMsgAdd::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iID, 32) && WriteText(stream, m_strName) &&
           WriteField(stream, m_cRelation, 8);
}

bool SFriendMsgAdd::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iID, 32) && ReadText(stream, m_strName) && ReadField(stream, m_cRelation, 8);
}

bool SFriendMsgDel::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iID, 32) && WriteText(stream, m_strName);
}

bool SFriendMsgDel::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iID, 32) && ReadText(stream, m_strName);
}

bool SFriendMsgAsk::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_iTargetID, 32) && WriteField(stream, m_iAskerID, 32) &&
           WriteText(stream, m_strName) && WriteField(stream, m_iRequest, 32);
}

bool SFriendMsgAsk::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_iTargetID, 32) && ReadField(stream, m_iAskerID, 32) &&
           ReadText(stream, m_strName) && ReadField(stream, m_iRequest, 32);
}

bool SFriendMsgAskConfirm::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteFlag(stream, m_bAccept) && WriteField(stream, m_iAskerUID, 32) &&
           WriteField(stream, m_iRequest, 32);
}

bool SFriendMsgAskConfirm::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadFlag(stream, m_bAccept) && ReadField(stream, m_iAskerUID, 32) &&
           ReadField(stream, m_iRequest, 32);
}

bool EmptyRelationMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool EmptyRelationMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool SFriendMsgFriendListItem::Write(TUtStream& stream) const
{
    return WriteField(stream, m_iUID, 32) && WriteField(stream, m_iID, 32) && WriteText(stream, m_strName);
}

bool SFriendMsgFriendListItem::Read(TUtStream& stream)
{
    return ReadField(stream, m_iUID, 32) && ReadField(stream, m_iID, 32) && ReadText(stream, m_strName);
}

bool SFriendMsgFriendListDetailItem::Write(TUtStream& stream) const
{
    return WriteField(stream, m_iUID, 32) && WriteDetail(stream);
}

bool SFriendMsgFriendListDetailItem::Read(TUtStream& stream)
{
    return ReadField(stream, m_iUID, 32) && ReadDetail(stream);
}

bool SFriendMsgBlackListDetailItem::Write(TUtStream& stream) const
{
    return WriteField(stream, m_iUID, 32) && WriteField(stream, m_iValue1, 32) &&
           WriteField(stream, m_iValue2, 32) && WriteField(stream, m_iValue3, 32) &&
           WriteFlag(stream, m_bFlag);
}

bool SFriendMsgBlackListDetailItem::Read(TUtStream& stream)
{
    return ReadField(stream, m_iUID, 32) && ReadField(stream, m_iValue1, 32) &&
           ReadField(stream, m_iValue2, 32) && ReadField(stream, m_iValue3, 32) && ReadFlag(stream, m_bFlag);
}

template <class Item> RelationListMsg<Item>& RelationListMsg<Item>::operator=(const RelationListMsg& other)
{
    if (this != &other)
    {
        TDsMsg::operator=(other);
        m_cResult = other.m_cResult;
        m_kItems.Clear();
        for (Item* p : const_cast<RelationListMsg&>(other).Items())
            m_kItems.PushBack(new Item(*p));
    }
    return *this;
}

template <class Item> std::vector<Item*> RelationListMsg<Item>::Items()
{
    std::vector<Item*> kItems;
    for (Item* p = m_kItems.GetFirst(); p; p = m_kItems.GetNext())
        kItems.push_back(p);
    return kItems;
}

template <class Item> bool RelationListMsg<Item>::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    if (!WriteField(stream, m_cResult, 8) || !WriteField(stream, m_kItems.Count(), 16))
        return false;
    for (Item* p : Items())
        if (!p->Write(stream))
            return false;
    return true;
}

template <class Item> bool RelationListMsg<Item>::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    m_kItems.Clear();
    int iCount = 0;
    if (!ReadField(stream, m_cResult, 8) || !ReadField(stream, iCount, 16) ||
        !HasBitsFor(stream, uint32_t(iCount), Item::MIN_BITS))
        return false;
    for (int i = 0; i < iCount; ++i)
    {
        Item* pItem = new Item();
        m_kItems.PushBack(pItem);
        if (!pItem->Read(stream))
            return false;
    }
    return true;
}

template class RelationListMsg<SFriendMsgFriendListItem>;
template class RelationListMsg<SFriendMsgFriendListDetailItem>;
template class RelationListMsg<SFriendMsgBlackListDetailItem>;

bool SFriendMsgFriendUpdate::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cKind, 8) && WriteField(stream, m_iUID, 32) && WriteText(stream, m_strName) &&
           WriteDetail(stream);
}

bool SFriendMsgFriendUpdate::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cKind, 8) && ReadField(stream, m_iUID, 32) && ReadText(stream, m_strName) &&
           ReadDetail(stream);
}

bool SFriendMsgBlackUpdate::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cKind, 8) && WriteField(stream, m_iUID, 32) && WriteText(stream, m_strName) &&
           WriteField(stream, m_iValue1, 32) && WriteField(stream, m_iValue2, 32) &&
           WriteField(stream, m_iValue3, 32) && WriteFlag(stream, m_bFlag);
}

bool SFriendMsgBlackUpdate::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cKind, 8) && ReadField(stream, m_iUID, 32) && ReadText(stream, m_strName) &&
           ReadField(stream, m_iValue1, 32) && ReadField(stream, m_iValue2, 32) &&
           ReadField(stream, m_iValue3, 32) && ReadFlag(stream, m_bFlag);
}

namespace
{
template <class Msg> bool Insert(TDsSystem& system)
{
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msg>);
}
} // namespace

bool InsertFriendFactoryEntries(TDsSystem& system)
{
    return Insert<SFriendMsgAsk>(system) && Insert<SFriendMsgAddConfirm>(system) &&
           Insert<SFriendMsgAddResult>(system) && Insert<SFriendMsgDelResult>(system) &&
           Insert<SFriendMsgFriendList>(system) && Insert<SFriendMsgFriendListDetail>(system) &&
           Insert<SFriendMsgBlackListDetail>(system) && Insert<SFriendMsgFriendUpdate>(system) &&
           Insert<SFriendMsgBlackUpdate>(system);
}

bool InsertFriendRequestEntries(TDsSystem& system)
{
    return Insert<SFriendMsgAdd>(system) && Insert<SFriendMsgDel>(system) &&
           Insert<SFriendMsgAskConfirm>(system) && Insert<SFriendMsgGetFriendList>(system) &&
           Insert<SFriendMsgGetBlackList>(system);
}
} // namespace relation
} // namespace Nx
