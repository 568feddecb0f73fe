/*
 * Loads the market's category table and its goods and goods-text tables into managers keyed by id,
 * and answers the market window's lookups over them. Each load first empties its manager, so a
 * failed load leaves it empty rather than half-filled. Goods are built from the goods table
 * through the base manager, then given their texts and shelf ids from the matching goods-text row.
 * A shelf page keeps the goods on sale on that shelf, orders them by recommend flags and id, and
 * cuts out the page asked for; this needs the category manager given to the goods manager to hold
 * the category.
 */
#include "tables/MarketTables.h"

#include "tables/TableCell.h"
#include "tables/TablePath.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace Nx
{
namespace market
{
void CtCategoryEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // The reader takes cells in order from col, so the order of these reads is the file's column
    // order.
    TableRowReader row(ppCells, col);
    Title = row.Text();
    ParentID = row.Int();
    Position = row.Int();
}

bool CtCategoryInfoManager::LoadAllCategories()
{
    // Emptied first so that a failed read leaves no categories from an earlier load.
    Clear();
    const std::string sPath = TableFilePath(m_sTableFolder.c_str(), "categories");
    CtCategoryLoader loader;
    if (!loader.LoadTable(sPath.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtCategoryInfoManager::LoadAllCategories Error!", "load table:%s failed!", sPath.c_str());
        return false;
    }
    // Each row becomes one category under its row key; the visitor answers false for each row so
    // that none stops the visit.
    loader.VisitRows(
        [&](const TUtTableEntry& entry)
        {
            const CtCategoryEntry& row = static_cast<const CtCategoryEntry&>(entry);
            std::unique_ptr<CtCategoryInfo> p(new CtCategoryInfo(row.EntryID));
            p->SetParentID(row.ParentID);
            p->SetTitle(row.Title);
            p->SetPosition(row.Position);
            // A key already in the map keeps its first category; emplace then drops the new one.
            m_Categories.emplace(row.EntryID, std::move(p));
            return false;
        });
    return true;
}

const CtCategoryInfo* CtCategoryInfoManager::GetCategoryInfo(int32_t iID) const
{
    auto it = m_Categories.find(iID);
    return it == m_Categories.end() ? nullptr : it->second.get();
}

void CtCategoryInfoManager::Dump() const
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************All Categories Info:");
    // The map is ordered, so categories are logged by ascending id.
    for (const auto& kv : m_Categories)
    {
        const CtCategoryInfo& c = *kv.second;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "ID:%d, Title:%s, ParentID:%d, Position:%d",
                  c.GetID(), c.GetTitle().GetBuffer(), c.GetParentID(), c.GetPosition());
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************Categories Info End");
}

void GoodsTextEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // The read order differs from the member order: SellInfo is the third cell read and Shelves
    // the fifth.
    TableRowReader row(ppCells, col);
    Title = row.Text();
    Desc = row.Text();
    SellInfo = row.Text();
    Icon = row.Text();
    Shelves = row.Text();
}

bool CtGoodsInfo::IsOnShelf(int32_t iCategoryID) const
{
    // A linear search over the ids kept by SetShelves.
    return std::find(m_Shelves.begin(), m_Shelves.end(), iCategoryID) != m_Shelves.end();
}

bool CtGoodsInfo::SetShelves(const TUtString& sText)
{
    m_Shelves.clear();
    // A null buffer is read as empty text.
    const std::string sAll = sText.GetBuffer() ? sText.GetBuffer() : "";
    size_t uStart = 0;
    for (;;)
    {
        // Each pass takes the text up to the next ';', or the rest when none is left. For "3;0;7"
        // the pieces are 3, 0 and 7, and the shelves end as {3, 7} since 0 is skipped.
        const size_t uSep = sAll.find(';', uStart);
        const bool bLast = uSep == std::string::npos;
        const std::string sPiece = sAll.substr(uStart, bLast ? std::string::npos : uSep - uStart);
        int32_t iID = 0;
        if (!Table_ReadWholeInt(sPiece, &iID))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtGoodsInfo::SetShelves() Error!",
                      "lexical_cast string<%s> to int failed", sPiece.c_str());
            return bLast;
        }
        if (iID > 0)
            m_Shelves.push_back(iID);
        if (bLast)
            return true;
        uStart = uSep + 1;
    }
}

