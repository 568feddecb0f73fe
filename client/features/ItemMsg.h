// The item messages of system 1 between the client and the region server:
// the client's requests (use, award, drop, move, the package content) and
// the server's answers and pushes (bag sizes, item lists, slot updates and
// removals, a sort order, notices, effects, results).
//
// Every body is untyped bits in the order the members are declared. A
// message that ends before its last field is refused whole: its reader
// answers false at the first field it cannot read. A list's count is
// checked against the bits left before any element is made, so a peer's
// count never makes more elements than the body can hold.
#pragma once

#include "tables/ItemInfo.h"
#include "base/FieldMsg.h"
#include "base/SubSystem.h"

#include "Distributed/TDsMsg.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtString.h"

#include <cstdint>

class TDsSystem;

namespace Nx
{
namespace item
{
enum
{
    ITEM_SYSTEM_ID = 1,
    // Results and slots that no message has set.
    NO_RESULT = -1,
    NO_SLOT = 0xFFFF,
    // One package type: the sender's size list holds at most one bag.
    PACKAGETYPE_COUNT = 1,
};

enum
{
    ID_OF_SITEMMSG_PACKAGESIZELIST = 1,
    ID_OF_SITEMMSG_ITEMLIST = 2,
    ID_OF_SITEMMSG_SORTREDLIST = 3,
    ID_OF_SITEMMSG_USEITEM = 4,
    ID_OF_SITEMMSG_USEITEMRESULT = 5,
    ID_OF_SITEMMSG_AWARDREQUEST = 6,
    ID_OF_SITEMMSG_AWARDRESULT = 7,
    ID_OF_SITEMMSG_DROPITEM = 8,
    ID_OF_SITEMMSG_DROPITEMRESULT = 9,
    ID_OF_SITEMMSG_PACKSLOTUPDATE = 10,
    ID_OF_SITEMMSG_PACKSLOTREMOVE = 11,
    ID_OF_SITEMMSG_ITEM_NOTICE = 12,
    ID_OF_SITEMMSG_MOVEITEM = 13,
    ID_OF_SITEMMSG_MOVEITEMRESULT = 14,
    ID_OF_SITEMMSG_SHOWITEMEFFECT = 15,
    ID_OF_SITEMMSG_REQUEST_ITEMCONTENT = 16,
};

// The fewest bits an item record takes: its numbers, two empty texts and
// the block's flag.
constexpr uint32_t ITEM_RECORD_MIN_BITS = 32 + 32 + 8 + 2 * (11 + 8) + 32 + 16 + 1;

// The id and class name of an item message.
#define NX_ITEM_MSG(ClassName)                                                                               \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return ITEM_SYSTEM_ID;                                                                               \
    }

// u8 count, then that many u16 slot counts, of bag 0, 1, ...
class SITEMMSG_PACKAGESIZELIST : public FieldMsg<SITEMMSG_PACKAGESIZELIST>
{
    NX_ITEM_MSG(SITEMMSG_PACKAGESIZELIST)
public:
    SITEMMSG_PACKAGESIZELIST() = default;
    SITEMMSG_PACKAGESIZELIST(const SITEMMSG_PACKAGESIZELIST& other);
    SITEMMSG_PACKAGESIZELIST& operator=(const SITEMMSG_PACKAGESIZELIST& other);
    template <class Io> bool Fields(Io& io) { return io.List(m_kSizes, 8, 16); }

    TUtSafeList<uint16_t> m_kSizes;
};

// u8 bag, u16 chunk index, u16 second value (carried, not used), u8 count,
// then that many item records. The records are the message's own.
class SITEMMSG_ITEMLIST : public FieldMsg<SITEMMSG_ITEMLIST>
{
    NX_ITEM_MSG(SITEMMSG_ITEMLIST)
public:
    SITEMMSG_ITEMLIST() = default;
    SITEMMSG_ITEMLIST(const SITEMMSG_ITEMLIST& other);
    SITEMMSG_ITEMLIST& operator=(const SITEMMSG_ITEMLIST& other);
    // Item records go on memory streams only.
    template <class Io> bool Fields(Io& io)
    {
        return io.Memory() && io(m_btBagIndex, 8) && io(m_wChunkIndex, 16) && io(m_wSecond, 16) &&
               io.List(m_kItems, 8, ITEM_RECORD_MIN_BITS);
    }

