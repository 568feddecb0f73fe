/*
 * Checks a received goods-list count before MARKETMSG_GOODS_LIST makes any entry. Negative counts
 * are refused, and so are counts whose entries need more bits than the memory stream has left.
 */
#include "features/MarketMsg.h"

#include "base/SubSystem.h"

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace Nx
{
namespace market
{
bool GoodsListCountFits(TUtMemoryStream* pStream, int32_t iCount)
{
    if (iCount < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "MARKETMSG_GOODS_LIST::SerializeFrom Error",
                  "negative goods count %d; the list is dropped", iCount);
        return false;
    }
    // With no memory stream, only the sign is checked. Otherwise iCount entries need
    // GoodsListEntry::BITS (40) bits each, so a count of 3 needs 120 bits left.
    if (pStream && !HasBitsFor(*pStream, uint32_t(iCount), GoodsListEntry::BITS))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "MARKETMSG_GOODS_LIST::SerializeFrom Error",
                  "goods count %d is more than the message holds; the list is dropped", iCount);
        return false;
    }
    return true;
}
} // namespace market
} // namespace Nx
