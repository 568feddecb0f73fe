// The scenario's market and reward keys: goods on sale with their flags,
// stock and prices, VIP players and granted rewards, and the faults each
// is refused for.
#include "ScenarioCases.h"

#include "Scenario.h"

#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platformserver;

// Parses one scenario that sets every market and reward key, checks the fields each group fills,
// then hands faulty texts to ExpectRefused.
TEST(MarketScenarioTest, GoodsPricesVipsAndRewards)
{
    dvtest::QuietReports quiet;
    // PLAYERS and ITEMBAGS on lines 6 and 7.
    const std::string kBase = scenariotest::Base("a, 1, b, 2") +
                              "PLAYERS = 5, 1, \"Ann\", 1, 1, 0, 0, 0, 0, 0;\n"
                              "ITEMBAGS = 1, 0, 8;\n";
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "GOODS = 1, 3, -1, 4, 0, 2, 6, 255, 0;\nGOODSPRICES = 4, 0;\n"
                                      "VIPS = 1, 3600;\nREWARDS = 1, 2, 9, 1, 2, 0;\n",
                              "s.cfg", s, sError))
        << sError;
    // Entries keep the order they are written in, so index 0 is goods 1, 1 is goods 4 and 2 is
    // goods 6.
    ASSERT_EQ(3u, s.kGoods.size());
    EXPECT_EQ(1, s.kGoods[0].iGoodsID);
    EXPECT_EQ(3, s.kGoods[0].iFlags);
    EXPECT_EQ(-1, s.kGoods[0].iStock);
    // Goods with no GOODSPRICES entry keep a price of -1.
    EXPECT_EQ(-1, s.kGoods[0].iPrice);
    EXPECT_EQ(2, s.kGoods[1].iStock);
    EXPECT_EQ(0, s.kGoods[1].iPrice);
    EXPECT_EQ(9, s.kGoods[1].iPriceLine);
    // 255 is the top of the flags range; 256 is refused below.
    EXPECT_EQ(255, s.kGoods[2].iFlags);
    // A stock of 0 is accepted, since the stock range starts at -1.
    EXPECT_EQ(0, s.kGoods[2].iStock);
    ASSERT_EQ(1u, s.kVips.size());
    EXPECT_EQ(1, s.kVips[0].iAccountID);
    EXPECT_EQ(3600, s.kVips[0].iTimeLeft);
    // The same reward may come twice.
    ASSERT_EQ(2u, s.kRewards.size());
    EXPECT_EQ(2, s.kRewards[0].iRewardID);
    EXPECT_EQ(9, s.kRewards[0].iValue);
    EXPECT_EQ(11, s.kRewards[1].iLine);

    const std::string kNoBags = scenariotest::Base("a, 1");
    // Each fault pairs a scenario text with the exact error it must be refused with, line number
    // included.
    const std::vector<scenariotest::Fault> kCases = {
        {kNoBags + "GOODS = 1, 0, -1;\n", "s.cfg:6: GOODS needs ITEMBAGS"},
        {kBase + "GOODS = 1, 256, -1;\n", "s.cfg:8: goods flags: '256' is not a number in 0..255"},
        {kBase + "GOODS = 1, 0, -2;\n", "s.cfg:8: goods stock: '-2' is not a number in -1.."},
        {kBase + "GOODS = 0, 0, -1;\n", "s.cfg:8: goods id: '0' is not a number in 1.."},
        {kBase + "GOODS = 1, 0, -1, 1, 2, 3;\n", "s.cfg:8: goods 1 is given twice"},
        {kBase + "GOODS = 1, 0;\n", "s.cfg:8: GOODS takes groups of 3 values"},
        {kBase + "GOODS = 1, 0, -1;\nGOODSPRICES = 2, 1;\n", "s.cfg:9: priced goods 2 is not in GOODS"},
        // One price for everyone: a VIP pays what the purchase box shows.
        {kBase + "GOODS = 1, 0, -1;\nGOODSPRICES = 1, 3, 2;\n",
         "s.cfg:9: GOODSPRICES takes groups of 2 values"},
        {kBase + "GOODS = 1, 0, -1;\nGOODSPRICES = 1, -1;\n",
         "s.cfg:9: goods price: '-1' is not a number in 0.."},
        {kBase + "GOODSPRICES = 1, 1;\n", "s.cfg:8: priced goods 1 is not in GOODS"},
        {kBase + "VIPS = 2, 60;\n", "s.cfg:8: VIP account 2 plays no player of PLAYERS"},
        {kBase + "VIPS = 1, 0;\n", "s.cfg:8: VIP time left: '0' is not a number in 1.."},
        {kBase + "REWARDS = 2, 1, 0;\n", "s.cfg:8: reward account 2 has no bags in ITEMBAGS"},
        {kBase + "REWARDS = 1, 0, 0;\n", "s.cfg:8: reward id: '0' is not a number in 1.."},
        {kNoBags + "REWARDS = 1, 1, 0;\n", "s.cfg:6: reward account 1 has no bags in ITEMBAGS"},
    };
    scenariotest::ExpectRefused(kCases);
}