    uint8_t m_btBagIndex = 0;
    uint16_t m_wChunkIndex = 0;
    uint16_t m_wSecond = 0;
    TUtSTLPtrList<ItemData> m_kItems;
};

// u8 bag, u8 count, then that many u16 slot indexes.
class SITEMMSG_SORTREDLIST : public FieldMsg<SITEMMSG_SORTREDLIST>
{
    NX_ITEM_MSG(SITEMMSG_SORTREDLIST)
public:
    SITEMMSG_SORTREDLIST() = default;
    SITEMMSG_SORTREDLIST(const SITEMMSG_SORTREDLIST& other);
    SITEMMSG_SORTREDLIST& operator=(const SITEMMSG_SORTREDLIST& other);
    template <class Io> bool Fields(Io& io) { return io(m_btBagIndex, 8) && io.List(m_kSlots, 8, 16); }

    uint8_t m_btBagIndex = 0;
    TUtSafeList<uint16_t> m_kSlots;
};

// u8 bag, u16 slot: the layout of the use and drop requests and the slot removal.
class ItemSlotMsg : public FieldMsg<ItemSlotMsg>
{
public:
    int GetType() const override { return ITEM_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_btBagIndex, 8) && io(m_wSlotIndex, 16); }

    uint8_t m_btBagIndex = 0;
    uint16_t m_wSlotIndex = 0;
};

// Unset, the slot is 0xFFFF.
class SITEMMSG_USEITEM : public ItemSlotMsg
{
    TDS_MSG_CLASS(SITEMMSG_USEITEM, ID_OF_SITEMMSG_USEITEM)
public:
    SITEMMSG_USEITEM() { m_wSlotIndex = NO_SLOT; }
};

// i8 result, u8 bag, u16 slot, u32 item type: the layout of the use, award
// and drop results.
class ItemResultMsg : public FieldMsg<ItemResultMsg>
{
public:
    int GetType() const override { return ITEM_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_btBagIndex, 8) && io(m_wSlotIndex, 16) && io(m_dwItemTID, 32);
    }

    int8_t m_cResult = NO_RESULT;
    uint8_t m_btBagIndex = 0;
    uint16_t m_wSlotIndex = NO_SLOT;
    uint32_t m_dwItemTID = 0;
};

class SITEMMSG_USEITEMRESULT : public ItemResultMsg
{
    TDS_MSG_CLASS(SITEMMSG_USEITEMRESULT, ID_OF_SITEMMSG_USEITEMRESULT)
};

class SITEMMSG_AWARDRESULT : public ItemResultMsg
{
    TDS_MSG_CLASS(SITEMMSG_AWARDRESULT, ID_OF_SITEMMSG_AWARDRESULT)
};

// The result layout and a last u8 (carried, not used).
class SITEMMSG_DROPITEMRESULT : public FieldMsg<SITEMMSG_DROPITEMRESULT, ItemResultMsg>
{
    TDS_MSG_CLASS(SITEMMSG_DROPITEMRESULT, ID_OF_SITEMMSG_DROPITEMRESULT)
public:
    template <class Io> bool Fields(Io& io) { return ItemResultMsg::Fields(io) && io(m_btLast, 8); }

    uint8_t m_btLast = 0;
};

// u8 bag, u16 slot, the award text.
class SITEMMSG_AWARDREQUEST : public FieldMsg<SITEMMSG_AWARDREQUEST>
{
    NX_ITEM_MSG(SITEMMSG_AWARDREQUEST)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_btBagIndex, 8) && io(m_wSlotIndex, 16) && io(m_strText);
    }

    uint8_t m_btBagIndex = 0;
    uint16_t m_wSlotIndex = 0;
    TUtString m_strText;
};

