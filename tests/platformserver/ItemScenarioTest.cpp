// The scenario's item entries: bags, records and the chunk size read back,
// every malformed entry refused with the file and the line, and the records
// checked against the install's item tables.
#include "Items.h"
#include "Scenario.h"
#include "ScenarioCases.h"
#include "Server.h"

#include "platform/KeyFile.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

using namespace platformserver;

namespace
{
const std::string kBase = scenariotest::Base("a, 1001, b, 1002");
} // namespace

TEST(ItemScenarioTest, BagsRecordsAndChunkSizeAreRead)
{
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "ITEMBAGS = 1001, 0, 0, 1001, 1, 65535, 1002, 0, 4;\n"
                                      "ITEMS = 1001, 1, 65534, 1001, 2147483647,\n"
                                      "        1002, 0, 3, 2001, 1;\n"
                                      "ITEMCHUNK = 255;\n",
                              "s.cfg", s, sError))
        << sError;
    ASSERT_EQ(s.kItemBags.size(), 3u);
    EXPECT_EQ(s.kItemBags[1].iOpenSlots, 65535);
    EXPECT_EQ(s.kItemBags[2].iAccountID, 1002);
    ASSERT_EQ(s.kItems.size(), 2u);
    EXPECT_EQ(s.kItems[0].iSlot, 65534);
    EXPECT_EQ(s.kItems[0].iCount, 2147483647);
    EXPECT_EQ(s.kItems[1].iLine, 7);
    EXPECT_EQ(s.iItemChunk, 255);
    EXPECT_EQ(s.sFile, "s.cfg");
    // All three are optional; the chunk is 255 then.
    ASSERT_TRUE(ParseScenario(kBase, "s.cfg", s, sError)) << sError;
    EXPECT_TRUE(s.kItemBags.empty() && s.kItems.empty());
    EXPECT_EQ(s.iItemChunk, 255);
}

TEST(ItemScenarioTest, MalformedItemEntriesNameTheFileAndTheLine)
{
    dvtest::QuietReports quiet;
    const std::string kBags = kBase + "ITEMBAGS = 1001, 0, 4,\n 1001, 1, 8;\n";
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "ITEMBAGS = 1003, 0, 4;\n", "s.cfg:6: bag account 1003 is not in ACCOUNTS"},
        {kBase + "ITEMBAGS = 1001, 1, 4;\n", "s.cfg:6: bag 1 of account 1001 should be bag 0"},
        {kBase + "ITEMBAGS = 1001, 0, 4, 1001, 0, 4;\n", "s.cfg:6: bag 0 of account 1001 should be bag 1"},
        {kBase + "ITEMBAGS = 1001, 0, 65536;\n",
         "s.cfg:6: bag open slots: '65536' is not a number in 0..65535"},
        {kBase + "ITEMBAGS = 1001, 255, 4;\n", "s.cfg:6: bag: '255' is not a number in 0..254"},
        {kBase + "ITEMBAGS = 1001, 0;\n", "s.cfg:6: ITEMBAGS takes groups of 3 values"},
        {kBags + "ITEMS = 1001, 2, 0, 1001, 1;\n", "s.cfg:8: item bag 2 of account 1001 is not in ITEMBAGS"},
        {kBags + "ITEMS = 1002, 0, 0, 1001, 1;\n", "s.cfg:8: item bag 0 of account 1002 is not in ITEMBAGS"},
        {kBags + "ITEMS = 1001, 0, 4, 1001, 1;\n", "s.cfg:8: item slot 4 is not below the bag's open slots"},
        {kBags + "ITEMS = 1001, 1, 2, 1001, 1,\n 1001, 1, 2, 1002, 1;\n",
         "s.cfg:8: item slot 2 of bag 1 is given twice"},
        {kBags + "ITEMS = 1001, 1, 2, 1001, 0;\n", "s.cfg:8: item count: '0' is not a number in 1.."},
        {kBags + "ITEMS = 1001, 1, 2, 0, 1;\n", "s.cfg:8: item type: '0' is not a number in 1.."},
        {kBags + "ITEMS = 1001, 1, 2, x, 1;\n", "s.cfg:8: item type: 'x' is not a number"},
        {kBags + "ITEMS = 1001, 1, 2, 1001;\n", "s.cfg:8: ITEMS takes groups of 5 values"},
        {kBags + "ITEMCHUNK = 0;\n", "s.cfg:8: ITEMCHUNK: '0' is not a number in 1..255"},
        {kBags + "ITEMCHUNK = 256;\n", "s.cfg:8: ITEMCHUNK: '256' is not a number in 1..255"},
    };
    scenariotest::ExpectRefused(kCases);
}

