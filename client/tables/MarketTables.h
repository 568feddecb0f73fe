// The market's static data: the category tree of the market window's tabs
// ("categories") and the goods catalogue with its texts and shelves ("goods"
// and "goods_text"). The server adds at run time which goods are on sale and
// their hot/new flags; the market window reads both through the managers.
#pragma once

#include "tables/GameTable.h"
#include "tables/GoodsTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
namespace market
{
enum
{
    // Goods on one page of a shelf.
    GOODS_PER_PAGE = 9,
    RECOMMEND_HOT = 1,
    RECOMMEND_NEW = 2,
};

class CtCategoryInfo
{
public:
    explicit CtCategoryInfo(int32_t iID) : m_iID(iID) {}
    virtual ~CtCategoryInfo() = default;

    int32_t GetID() const { return m_iID; }
    const TUtString& GetTitle() const { return m_sTitle; }
    void SetTitle(const TUtString& s) { m_sTitle = s; }
    // Below 1: a main category; else the main category's id.
    int32_t GetParentID() const { return m_iParentID; }
    void SetParentID(int32_t i) { m_iParentID = i; }
    bool IsMain() const { return m_iParentID < 1; }
    // The tab slot: 0 to 4 for a main category, 0 to 7 for a sub-category.
    int32_t GetPosition() const { return m_iPosition; }
    void SetPosition(int32_t i) { m_iPosition = i; }

private:
    int32_t m_iID;
    TUtString m_sTitle;
    int32_t m_iParentID = -1;
    int32_t m_iPosition = -1;
};

class CtCategoryEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 4,
    };
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    TUtString Title;
    int32_t ParentID = -1;
    int32_t Position = 0;
};

class CtCategoryLoader : public GameTableLoader
{
public:
    CtCategoryLoader() : GameTableLoader(CtCategoryEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new CtCategoryEntry; }
};

class CtCategoryInfoManager
{
public:
    typedef std::map<int32_t, std::unique_ptr<CtCategoryInfo>> CategoryMap;

    // The table folder is read on each load ("categories" in it).
    explicit CtCategoryInfoManager(std::string sTableFolder = std::string())
        : m_sTableFolder(std::move(sTableFolder))
    {
    }
    virtual ~CtCategoryInfoManager() = default;
    CtCategoryInfoManager(const CtCategoryInfoManager&) = delete;
    CtCategoryInfoManager& operator=(const CtCategoryInfoManager&) = delete;

    void SetTableFolder(const std::string& s) { m_sTableFolder = s; }
    void Clear() { m_Categories.clear(); }
    // Empties the map and reads the table; false (logged, the map empty)
    // when the file is missing or refused.
    bool LoadAllCategories();
    const CtCategoryInfo* GetCategoryInfo(int32_t iID) const;
    const CategoryMap& GetCategoryMap() const { return m_Categories; }
    void Dump() const;

private:
    std::string m_sTableFolder;
    CategoryMap m_Categories;
};

// "goods_text": the goods' texts and the categories each is shown under.
class GoodsTextEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 6,
    };
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    TUtString Title;
    TUtString Desc;
    TUtString Icon;
    TUtString Shelves;
    TUtString SellInfo;
};

class GoodsTextLoader : public GameTableLoader
{
public:
    GoodsTextLoader() : GameTableLoader(GoodsTextEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new GoodsTextEntry; }
    GoodsTextEntry* GetEntry(int iID) const { return static_cast<GoodsTextEntry*>(FindEntry(iID)); }
};

class CtGoodsInfo : public GoodsInfo
{
public:
    explicit CtGoodsInfo(uint32_t uID = 0) : GoodsInfo(uID) {}

    const TUtString& GetName() const { return m_sTitle; }
    void SetName(const TUtString& s) { m_sTitle = s; }
    // "[CRLF]" separates lines; "[rrggbb]" colours what follows.
    const TUtString& GetDesc() const { return m_sDesc; }
    void SetDesc(const TUtString& s) { m_sDesc = s; }
    // Loaded as "ui/icon/<name>".
    const TUtString& GetIcon() const { return m_sIcon; }
    void SetIcon(const TUtString& s) { m_sIcon = s; }
    const TUtString& GetSellInfo() const { return m_sSellInfo; }
    void SetSellInfo(const TUtString& s) { m_sSellInfo = s; }
    const std::vector<int32_t>& GetShelves() const { return m_Shelves; }
    bool IsOnShelf(int32_t iCategoryID) const;

    // Category ids cut at ';', each a whole decimal number; ids below 1 are
    // skipped. A piece that is not a number is logged: before the last ';'
    // it ends the reading with false (the ids before it stay), as the last
    // piece it is skipped and the answer is still true.
    bool SetShelves(const TUtString& sText);

private:
    TUtString m_sTitle;
    TUtString m_sDesc;
    TUtString m_sIcon;
    std::vector<int32_t> m_Shelves;
    TUtString m_sSellInfo;
};

class CtGoodsInfoManager : public GoodsInfoManager
{
public:
    // The categories name the shelves of GetLocalShelfGoodsList.
    explicit CtGoodsInfoManager(const CtCategoryInfoManager* pCategories) : m_pCategories(pCategories) {}
    ~CtGoodsInfoManager() override { Clear(); }

    // Reads "goods_text" and then "goods" from the folder. A goods without a
    // text row keeps empty texts and no shelves, with a warning naming it.
    bool LoadAllGoods(const char* pcTableFolder) override;
    void DumpAll() const override;

    // Null for an unknown id.
    CtGoodsInfo* GetGoods(uint32_t uID) const;
    // The goods on sale on the category's shelf, hot and new first (flags
    // descending, then id descending), page by page (1-based, nine a page).
    // totalPages is set to the number of pages unless the category is
    // unknown (logged, left as it was); a page beyond them, or page 0 and
    // below, is empty.
    std::vector<CtGoodsInfo*> GetLocalShelfGoodsList(int32_t iCategoryID, int iPage, int& totalPages) const;

protected:
    std::unique_ptr<GoodsInfo> CreateGoods(uint32_t uID) const override
    {
        return std::unique_ptr<GoodsInfo>(new CtGoodsInfo(uID));
    }

private:
    const CtCategoryInfoManager* m_pCategories;
};
} // namespace market
} // namespace Nx
