#include "features/ItemMsg.h"

#include "Distributed/TDsSystem.h"
#include "Utility/TUtMemoryStream.h"

namespace Nx
{
namespace item
{
namespace
{
// The 16-bit values of a list, as many as the count says, each appended
// as it is read; false when the body cannot hold that many.
bool ReadShorts(TUtStream& stream, int iCount, TUtSafeList<uint16_t>& kList)
{
    if (!HasBitsFor(stream, uint32_t(iCount), 16))
        return false;
    for (int i = 0; i < iCount; ++i)
    {
        uint16_t wValue = 0;
        if (!ReadField(stream, wValue, 16))
            return false;
        kList.PushBack(wValue);
    }
    return true;
}

bool WriteShorts(TUtStream& stream, TUtSafeList<uint16_t>& kList)
{
    if (!WriteField(stream, kList.Count(), 8))
        return false;
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&kList);
    for (uint16_t* p = walk.First(); p; p = walk.Next())
        if (!WriteField(stream, *p, 16))
            return false;
    return true;
}

void CopyShorts(TUtSafeList<uint16_t>& kTo, TUtSafeList<uint16_t>& kFrom)
{
    kTo.RemoveAll();
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&kFrom);
    for (uint16_t* p = walk.First(); p; p = walk.Next())
        kTo.PushBack(*p);
}

TUtMemoryStream* Memory(TUtStream& stream)
{
    return stream.StreamType() == TUtStream::STREAM_MEMORY ? static_cast<TUtMemoryStream*>(&stream) : nullptr;
}
} // namespace

// ---------------------------------------------------------------- lists

SITEMMSG_PACKAGESIZELIST::SITEMMSG_PACKAGESIZELIST(const SITEMMSG_PACKAGESIZELIST& other) : TDsMsg(other)
{
    *this = other;
}

SITEMMSG_PACKAGESIZELIST& SITEMMSG_PACKAGESIZELIST::operator=(const SITEMMSG_PACKAGESIZELIST& other)
{
    if (this != &other)
    {
        TDsMsg::operator=(other);
        CopyShorts(m_kSizes, const_cast<TUtSafeList<uint16_t>&>(other.m_kSizes));
    }
    return *this;
}

bool SITEMMSG_PACKAGESIZELIST::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteShorts(stream, m_kSizes);
}

bool SITEMMSG_PACKAGESIZELIST::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    m_kSizes.RemoveAll();
    int iCount = 0;
    return ReadField(stream, iCount, 8) && ReadShorts(stream, iCount, m_kSizes);
}

SITEMMSG_ITEMLIST::SITEMMSG_ITEMLIST(const SITEMMSG_ITEMLIST& other) : TDsMsg(other)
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
        m_kItems.Clear();
        // The list's cursor is the other message's; walk its copy of the pointers.
        auto& kFrom = const_cast<TUtSTLPtrList<ItemData>&>(other.m_kItems);
        std::vector<ItemData*> kRecords;
        for (ItemData* p = kFrom.GetFirst(); p; p = kFrom.GetNext())
            kRecords.push_back(p);
        for (ItemData* p : kRecords)
            m_kItems.PushBack(new ItemData(*p));
    }
    return *this;
}

bool SITEMMSG_ITEMLIST::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    TUtMemoryStream* pMemory = Memory(stream);
    if (pMemory == nullptr || !WriteField(stream, m_btBagIndex, 8) ||
        !WriteField(stream, m_wChunkIndex, 16) || !WriteField(stream, m_wSecond, 16) ||
        !WriteField(stream, m_kItems.Count(), 8))
        return false;
    for (ItemData* p = m_kItems.GetFirst(); p; p = m_kItems.GetNext())
        if (!p->Write(*pMemory))
            return false;
    return true;
}

bool SITEMMSG_ITEMLIST::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    m_kItems.Clear();
    TUtMemoryStream* pMemory = Memory(stream);
    int iCount = 0;
    if (pMemory == nullptr || !ReadField(stream, m_btBagIndex, 8) || !ReadField(stream, m_wChunkIndex, 16) ||
        !ReadField(stream, m_wSecond, 16) || !ReadField(stream, iCount, 8) ||
        !HasBitsFor(stream, uint32_t(iCount), ITEM_RECORD_MIN_BITS))
        return false;
    for (int i = 0; i < iCount; ++i)
    {
        ItemData* pItem = new ItemData();
        m_kItems.PushBack(pItem);
        if (!pItem->Read(*pMemory))
            return false;
    }
    return true;
}

