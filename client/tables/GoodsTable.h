// The market's goods table ("goods"): one record per goods id naming what the
// buyer receives and what it costs. Its lists are texts of id:count pairs
// cut at ';' ("101:2;205" is (101, 2) and (205, 1)); pairs of id 0 are
// dropped. The file comes from the update server: one of fewer than 9
// columns is refused before any row is parsed, and a refused or missing file
// leaves the manager empty.
#pragma once

#include "tables/GameTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Nx
{
namespace market
{
struct GoodsPair
{
    int32_t ID;
    int32_t Count;
    bool operator==(const GoodsPair& other) const { return ID == other.ID && Count == other.Count; }
};
typedef std::vector<GoodsPair> GoodsList;

// Empties out and appends the pairs of the text.
void ReadGoodsList(const TUtString& sText, GoodsList& out);

class GoodsEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 9,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int32_t Type = 0;
    TUtString DestGoods;
    int32_t RecommendFlags = 0;
    int32_t PayType = 0;
    TUtString NormalPrice;
    TUtString VipPrice;
    int32_t AdditionValue = 0;
    int32_t OnSale = 0;
};

class GoodsLoader : public GameTableLoader
{
public:
    GoodsLoader() : GameTableLoader(GoodsEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new GoodsEntry; }
    GoodsEntry* GetEntry(int iID) const { return static_cast<GoodsEntry*>(FindEntry(iID)); }
};

class GoodsInfo
{
public:
    explicit GoodsInfo(uint32_t uID = 0) : m_uID(uID) {}
    virtual ~GoodsInfo() = default;

    uint32_t GetID() const { return m_uID; }
    int32_t GetGoodsType() const { return m_iType; }
    void SetGoodsType(int32_t i) { m_iType = i; }
    // 0 paid with money, 2 with items, anything else with game money.
    int32_t GetPayType() const { return m_iPayType; }
    void SetPayType(int32_t i) { m_iPayType = i; }
    int32_t GetAdditionValue() const { return m_iAddition; }
    void SetAdditionValue(int32_t i) { m_iAddition = i; }
    // Bit 0 hot, bit 1 new.
    int32_t GetRecommendFlags() const { return m_iRecommend; }
    void SetRecommendFlags(int32_t i) { m_iRecommend = i; }
    bool GetOnSale() const { return m_ucOnSale != 0; }
    void SetOnSale(bool b) { m_ucOnSale = b ? 1 : 0; }

    // Each text setter stores the text and rebuilds its list.
    TUtString GetDestGoodsText() const { return m_sDestGoods; }
    void SetDestGoodsText(const TUtString& s);
    const GoodsList* GetDestGoods() const { return &m_DestGoods; }
    TUtString GetNormalPriceText() const { return m_sNormalPrice; }
    void SetNormalPriceText(const TUtString& s);
    const GoodsList* GetNormalPrice() const { return &m_NormalPrice; }
    TUtString GetVipPriceText() const { return m_sVipPrice; }
    void SetVipPriceText(const TUtString& s);
    const GoodsList* GetVipPrice() const { return &m_VipPrice; }

private:
    uint32_t m_uID;
    int32_t m_iType = 0;
    int32_t m_iPayType = 0;
    GoodsList m_NormalPrice;
    GoodsList m_VipPrice;
    int32_t m_iAddition = 0;
    int32_t m_iRecommend = 0;
    uint8_t m_ucOnSale = 0;
    GoodsList m_DestGoods;
    TUtString m_sDestGoods;
    TUtString m_sNormalPrice;
    TUtString m_sVipPrice;
};

class GoodsInfoManager
{
public:
    typedef std::map<uint32_t, std::unique_ptr<GoodsInfo>> GoodsMap;

    GoodsInfoManager() = default;
    virtual ~GoodsInfoManager() { m_Goods.clear(); }
    GoodsInfoManager(const GoodsInfoManager&) = delete;
    GoodsInfoManager& operator=(const GoodsInfoManager&) = delete;

    virtual void Clear() { m_Goods.clear(); }
    // (Re)reads "goods" from the folder; false (logged, the manager left
    // empty) when the file is missing or refused.
    virtual bool LoadAllGoods(const char* pcTableFolder);
    // Adds a record for every row of the loaded table (what LoadAllGoods does
    // once the file is read).
    void BuildFrom(GoodsLoader& goods);
    // One log line per goods in id order, between an opening and a closing line.
    virtual void DumpAll() const;

    // Null for an unknown id.
    const GoodsInfo* GetGoodsInfo(uint32_t uID) const;
    const GoodsMap& Goods() const { return m_Goods; }

protected:
    // The record of a row; the market's subclass makes its own kind.
    virtual std::unique_ptr<GoodsInfo> CreateGoods(uint32_t uID) const
    {
        return std::unique_ptr<GoodsInfo>(new GoodsInfo(uID));
    }

private:
    GoodsMap m_Goods;
};
} // namespace market
} // namespace Nx
