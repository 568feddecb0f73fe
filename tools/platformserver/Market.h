// The market (system 7) and the rewards (system 8) of the platform server:
// the community's goods list, the region's purchases and the rewards it
// grants (the scenario keys and the result codes are in Scenario.h). The
// server decides every price, count and delivery whatever the client's
// window checked; a purchase acts only on the account behind the stub it
// came through, and a refusal moves nothing.
#pragma once

#include "Items.h"
#include "Scenario.h"

#include "Distributed/TDsSystem.h"
#include "tables/FeatureTables.h"
#include "tables/GoodsTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TDsMsg;
class TDsStub;

namespace platformserver
{
class Directory;
class RegionApp;

enum
{
    BUY_RESULT_OK = 0,
    BUY_RESULT_SOLD_OUT = 1,
    BUY_RESULT_NOT_ON_SALE = 2,
    BUY_RESULT_COUNT = 3,
    BUY_RESULT_MONEY = 4,
    BUY_RESULT_GAME_MONEY = 5,
    BUY_RESULT_ITEMS = 6,
    BUY_RESULT_NO_PLAYER = 7,
    BUY_RESULT_NO_ROOM = 8,
    // The counts one purchase may ask for.
    BUY_MIN_COUNT = 1,
    BUY_MAX_COUNT = 99,
};

// A goods on sale as the server sells it: checked once against the tables.
struct Offer
{
    uint32_t uGoodsID = 0;
    uint8_t ucFlags = 0;
    int iPayType = 0;
    int64_t iStock = -1; // -1: no limit
    // For goods paid with money or game money: the unit price, the same for
    // a VIP (the purchase box shows this one alone).
    int64_t iPrice = 0;
    // For combination goods: the items one costs, a VIP's its own list (the
    // combination box shows a VIP that one).
    ItemCounts kCost;
    ItemCounts kVipCost;
    // What one delivers.
    ItemCounts kDeliver;
};
typedef std::map<uint32_t, Offer> Offers;

// The install's "goods" and "reward" tables.
class MarketTableSet
{
public:
    // False with the reason when either does not load.
    bool Load(const std::string& sFolder, std::string& sError);
    const Nx::market::GoodsInfoManager& Goods() const { return m_kGoods; }
    // The reward's items, those with an id and a count of 1 or more, by
    // the client's reading of the row; false for an id without a row.
    bool RewardItems(int iRewardID, ItemCounts& kOut) const;

private:
    Nx::market::GoodsInfoManager m_kGoods;
    Nx::RewardTable m_kRewards;
};

// The offers of GOODS, each checked against the tables, and the rewards of
// REWARDS; false with "<file>:<line>: <what>" for the first goods or reward
// the tables refuse.
bool MakeOffers(const Scenario& kScenario, const MarketTableSet& kMarket, const ItemTables& kItems,
                Offers& kOut, std::string& sError);

// With goods or rewards in the scenario: the install's tables ("table/")
// into kMarket and the offers made. 0 when ready (or without either), 2 for
// a goods or reward the tables refuse, 3 when the tables do not load.
int PrepareMarket(const Scenario& kScenario, const ItemTables& kItems, MarketTableSet& kMarket,
                  Offers& kOffers, std::string& sError);

// The community's side: the goods list of every client that connects, and
// of every request.
class GoodsListService : public TDsSystem
{
public:
    explicit GoodsListService(const Scenario& kScenario) : m_kScenario(kScenario) {}
    TUtString GetName() const override { return "GoodsListService"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    // A client's stub came up: it gets the list, unasked.
    void OnClientOnline(TDsStub* pStub);
    int GetListsSent() const { return m_iSent; }

private:
    void SendList(TDsStub* pStub);

    const Scenario& m_kScenario;
    int m_iSent = 0;
};

// The region's side: purchases, and the rewards it grants.
class MarketService : public TDsSystem
{
public:
    // The items are the region's item side; every offer is one of GOODS.
    MarketService(const Scenario& kScenario, const Offers& kOffers, const MarketTableSet& kTables,
                  Directory& kDirectory, RegionApp& kRegion, ItemService& kItems);
    TUtString GetName() const override { return "MarketService"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // The verdict on a purchase of the account, carried out when it is 0.
    int Buy(int iAccountID, uint32_t uGoodsID, uint32_t uCount);
    // The reward's items into the account's bags (all or none), then the
    // reward message to its client when connected; false, changing
    // nothing, for an id without a row or items the bags cannot take.
    bool GrantReward(int iAccountID, int iRewardID, uint32_t uValue);
    // The account's client has had its item content: the scenario's rewards
    // of the account (kept in its purse) are granted, once in all regions.
    void OnContentSent(int iAccountID);
    // The stock left of a goods on sale; -1 for no limit or not on sale.
    int64_t GetStock(uint32_t uGoodsID) const;
    // The purchases answered so far and the last result; -1 before any.
    int GetBuyCount() const { return m_iBuys; }
    int GetLastResult() const { return m_iLastResult; }

private:
    Offers m_kOffers;
    const MarketTableSet& m_kTables;
    Directory& m_kDirectory;
    RegionApp& m_kRegion;
    ItemService& m_kItems;
    int m_iBuys = 0;
    int m_iLastResult = -1;
};
} // namespace platformserver
