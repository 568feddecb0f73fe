/*
 * Gives the unread private list message a deep copy and registers the chat message factories for
 * both directions: the seven kinds the client receives and the five a server receives. Each
 * registration chain stops at its first failed insert.
 */
#include "features/ChatMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
namespace chat
{
SChatMsgUnreadPrivateList& SChatMsgUnreadPrivateList::operator=(const SChatMsgUnreadPrivateList& other)
{
    if (this != &other)
    {
        // Copies the base message, then replaces the records with fresh copies, so neither message
        // holds the other's record pointers.
        TDsMsg::operator=(other);
        m_cResult = other.m_cResult;
        m_kItems.Clear();
        // Items moves the source list's cursor, so the const source is cast to call it.
        for (SChatMsgUnreadPrivateListItem* p : const_cast<SChatMsgUnreadPrivateList&>(other).Items())
            m_kItems.PushBack(new SChatMsgUnreadPrivateListItem(*p));
    }
    return *this;
}

std::vector<SChatMsgUnreadPrivateListItem*> SChatMsgUnreadPrivateList::Items()
{
    std::vector<SChatMsgUnreadPrivateListItem*> kItems;
    // Returns a snapshot of the pointers; the list keeps the records themselves.
    for (SChatMsgUnreadPrivateListItem* p = m_kItems.GetFirst(); p; p = m_kItems.GetNext())
        kItems.push_back(p);
    return kItems;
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

} // namespace Nx
