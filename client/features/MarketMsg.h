// The market's messages (system 7): the goods list the community server
// sends by itself, its request, a purchase to the region server and its
// result. Every body is untyped bits in the order of its field list. A
// message that ends before its last field is refused whole, and the goods
// list's count is checked against the bits left before any entry is made.
#pragma once

#include "base/FieldMsg.h"
#include "base/RoomSystems.h"

#include "Distributed/TDsMsg.h"

#include <cstdint>
#include <vector>

class TUtMemoryStream;

namespace Nx
{
namespace market
{
enum
{
    ID_OF_MARKETMSG_REQUEST_GOODS_LIST = 2,
    ID_OF_MARKETMSG_GOODS_LIST = 3,
    ID_OF_MARKETMSG_BUY = 4,
    ID_OF_MARKETMSG_BUYRESULT = 5,
};

// Result codes of a purchase; the window shows a text per code.
enum
{
    BUY_OK = 0,
};

#define NX_MARKET_MSG(ClassName)                                                                             \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return MarketSystem::SYSTEM_ID;                                                                      \
    }

class MARKETMSG_REQUEST_GOODS_LIST : public FieldMsg<MARKETMSG_REQUEST_GOODS_LIST>
{
    NX_MARKET_MSG(MARKETMSG_REQUEST_GOODS_LIST)
public:
    template <class Io> bool Fields(Io&) { return true; }
};

struct GoodsListEntry
{
    enum
    {
        BITS = 32 + 8,
    };
    uint32_t m_uGoodsID = 0;
    // Bit 0 hot, bit 1 new.
    uint32_t m_uFlags = 0;
    template <class Io> bool Fields(Io& io) { return io(m_uGoodsID, 32) && io(m_uFlags, 8); }
};

// Whether a received count of entries can be read: not negative and, on a
// memory stream, no more than the bits left hold. Logs the refusal.
bool GoodsListCountFits(TUtMemoryStream* pStream, int32_t iCount);

class MARKETMSG_GOODS_LIST : public FieldMsg<MARKETMSG_GOODS_LIST>
{
    NX_MARKET_MSG(MARKETMSG_GOODS_LIST)
public:
    template <class Io> bool Fields(Io& io)
    {
        int32_t iCount = int32_t(m_kEntries.size());
        if (!io(iCount, 32))
            return false;
        if (!Io::READING)
        {
            for (GoodsListEntry& e : m_kEntries)
                if (!io(e))
                    return false;
            return true;
        }
        m_kEntries.clear();
        if (!GoodsListCountFits(io.Memory(), iCount))
            return false;
        for (int32_t i = 0; i < iCount; ++i)
        {
            GoodsListEntry e;
            if (!io(e))
                return false;
            m_kEntries.push_back(e);
        }
        return true;
    }

    std::vector<GoodsListEntry> m_kEntries;
};

class MARKETMSG_BUY : public FieldMsg<MARKETMSG_BUY>
{
    NX_MARKET_MSG(MARKETMSG_BUY)
public:
    template <class Io> bool Fields(Io& io) { return io(m_uGoodsID, 32) && io(m_ucCount, 8); }

    uint32_t m_uGoodsID = 0;
    uint8_t m_ucCount = 0;
};

class MARKETMSG_BUYRESULT : public FieldMsg<MARKETMSG_BUYRESULT>
{
    NX_MARKET_MSG(MARKETMSG_BUYRESULT)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_ucResult, 8) && io(m_uGoodsID, 32) && io(m_uCount, 32);
    }

    uint8_t m_ucResult = 0;
    uint32_t m_uGoodsID = 0;
    uint32_t m_uCount = 0;
};
} // namespace market
} // namespace Nx
