/*
 * Gives the three list-carrying item messages their copies and registers the client's received
 * item messages with a system. Each copy constructor builds its base from the other message and
 * then runs its assignment, which copies the base state, the plain fields and then the list.
 */
#include "features/ItemMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"

namespace Nx
{
namespace item
{
namespace
{
// Makes kTo hold kFrom's values in kFrom's order and drops whatever kTo held before; an empty
// kFrom leaves kTo empty. The iterator takes a non-const list, so callers cast the source's
// constness away.
void CopyShorts(TUtSafeList<uint16_t>& kTo, TUtSafeList<uint16_t>& kFrom)
{
    kTo.RemoveAll();
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&kFrom);
    for (uint16_t* p = walk.First(); p; p = walk.Next())
        kTo.PushBack(*p);
}
} // namespace

// ---------------------------------------------------------------- lists

SITEMMSG_PACKAGESIZELIST::SITEMMSG_PACKAGESIZELIST(const SITEMMSG_PACKAGESIZELIST& other)
    : FieldMsg<SITEMMSG_PACKAGESIZELIST>(other)
{
    *this = other;
}

SITEMMSG_PACKAGESIZELIST& SITEMMSG_PACKAGESIZELIST::operator=(const SITEMMSG_PACKAGESIZELIST& other)
{
    // Without this guard, assigning a message to itself would empty its list before walking it and
    // lose every element.
    if (this != &other)
    {
        TDsMsg::operator=(other);
        CopyShorts(m_kSizes, const_cast<TUtSafeList<uint16_t>&>(other.m_kSizes));
    }
    return *this;
}

SITEMMSG_ITEMLIST::SITEMMSG_ITEMLIST(const SITEMMSG_ITEMLIST& other) : FieldMsg<SITEMMSG_ITEMLIST>(other)
{
    *this = other;
}

SITEMMSG_ITEMLIST& SITEMMSG_ITEMLIST::operator=(const SITEMMSG_ITEMLIST& other)
{
    if (this != &other)
    {
        TDsMsg::operator=(other);
        m_btBagIndex = other.m_btBagIndex;
        m_wChunkIndex = other.m_wChunkIndex;
        m_wSecond = other.m_wSecond;
        // The old records go before the copies come in, so the result holds just the other
        // message's records, in its order.
        m_kItems.Clear();
        // The list's cursor is the other message's; walk its copy of the pointers.
        auto& kFrom = const_cast<TUtSTLPtrList<ItemData>&>(other.m_kItems);
        // All pointers are gathered before any copy is made, and each record is then copied with
        // new, so the two messages do not share a record.
        std::vector<ItemData*> kRecords;
        for (ItemData* p = kFrom.GetFirst(); p; p = kFrom.GetNext())
            kRecords.push_back(p);
        for (ItemData* p : kRecords)
            m_kItems.PushBack(new ItemData(*p));
    }
    return *this;
}

SITEMMSG_SORTREDLIST::SITEMMSG_SORTREDLIST(const SITEMMSG_SORTREDLIST& other)
    : FieldMsg<SITEMMSG_SORTREDLIST>(other)
{
    *this = other;
}

SITEMMSG_SORTREDLIST& SITEMMSG_SORTREDLIST::operator=(const SITEMMSG_SORTREDLIST& other)
{
    if (this != &other)
    {
        TDsMsg::operator=(other);
        m_btBagIndex = other.m_btBagIndex;
        CopyShorts(m_kSlots, const_cast<TUtSafeList<uint16_t>&>(other.m_kSlots));
    }
    return *this;
}

// ---------------------------------------------------------------- fixed layouts

bool InsertItemFactoryEntries(TDsSystem& system)
{
    // Eleven kinds go in the item system's order. The && stops at the first entry the system
    // refuses, and the kinds after it are neither created nor inserted.
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_PACKAGESIZELIST>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_ITEMLIST>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_SORTREDLIST>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_USEITEMRESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_DROPITEMRESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_PACKSLOTUPDATE>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_PACKSLOTREMOVE>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_ITEM_NOTICE>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_MOVEITEMRESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_SHOWITEMEFFECT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_AWARDRESULT>);
}
} // namespace item
} // namespace Nx