TEST(ItemScenarioTest, RecordsAreCheckedAgainstTheInstallsTables)
{
    dvtest::QuietReports quiet;
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    const std::string kBags = kBase + "ITEMBAGS = 1001, 0, 4,\n 1001, 1, 8;\n";
    struct Case
    {
        std::string sItems;
        int iResult;
        const char* pcError;
    } const kCases[] = {
        {"", 0, ""},
        {"ITEMS = 1001, 0, 0, 1001, 1, 1001, 0, 1, 1003, 2;\n", 0, ""},
        {"ITEMS = 1001, 0, 0, 1001, 1,\n 1001, 0, 1, 4242, 1;\n", 2,
         "s.cfg:8: item type 4242 has no item information"},
        {"ITEMS = 1001, 1, 0, 1001, 1;\n", 2, "s.cfg:8: item type 1001 lies in bag 0, not in bag 1"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.sItems);
        Scenario s;
        std::string sError;
        ASSERT_TRUE(ParseScenario(kBags + c.sItems, "s.cfg", s, sError)) << sError;
        ItemTables kTables;
        EXPECT_EQ(PrepareItems(s, kTables, sError), c.iResult) << sError;
        if (c.iResult != 0)
        {
            EXPECT_EQ(sError, c.pcError);
        }
    }
    // Tables that are not there.
    plat::SetInstallFolder(DV_SOURCE_DIR "/tests");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBags, "s.cfg", s, sError)) << sError;
    ItemTables kTables;
    EXPECT_EQ(PrepareItems(s, kTables, sError), 3);
    EXPECT_NE(sError.find("item tables"), std::string::npos) << sError;
    plat::SetInstallFolder(".");
}

// The room's bag window shows one bag: every sample item lies in bag 0, and
// the README's scenario gives alice that bag alone, so a grant of each
// sample item lands where she sees it.
TEST(ItemScenarioTest, EverySampleItemIsGrantedIntoTheOneBagOfTheRecipesScenario)
{
    dvtest::QuietReports quiet;
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(LoadScenario(DV_SOURCE_DIR "/tools/platformserver/recipe.cfg", s, sError)) << sError;
    ItemTables kTables;
    ASSERT_EQ(PrepareItems(s, kTables, sError), 0) << sError;
    plat::SetInstallFolder(".");
    ASSERT_EQ(s.kItemBags.size(), 1u);
    EXPECT_EQ(s.kItemBags[0].iBag, 0);
    const int iAccount = s.kItemBags[0].iAccountID;
    Directory kDirectory(s);
    ItemService kItems(s, kTables, kDirectory, nullptr);
    ASSERT_EQ(kTables.Info().Count(), 7u);
    for (const auto& kItem : kTables.Info().Items())
    {
        SCOPED_TRACE(kItem.first);
        EXPECT_EQ(kItem.second->BagIndex, 0);
        EXPECT_TRUE(kItems.Grant(iAccount, kItem.first, 2));
    }
    const ServerPackage* pPackage = kItems.GetPackage(iAccount);
    ASSERT_NE(pPackage, nullptr);
    ASSERT_EQ(pPackage->size(), 1u);
    EXPECT_EQ((*pPackage)[0].kSlots.size(), 7u);
}

// The recipe's player is an ordinary player (job 0; any other job is a
// robot's), and every sample item the bag uses is hers to use where she
// is: its job, level, gender and app rules let her, and the use pays gold
// (the server's one effect of a use: an award item's exchange, a gift
// bag's content). An award item says how a claim goes.
TEST(ItemScenarioTest, EveryUsableSampleItemIsTheRecipePlayersToUseAndPaysGold)
{
    dvtest::QuietReports quiet;
    plat::SetInstallFolder(DV_SOURCE_DIR "/data");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(LoadScenario(DV_SOURCE_DIR "/tools/platformserver/recipe.cfg", s, sError)) << sError;
    ItemTables kTables;
    ASSERT_EQ(PrepareItems(s, kTables, sError), 0) << sError;
    plat::SetInstallFolder(".");
    ASSERT_EQ(s.kPlayers.size(), 1u);
    const ScenarioPlayer& kAlice = s.kPlayers[0];
    EXPECT_EQ(kAlice.iJob, 0) << kAlice.sName << " is a robot";
    const int iApp = kTables.AppOfMatch(kAlice.iMatchID);
    ASSERT_GE(iApp, 0) << "match " << kAlice.iMatchID;
    int iUsable = 0;
    for (const auto& kItem : kTables.Info().Items())
    {
        const Nx::item::ItemDetailInfo& k = *kItem.second;
        // Kinds 1 and 3 are used from the bag.
        if (k.Kind != 1 && k.Kind != 3)
            continue;
        SCOPED_TRACE("item type " + std::to_string(kItem.first));
        ++iUsable;
        EXPECT_EQ(int(k.Job), kAlice.iJob);
        EXPECT_LE(int(k.MinLevel), kAlice.iLevel);
        EXPECT_TRUE(k.GenderRule == 0 || (k.GenderRule == 1 && kAlice.iGender == 1) ||
                    (k.GenderRule == 2 && kAlice.iGender == 0))
            << "gender rule " << int(k.GenderRule);
        bool bApp = false;
        for (uint32_t uApp : k.Apps)
            bApp = bApp || uApp == 0 || int(uApp) == iApp;
        EXPECT_TRUE(bApp) << "not in app " << iApp;
        EXPECT_GT(k.Attr17, 0u) << "a use that pays nothing";
        EXPECT_TRUE(k.Kind != 3 || (!k.Text6.empty() && !k.Text7.empty())) << "no award texts";
    }
    // The double-score card, the amulet, the cake and the gift bag.
    EXPECT_EQ(iUsable, 4);
}
