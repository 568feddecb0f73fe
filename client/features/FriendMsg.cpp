/*
 * Gives the relation list messages their deep copy and their item walk, and instantiates them for
 * the three item types. It also registers the relation messages' factory entries with a
 * distributed system.
 */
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

template <class Item> RelationListMsg<Item>& RelationListMsg<Item>::operator=(const RelationListMsg& other)
{
    // Without this guard, self-assignment would clear the list before copying from it.
    if (this != &other)
    {
        TDsMsg::operator=(other);
        m_cResult = other.m_cResult;
        m_kItems.Clear();
        // Items() is not const because it moves the source list's own cursor, so the const source
        // is cast. Each item is copied with new and pushed in order.
        for (Item* p : const_cast<RelationListMsg&>(other).Items())
            m_kItems.PushBack(new Item(*p));
    }
    return *this;
}

template <class Item> std::vector<Item*> RelationListMsg<Item>::Items()
{
    std::vector<Item*> kItems;
    // GetFirst and GetNext move the list's own cursor. The returned pointers still belong to the
    // list.
    for (Item* p = m_kItems.GetFirst(); p; p = m_kItems.GetNext())
        kItems.push_back(p);
    return kItems;
}

// The template members are defined only in this file, so each list type used elsewhere must be
// instantiated here.
template class RelationListMsg<SFriendMsgFriendListItem>;
template class RelationListMsg<SFriendMsgFriendListDetailItem>;
template class RelationListMsg<SFriendMsgBlackListDetailItem>;

namespace
{
template <class Msg> bool Insert(TDsSystem& system)
{
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msg>);
}
} // namespace

bool InsertFriendFactoryEntries(TDsSystem& system)
{
    // The && chain stops at the first refused entry; entries inserted before it stay inserted.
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