bool CtGoodsInfoManager::LoadAllGoods(const char* pcTableFolder)
{
    Clear();
    // The text file is read first, so when it fails no goods are built at all.
    const std::string sTextPath = TableFilePath(pcTableFolder, "goods_text");
    GoodsTextLoader texts;
    if (!texts.LoadTable(sTextPath.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtGoodsInfoManager::LoadAllGoods Error",
                  "load table:%s failed!", sTextPath.c_str());
        return false;
    }
    const std::string sGoodsPath = TableFilePath(pcTableFolder, "goods");
    GoodsLoader goods;
    if (!goods.LoadTable(sGoodsPath.c_str(), 0))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "GoodsInfoManager::LoadAllGoods Error",
                  "load table:%s failed!", sGoodsPath.c_str());
        return false;
    }
    BuildFrom(goods);
    for (const auto& kv : Goods())
    {
        // The static_cast assumes every stored goods is a CtGoodsInfo, as this class's CreateGoods
        // makes them.
        CtGoodsInfo& g = static_cast<CtGoodsInfo&>(*kv.second);
        const GoodsTextEntry* pText = texts.GetEntry(int(g.GetID()));
        if (!pText)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtGoodsInfoManager::LoadAllGoods Error",
                      "goods<%u> has no row in %s; its texts are left empty", g.GetID(), sTextPath.c_str());
            continue;
        }
        g.SetName(pText->Title);
        g.SetDesc(pText->Desc);
        g.SetSellInfo(pText->SellInfo);
        g.SetIcon(pText->Icon);
        // The answer of SetShelves is not checked: a bad piece leaves the ids read before it as
        // the goods' shelves.
        g.SetShelves(pText->Shelves);
    }
    return true;
}

void CtGoodsInfoManager::DumpAll() const
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************All Goods Info:");
    for (const auto& kv : Goods())
    {
        const CtGoodsInfo& g = static_cast<const CtGoodsInfo&>(*kv.second);
        // The unit price: the second value of the first normal-price pair.
        const GoodsList& prices = *g.GetNormalPrice();
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                  "id:%d, title:%s, type:%d, destgoods:%s, normalPrice:%d, desc:%s", int(g.GetID()),
                  g.GetName().GetBuffer(), g.GetGoodsType(), g.GetDestGoodsText().GetBuffer(),
                  prices.empty() ? 0 : prices.front().Count, g.GetDesc().GetBuffer());
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "**************Goods Info End");
}

CtGoodsInfo* CtGoodsInfoManager::GetGoods(uint32_t uID) const
{
    auto it = Goods().find(uID);
    return it == Goods().end() ? nullptr : static_cast<CtGoodsInfo*>(it->second.get());
}

std::vector<CtGoodsInfo*> CtGoodsInfoManager::GetLocalShelfGoodsList(int32_t iCategoryID, int iPage,
                                                                     int& totalPages) const
{
    std::vector<CtGoodsInfo*> kPage;
    // Without a category manager, or with the id unknown to it, the list is empty and totalPages
    // keeps the caller's value.
    const CtCategoryInfo* pCategory = m_pCategories ? m_pCategories->GetCategoryInfo(iCategoryID) : nullptr;
    if (!pCategory)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "CtGoodsInfoManager::GetLocalShelfGoodsList Error", "Get CategoryInfo<%d> failed",
                  iCategoryID);
        return kPage;
    }
    std::vector<CtGoodsInfo*> kKept;
    for (const auto& kv : Goods())
    {
        CtGoodsInfo* p = static_cast<CtGoodsInfo*>(kv.second.get());
        // Only goods on sale that list this category among their shelves are kept.
        if (p->GetOnSale() && p->IsOnShelf(pCategory->GetID()))
            kKept.push_back(p);
    }
    // Higher recommend flags come first (3 ahead of 2, 1 and 0), equal flags by higher id; ids are
    // map keys, so no two goods tie.
    const auto kOrder = [](const CtGoodsInfo* a, const CtGoodsInfo* b)
    {
        if (a->GetRecommendFlags() != b->GetRecommendFlags())
            return a->GetRecommendFlags() > b->GetRecommendFlags();
        return a->GetID() > b->GetID();
    };
    const size_t uCount = kKept.size();
    // Ceiling division: 20 kept goods give (20 + 8) / 9 = 3 pages, the third holding goods 18 and
    // 19 of the order; no goods give 0 pages and every page empty.
    totalPages = int((uCount + GOODS_PER_PAGE - 1) / GOODS_PER_PAGE);
    // Checked after totalPages is set, so an empty page still reports the count. A page in range
    // has uFirst below uCount, so itFirst always names a real element.
    if (iPage < 1 || iPage > totalPages)
        return kPage;
    const size_t uFirst = size_t(iPage - 1) * GOODS_PER_PAGE;
    const size_t uEnd = std::min(uCount, uFirst + GOODS_PER_PAGE);
    // Only the page's own goods need their order: the ones before it are
    // only set apart, which keeps a page of a long shelf linear.
    const auto itFirst = kKept.begin() + long(uFirst);
    // nth_element puts the goods that ranks uFirst at itFirst with every goods ahead of it before
    // it; partial_sort then orders only the page's span from what remains.
    std::nth_element(kKept.begin(), itFirst, kKept.end(), kOrder);
    std::partial_sort(itFirst, kKept.begin() + long(uEnd), kKept.end(), kOrder);
    kPage.assign(itFirst, kKept.begin() + long(uEnd));
    return kPage;
}
} // namespace market
} // namespace Nx
