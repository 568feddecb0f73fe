/*
 * Turns the goods table's rows into GoodsInfo records keyed by id. GoodsLoader parses each row
 * into a GoodsEntry, and BuildFrom copies every entry into a record whose goods and price texts
 * are split into id-count lists. Lookups then answer from the manager's map.
 */
#include "tables/GoodsTable.h"

#include "tables/TablePath.h"

#include "Utility/TUtReport.h"

#include <string>

namespace Nx
{
namespace market
{
void ReadGoodsList(const TUtString& sText, GoodsList& out)
{
    out.clear();
    const std::string sAll = sText.GetBuffer();
    size_t uStart = 0;
    for (;;)
    {
        // Each pass takes the text up to the next ';' or to the end; npos passed as the substr
        // length means the rest of the text.
        const size_t uSep = sAll.find(';', uStart);
        const std::string sPiece = sAll.substr(uStart, uSep == std::string::npos ? uSep : uSep - uStart);
        const size_t uColon = sPiece.find(':');
        const int32_t iID = TUtString(sPiece.substr(0, uColon).c_str()).ToInt();
        // A piece without ':' has count 1, and its id is read from the whole piece.
        const int32_t iCount =
            uColon == std::string::npos ? 1 : TUtString(sPiece.substr(uColon + 1).c_str()).ToInt();
        if (iID != 0)
            out.push_back({iID, iCount});
        // The last piece has no ';' after it, which ends the loop; otherwise parsing resumes just
        // past the separator.
        if (uSep == std::string::npos)
            return;
        uStart = uSep + 1;
    }
}

void GoodsEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // Cells are read by position; the loader has made sure the row has them all.
    auto cell = [&](int n) -> TUtString { return ppCells[n] ? *ppCells[n] : TUtString(); };
    Type = cell(1).ToInt();
    DestGoods = cell(2);
    RecommendFlags = cell(3).ToInt();
    PayType = cell(4).ToInt();
    NormalPrice = cell(5);
    VipPrice = cell(6);
    AdditionValue = cell(7).ToInt();
    OnSale = cell(8).ToInt();
    // Cells 1 to 8 are read, and col is moved to COLUMNS, past every cell this row reads.
    col = COLUMNS;
}

void GoodsInfo::SetDestGoodsText(const TUtString& s)
{
    // The text is kept as read, so the text getter returns the file's own wording while the list
    // holds its parsed pairs.
    m_sDestGoods = s;
    ReadGoodsList(s, m_DestGoods);
}

void GoodsInfo::SetNormalPriceText(const TUtString& s)
{
    m_sNormalPrice = s;
    ReadGoodsList(s, m_NormalPrice);
}

void GoodsInfo::SetVipPriceText(const TUtString& s)
{
    m_sVipPrice = s;
    ReadGoodsList(s, m_VipPrice);
}

bool GoodsInfoManager::LoadAllGoods(const char* pcTableFolder)
{
    // Clearing comes first, so a failed read returns with no records left from an earlier load.
    Clear();
    const std::string sPath = TableFilePath(pcTableFolder, "goods");
    GoodsLoader goods;
    if (!goods.LoadTable(sPath.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "GoodsInfoManager::LoadAllGoods Error",
                  "load table:%s failed!", sPath.c_str());
        return false;
    }
    BuildFrom(goods);
    return true;
}

void GoodsInfoManager::BuildFrom(GoodsLoader& goods)
{
    goods.VisitRows(
        [&](const TUtTableEntry& entry)
        {
            const GoodsEntry& row = static_cast<const GoodsEntry&>(entry);
            // CreateGoods may return a subclass record. Each record is stored under its own id,
            // replacing any record already held under that id.
            std::unique_ptr<GoodsInfo> p = CreateGoods(uint32_t(row.EntryID));
            p->SetGoodsType(row.Type);
            p->SetDestGoodsText(row.DestGoods);
            p->SetRecommendFlags(row.RecommendFlags);
            p->SetPayType(row.PayType);
            p->SetNormalPriceText(row.NormalPrice);
            p->SetVipPriceText(row.VipPrice);
            p->SetAdditionValue(row.AdditionValue);
            p->SetOnSale(row.OnSale != 0);
            m_Goods[p->GetID()] = std::move(p);
            // Answering false keeps the walk going over every row.
            return false;
        });
}

void GoodsInfoManager::DumpAll() const
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************All Goods Info:");
    for (const auto& kv : m_Goods)
    {
        const GoodsInfo& g = *kv.second;
        // The unit price: the second value of the first normal-price pair.
        const GoodsList& prices = *g.GetNormalPrice();
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "id:%d, type:%d, destGoodsID:%s, normalPrice:%d", int(g.GetID()), g.GetGoodsType(),
                  g.GetDestGoodsText().GetBuffer(), prices.empty() ? 0 : prices.front().Count);
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************Goods Info End");
}

const GoodsInfo* GoodsInfoManager::GetGoodsInfo(uint32_t uID) const
{
    auto it = m_Goods.find(uID);
    // The map keeps ownership, so the pointer is only good until Clear or the next load.
    return it == m_Goods.end() ? nullptr : it->second.get();
}
} // namespace market
} // namespace Nx