SITEMMSG_SORTREDLIST::SITEMMSG_SORTREDLIST(const SITEMMSG_SORTREDLIST& other) : TDsMsg(other)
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

bool SITEMMSG_SORTREDLIST::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btBagIndex, 8) && WriteShorts(stream, m_kSlots);
}

bool SITEMMSG_SORTREDLIST::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    m_kSlots.RemoveAll();
    int iCount = 0;
    return ReadField(stream, m_btBagIndex, 8) && ReadField(stream, iCount, 8) &&
           ReadShorts(stream, iCount, m_kSlots);
}

// ---------------------------------------------------------------- fixed layouts

bool ItemResultMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8) && WriteField(stream, m_btBagIndex, 8) &&
           WriteField(stream, m_wSlotIndex, 16) && WriteField(stream, int(m_dwItemTID), 32);
}

bool ItemResultMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8) && ReadField(stream, m_btBagIndex, 8) &&
           ReadField(stream, m_wSlotIndex, 16) && ReadField(stream, m_dwItemTID, 32);
}

bool SITEMMSG_DROPITEMRESULT::SerializeTo(TUtStream& stream)
{
    return ItemResultMsg::SerializeTo(stream) && WriteField(stream, m_btLast, 8);
}

bool SITEMMSG_DROPITEMRESULT::SerializeFrom(TUtStream& stream)
{
    return ItemResultMsg::SerializeFrom(stream) && ReadField(stream, m_btLast, 8);
}

bool SITEMMSG_AWARDREQUEST::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btBagIndex, 8) && WriteField(stream, m_wSlotIndex, 16) &&
           stream.WriteString(m_strText, 32);
}

bool SITEMMSG_AWARDREQUEST::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_btBagIndex, 8) && ReadField(stream, m_wSlotIndex, 16) &&
           stream.ReadString(m_strText, 32);
}

bool ItemSlotMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btBagIndex, 8) && WriteField(stream, m_wSlotIndex, 16);
}

bool ItemSlotMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_btBagIndex, 8) && ReadField(stream, m_wSlotIndex, 16);
}

bool SITEMMSG_PACKSLOTUPDATE::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    TUtMemoryStream* pMemory = Memory(stream);
    return pMemory != nullptr && m_ItemData.Write(*pMemory);
}

bool SITEMMSG_PACKSLOTUPDATE::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    TUtMemoryStream* pMemory = Memory(stream);
    return pMemory != nullptr && m_ItemData.Read(*pMemory);
}

bool SITEMMSG_ITEM_NOTICE::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btNotice, 8) && WriteField(stream, int(m_dwItemTID), 32) &&
           WriteField(stream, int(m_dwCount), 32);
}

bool SITEMMSG_ITEM_NOTICE::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_btNotice, 8) && ReadField(stream, m_dwItemTID, 32) &&
           ReadField(stream, m_dwCount, 32);
}

bool SITEMMSG_MOVEITEM::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btSrcBag, 8) && WriteField(stream, m_wSrcSlot, 16) &&
           WriteField(stream, m_btDstBag, 8) && WriteField(stream, m_wDstSlot, 16);
}

bool SITEMMSG_MOVEITEM::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_btSrcBag, 8) && ReadField(stream, m_wSrcSlot, 16) &&
           ReadField(stream, m_btDstBag, 8) && ReadField(stream, m_wDstSlot, 16);
}

bool SITEMMSG_MOVEITEMRESULT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8) && WriteField(stream, m_btSrcBag, 8) &&
           WriteField(stream, m_wSrcSlot, 16) && WriteField(stream, m_btDstBag, 8) &&
           WriteField(stream, m_wDstSlot, 16);
}

bool SITEMMSG_MOVEITEMRESULT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8) && ReadField(stream, m_btSrcBag, 8) &&
           ReadField(stream, m_wSrcSlot, 16) && ReadField(stream, m_btDstBag, 8) &&
           ReadField(stream, m_wDstSlot, 16);
}

bool SITEMMSG_SHOWITEMEFFECT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, int(m_dwValue1), 32) && WriteField(stream, int(m_dwValue2), 32) &&
           WriteField(stream, int(m_dwValue3), 32);
}

bool SITEMMSG_SHOWITEMEFFECT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_dwValue1, 32) && ReadField(stream, m_dwValue2, 32) &&
           ReadField(stream, m_dwValue3, 32);
}

bool SITEMMSG_REQUEST_ITEMCONTENT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool SITEMMSG_REQUEST_ITEMCONTENT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool InsertItemFactoryEntries(TDsSystem& system)
{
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