class SITEMMSG_DROPITEM : public ItemSlotMsg
{
    TDS_MSG_CLASS(SITEMMSG_DROPITEM, ID_OF_SITEMMSG_DROPITEM)
};

class SITEMMSG_PACKSLOTREMOVE : public ItemSlotMsg
{
    TDS_MSG_CLASS(SITEMMSG_PACKSLOTREMOVE, ID_OF_SITEMMSG_PACKSLOTREMOVE)
};

// One item record, nothing before it.
class SITEMMSG_PACKSLOTUPDATE : public FieldMsg<SITEMMSG_PACKSLOTUPDATE>
{
    NX_ITEM_MSG(SITEMMSG_PACKSLOTUPDATE)
public:
    template <class Io> bool Fields(Io& io) { return io.Part(m_ItemData); }

    ItemData m_ItemData;
};

// u8 notice kind (0 got, 1 lost, 2 a third kind), u32 item type, u32 count.
class SITEMMSG_ITEM_NOTICE : public FieldMsg<SITEMMSG_ITEM_NOTICE>
{
    NX_ITEM_MSG(SITEMMSG_ITEM_NOTICE)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_btNotice, 8) && io(m_dwItemTID, 32) && io(m_dwCount, 32);
    }

    uint8_t m_btNotice = 0;
    uint32_t m_dwItemTID = 0;
    uint32_t m_dwCount = 0;
};

// u8 source bag, u16 source slot, u8 target bag, u16 target slot.
class SITEMMSG_MOVEITEM : public FieldMsg<SITEMMSG_MOVEITEM>
{
    NX_ITEM_MSG(SITEMMSG_MOVEITEM)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_btSrcBag, 8) && io(m_wSrcSlot, 16) && io(m_btDstBag, 8) && io(m_wDstSlot, 16);
    }

    uint8_t m_btSrcBag = 0;
    uint16_t m_wSrcSlot = 0;
    uint8_t m_btDstBag = 0;
    uint16_t m_wDstSlot = 0;
};

// i8 result, then the move's four fields.
class SITEMMSG_MOVEITEMRESULT : public FieldMsg<SITEMMSG_MOVEITEMRESULT>
{
    NX_ITEM_MSG(SITEMMSG_MOVEITEMRESULT)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_btSrcBag, 8) && io(m_wSrcSlot, 16) && io(m_btDstBag, 8) &&
               io(m_wDstSlot, 16);
    }

    int8_t m_cResult = NO_RESULT;
    uint8_t m_btSrcBag = 0;
    uint16_t m_wSrcSlot = NO_SLOT;
    uint8_t m_btDstBag = 0;
    uint16_t m_wDstSlot = NO_SLOT;
};

// Three u32 values for the bag window.
class SITEMMSG_SHOWITEMEFFECT : public FieldMsg<SITEMMSG_SHOWITEMEFFECT>
{
    NX_ITEM_MSG(SITEMMSG_SHOWITEMEFFECT)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_dwValue1, 32) && io(m_dwValue2, 32) && io(m_dwValue3, 32);
    }

    uint32_t m_dwValue1 = 0;
    uint32_t m_dwValue2 = 0;
    uint32_t m_dwValue3 = 0;
};

// No field.
class SITEMMSG_REQUEST_ITEMCONTENT : public FieldMsg<SITEMMSG_REQUEST_ITEMCONTENT>
{
    NX_ITEM_MSG(SITEMMSG_REQUEST_ITEMCONTENT)
public:
    template <class Io> bool Fields(Io&) { return true; }
};

// The factory entries of every item message the client receives, in the
// item system's order, handed to the system.
bool InsertItemFactoryEntries(TDsSystem& system);
} // namespace item
} // namespace Nx
