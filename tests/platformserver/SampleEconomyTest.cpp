// The sample world's market against its items' gold (cell 17 of "items",
// what a use of the item pays into the game money): no purchase,
// combination and exchange may return all that it cost. Every goods of the
// sample goods table is made an offer as the server makes it, and each is
// weighed against the gold of what it delivers; money and game money count
// one for one, so buying gold with money loses too.
#include "Items.h"
#include "Market.h"
#include "Scenario.h"

#include "tables/ItemInfo.h"

#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace platformserver;

TEST(SampleEconomyTest, NoPurchaseCombinationOrExchangeReturnsAllItCost)
{
    dvtest::QuietReports quiet;
    const std::string sTables = DV_SOURCE_DIR "/data/table/";
    std::string sError;
    ItemTables kItems;
    ASSERT_TRUE(kItems.Load(sTables, sError)) << sError;
    MarketTableSet kMarket;
    ASSERT_TRUE(kMarket.Load(sTables, sError)) << sError;
    Scenario kScenario;
    for (const auto& kRow : kMarket.Goods().Goods())
    {
        ScenarioGoods kGoods;
        kGoods.iGoodsID = int(kRow.first);
        kScenario.kGoods.push_back(kGoods);
    }
    Offers kOffers;
    ASSERT_TRUE(MakeOffers(kScenario, kMarket, kItems, kOffers, sError)) << sError;
    ASSERT_EQ(kOffers.size(), kMarket.Goods().Goods().size());
    ASSERT_GE(kOffers.size(), 6u);

    const auto Gold = [&kItems](uint32_t uItem) { return double(kItems.Info().GetItemInfo(uItem)->Attr17); };
    const auto GoldOf = [&Gold](const ItemCounts& kList)
    {
        double f = 0;
        for (const auto& kPair : kList)
            f += Gold(kPair.first) * kPair.second;
        return f;
    };
    // What one item comes at, at its cheapest, from a purchase: the price
    // less the gold of what comes with it, shared out over its count.
    std::map<uint32_t, double> kCheapest;
    int iPaid = 0, iCombined = 0;
    for (const auto& kEntry : kOffers)
    {
        const Offer& kOffer = kEntry.second;
        SCOPED_TRACE("goods " + std::to_string(kOffer.uGoodsID));
        if (kOffer.iPayType == 2)
            continue;
        ++iPaid;
        // The table's VIP price too, should a VIP ever be charged it.
        std::vector<double> kPrices{double(kOffer.iPrice)};
        const Nx::market::GoodsList& kVip = *kMarket.Goods().GetGoodsInfo(kOffer.uGoodsID)->GetVipPrice();
        if (!kVip.empty())
            kPrices.push_back(kVip.front().Count);
        const double fGold = GoldOf(kOffer.kDeliver);
        for (double fPrice : kPrices)
        {
            if (fGold > 0)
            {
                EXPECT_LT(fGold, fPrice) << "a purchase pays back its price in gold";
            }
            for (const auto& kPair : kOffer.kDeliver)
            {
                const double fEach = (fPrice - (fGold - Gold(kPair.first) * kPair.second)) / kPair.second;
                auto it = kCheapest.find(kPair.first);
                kCheapest[kPair.first] = it == kCheapest.end() ? fEach : std::min(it->second, fEach);
            }
        }
    }
    for (const auto& kEntry : kOffers)
    {
        const Offer& kOffer = kEntry.second;
        if (kOffer.iPayType != 2)
            continue;
        ++iCombined;
        const double fGold = GoldOf(kOffer.kDeliver);
        for (const ItemCounts* pCost : {&kOffer.kCost, &kOffer.kVipCost})
        {
            SCOPED_TRACE("goods " + std::to_string(kOffer.uGoodsID) +
                         (pCost == &kOffer.kCost ? ", the normal list" : ", a VIP's list"));
            // An item the market does not sell costs the gold it would pay.
            double fCost = 0;
            for (const auto& kPair : *pCost)
                fCost += kPair.second *
                         (kCheapest.count(kPair.first) ? kCheapest.at(kPair.first) : Gold(kPair.first));
            if (fGold > 0)
            {
                EXPECT_LT(fGold, fCost) << "a combination pays back what its items cost";
            }
        }
    }
    // The sample world has both kinds.
    EXPECT_GE(iPaid, 1);
    EXPECT_GE(iCombined, 1);
}
