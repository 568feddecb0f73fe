// The scenario file: a full file read back field by field, and every kind of
// fault refused with the file and the line it starts on.
#include "Scenario.h"
#include "ScenarioCases.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace platformserver;

namespace
{
const char* const kGood = "# the local platform\n"
                          "MASTERLOGINPORT = 0;\n"
                          "serverManagerPort = 7001;   # labels in any case\n"
                          "SERVERMANAGERID = 3;\n"
                          "GAMEBASEID = 9;\n"
                          "COMMUNITYID = 4;\n"
                          "WORLDTIME = 43200;\n"
                          "ACCOUNTS = \"alice\", 1001,\n"
                          "           \"bob\", 1002;\n"
                          "REGIONS = 1, 7, \"Plaza\", \"scene/plaza.scn\",\n"
                          "          2, 8, \"Hall\", \"scene/hall.scn\";\n"
                          "SCENEOBJECTS = 11, 0, 5, 12, 1001, -6\n";
} // namespace

// Reads kGood and checks one value of every kind; for the lists it checks the second group, which
// shows that groups continued on a following line are split at the right places.
TEST(ScenarioTest, AFullFileIsReadFieldByField)
{
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kGood, "good.cfg", s, sError)) << sError;
    // A master-login port of 0 is accepted here, although region instances and server manager ids
    // must start at 1.
    EXPECT_EQ(s.iMasterLoginPort, 0);
    EXPECT_EQ(s.iServerManagerPort, 7001);
    EXPECT_EQ(s.iServerManagerID, 3);
    EXPECT_EQ(s.iGamebaseID, 9);
    EXPECT_EQ(s.iCommunityID, 4);
    EXPECT_EQ(s.iWorldTime, 43200);
    ASSERT_EQ(s.kAccounts.size(), 2u);
    EXPECT_EQ(s.kAccounts[1].sName, "bob");
    EXPECT_EQ(s.kAccounts[1].iID, 1002);
    ASSERT_EQ(s.kRegions.size(), 2u);
    EXPECT_EQ(s.kRegions[1].iInstance, 2);
    EXPECT_EQ(s.kRegions[1].iID, 8);
    EXPECT_EQ(s.kRegions[1].sName, "Hall");
    EXPECT_EQ(s.kRegions[1].sSceneFile, "scene/hall.scn");
    ASSERT_EQ(s.kSceneObjects.size(), 2u);
    EXPECT_EQ(s.kSceneObjects[1].iEntityID, 12);
    EXPECT_EQ(s.kSceneObjects[1].iPlayer, 1001);
    // A scene object's value may be negative; only its id is range-checked.
    EXPECT_EQ(s.kSceneObjects[1].iValue, -6);

    // The optional entries have their defaults.
    Scenario kLean;
    // The minimum scenario, written on one line with no spaces, to show that neither line breaks
    // nor whitespace around '=' and ',' are required.
    ASSERT_TRUE(ParseScenario("SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;ACCOUNTS=a,1;REGIONS=1,1,R,S;",
                              "lean.cfg", kLean, sError))
        << sError;
    EXPECT_EQ(kLean.iServerManagerPort, 0);
    EXPECT_EQ(kLean.iWorldTime, 0);
    EXPECT_TRUE(kLean.kSceneObjects.empty());
}

// PLAYERS takes groups of ten values in this order: player id, account, name, level, gender, job,
// GM right, money, game money and match id.
TEST(ScenarioTest, PlayersAreReadWithTheirValues)
{
    Scenario s;
    std::string sError;
    ASSERT_TRUE(
        ParseScenario("SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;ACCOUNTS=a,1001;REGIONS=1,1,R,S;\n"
                      "PLAYERS = 5, 1001, \"Bob\", 12, 1, 3, 2, 500, 70, 9,\n"
                      "          7, 0, \"Ann\", 65535, 0, -1, 0, -10, 0, 0,\n"
                      "          16777215, 0, \"Cy\", 0, 2, 0, 0, 0, 0, 0;\n",
                      "players.cfg", s, sError))
        << sError;
    ASSERT_EQ(s.kPlayers.size(), 3u);
    const ScenarioPlayer& b = s.kPlayers[0];
    EXPECT_EQ(b.iPlayerID, 5);
    EXPECT_EQ(b.iAccountID, 1001);
    EXPECT_EQ(b.sName, "Bob");
    EXPECT_EQ(b.iLevel, 12);
    EXPECT_EQ(b.iGender, 1);
    EXPECT_EQ(b.iJob, 3);
    EXPECT_EQ(b.iGMRight, 2);
    EXPECT_EQ(b.iMoney, 500);
    EXPECT_EQ(b.iGameMoney, 70);
    EXPECT_EQ(b.iMatchID, 9);
    // Nobody's players may share the account 0.
    EXPECT_EQ(s.kPlayers[1].iAccountID, 0);
    EXPECT_EQ(s.kPlayers[2].iAccountID, 0);
    // 65535 is the top of the level range; the fault test shows 65536 is refused.
    EXPECT_EQ(s.kPlayers[1].iLevel, 65535);
    EXPECT_EQ(s.kPlayers[1].iMoney, -10);
    // 0xFFFFFF is the largest player id accepted; id 0 is refused, and 16777216 is refused for
    // scene object ids.
    EXPECT_EQ(s.kPlayers[2].iPlayerID, 0xFFFFFF);
}

// Every fault must be reported with the file name and the line where its entry starts, so each
// expected message begins with "s.cfg:<line>:".
TEST(ScenarioTest, FaultsNameTheFileAndTheLine)
{
    dvtest::QuietReports quiet; // the configuration parser reports its own faults too
    const std::string kBase = scenariotest::Base("a, 1");
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "SERVERMANAGERID = 2;\n", "s.cfg:6: SERVERMANAGERID is given twice (first on line 1)"},
        {kBase + "\n\nWORLDTIME = soon;\n", "s.cfg:8: WORLDTIME: 'soon' is not a number in 0..2147483647"},
        {kBase + "MASTERLOGINPORT = 65536;\n",
         "s.cfg:6: MASTERLOGINPORT: '65536' is not a number in 0..65535"},
        {kBase + "SERVERMANAGERPORT = 12x;\n",
         "s.cfg:6: SERVERMANAGERPORT: '12x' is not a number in 0..65535"},
        {kBase + "WORLDTIME = 1, 2;\n", "s.cfg:6: WORLDTIME takes one value"},
        {kBase + "WORLDTIME = 99999999999;\n", "s.cfg:6: WORLDTIME: '99999999999' is not a number"},
        {kBase + "ACOUNTS = a, 1;\n", "s.cfg:6: unknown label ACOUNTS"},
        {kBase + "SCENEOBJECTS = 1, 0;\n", "s.cfg:6: SCENEOBJECTS takes groups of 3 values"},
        {kBase + "SCENEOBJECTS = 16777216, 0, 0;\n", "s.cfg:6: scene object id: '16777216' is not a number"},
        {kBase + "SCENEOBJECTS = 5, 0, 0,\n 5, 1, 1;\n", "s.cfg:6: scene object 5 is given twice"},
        {kBase + "PLAYERS = 5, 1, \"Bob\", 1, 1, 0, 0, 0, 0;\n",
         "s.cfg:6: PLAYERS takes groups of 10 values"},
        {kBase + "PLAYERS = 0, 1, \"Bob\", 1, 1, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: player id: '0' is not a number"},
        {kBase + "PLAYERS = 5, 1, \"\", 1, 1, 0, 0, 0, 0, 0;\n", "s.cfg:6: player name is empty"},
        {kBase + "PLAYERS = 5, 1, \"" + std::string(1024, 'n') + "\", 1, 1, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: player name is longer than 1023 bytes"},
        {kBase + "PLAYERS = 5, 1, B, 65536, 1, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: player level: '65536' is not a number in 0..65535"},
        {kBase + "PLAYERS = 5, -1, B, 1, 1, 0, 0, 0, 0, 0;\n", "s.cfg:6: player account: '-1'"},
        {kBase + "PLAYERS = 5, 1, B, 1, 1, 0, 0, 0, 0, 0,\n 5, 0, C, 1, 1, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: player 5 is given twice"},
        {kBase + "PLAYERS = 5, 1, B, 1, 1, 0, 0, 0, 0, 0,\n 6, 1, C, 1, 1, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: player account 1 is given twice"},
        {kBase + "WORLDTIME 5;\n", "s.cfg:6: not an entry of the form LABEL = value, ...;"},
        {kBase + "WORLDTIME = \"5;\n", "s.cfg:6: a quoted value runs past the end of its line"},
        {"SERVERMANAGERID = 20;\n", "s.cfg:1: SERVERMANAGERID: '20' is not a number in 1..19"},
        {"SERVERMANAGERID = 1;\nGAMEBASEID = 1;\nCOMMUNITYID = 1;\nREGIONS = 1, 1, R, S;\n",
         "s.cfg:5: ACCOUNTS is missing"},
        {"SERVERMANAGERID = 1;\nGAMEBASEID = 1;\n# no community\n", "s.cfg:4: COMMUNITYID is missing"},
        {"SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;\nACCOUNTS = a, 1, b, 1;",
         "s.cfg:2: account id 1 is given twice"},
        {"SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;\nACCOUNTS = a, 0;", "s.cfg:2: account id: '0'"},
        {"SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;\nACCOUNTS = ;",
         "s.cfg:2: ACCOUNTS takes groups of 2"},
        {"SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;ACCOUNTS=a,1;\nREGIONS = 0, 1, R, S;",
         "s.cfg:2: region instance: '0' is not a number in 1..65535"},
        {"SERVERMANAGERID=1;GAMEBASEID=1;COMMUNITYID=1;ACCOUNTS=a,1;\nREGIONS = 1, 1, \"\", S;",
         "s.cfg:2: region name is empty"},
    };
    // Each case is parsed into a fresh Scenario, so one case's values can never hide another
    // case's fault.
    scenariotest::ExpectRefused(kCases);
}

TEST(ScenarioTest, AFileThatCannotBeReadIsNamed)
{
    dvtest::ScratchFolder kDir("dv_scenario");
    Scenario s;
    std::string sError;
    EXPECT_FALSE(LoadScenario(kDir / "missing.cfg", s, sError));
    EXPECT_EQ(sError, kDir / "missing.cfg" + ":0: cannot be read");

    ASSERT_TRUE(dvtest::PutFile(kDir / "good.cfg", kGood));
    ASSERT_TRUE(LoadScenario(kDir / "good.cfg", s, sError)) << sError;
    EXPECT_EQ(s.iGamebaseID, 9);
    ASSERT_TRUE(dvtest::PutFile(kDir / "bad.cfg", std::string(kGood) + ";\nGAMEBASEID = 2;\n"));
    EXPECT_FALSE(LoadScenario(kDir / "bad.cfg", s, sError));
    EXPECT_EQ(sError, kDir / "bad.cfg" + ":14: GAMEBASEID is given twice (first on line 5)");
}

// FRIENDS and BLACKLIST hold pairs of account ids. FRIENDDETAILS takes groups of nine values: an
// account, then eight values.
TEST(ScenarioTest, RelationListsAndFriendDetails)
{
    dvtest::QuietReports quiet;
    const std::string kBase = scenariotest::Base("a, 1, b, 2, c, 3");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(
        kBase + "FRIENDS = 1, 2, 2, 1, 1, 3;\nBLACKLIST = 3, 1;\n"
                "FRIENDDETAILS = 2, 1, 2, 3, 4, -128, 1, 8, 1,\n 3, 0, 0, 0, 0, 127, 0, 0, 0;\n",
        "s.cfg", s, sError))
        << sError;
    // Pairs are ordered: 1,2 and 2,1 both stand, and only the same pair listed twice is refused.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {1, 3}}), s.kFriends);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 1}}), s.kBlackList);
    ASSERT_EQ(2u, s.kFriendDetails.size());
    EXPECT_EQ(2, s.kFriendDetails[0].iAccount);
    // Detail value 4 runs from -128 to 127, and the 128 case below is refused; value 7 takes only
    // 0 or 1.
    EXPECT_EQ(-128, s.kFriendDetails[0].aiValues[4]);
    EXPECT_EQ(1, s.kFriendDetails[0].aiValues[7]);
    EXPECT_EQ(127, s.kFriendDetails[1].aiValues[4]);
    // None of them is required.
    ASSERT_TRUE(ParseScenario(kBase, "s.cfg", s, sError)) << sError;
    EXPECT_TRUE(s.kFriends.empty() && s.kBlackList.empty() && s.kFriendDetails.empty());

    // Every account in a relation must appear in ACCOUNTS. The two "is no account" messages differ
    // because FRIENDS and BLACKLIST name the account differently.
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "FRIENDS = 1, 4;\n", "s.cfg:6: listed account 4 is no account"},
        {kBase + "FRIENDS = 1, 1;\n", "s.cfg:6: an account does not list itself"},
        {kBase + "FRIENDS = 1, 2, 1, 2;\n", "s.cfg:6: pair 1,2 is given twice"},
        {kBase + "BLACKLIST = 9, 1;\n", "s.cfg:6: relation account 9 is no account"},
        {kBase + "BLACKLIST = 1;\n", "s.cfg:6: BLACKLIST takes groups of 2 values"},
        {kBase + "FRIENDDETAILS = 1, 0, 0, 0, 0, 128, 0, 0, 0;\n",
         "s.cfg:6: detail value: '128' is not a number"},
        {kBase + "FRIENDDETAILS = 1, 0, 0, 0, 0, 0, 0, 0, 2;\n",
         "s.cfg:6: detail value: '2' is not a number in 0..1"},
        {kBase + "FRIENDDETAILS = 1, 0, 0, 0, 0, 0, 0, 0, 0,\n 1, 0, 0, 0, 0, 0, 0, 0, 0;\n",
         "s.cfg:6: detail account 1 is given twice"},
    };
    scenariotest::ExpectRefused(kCases);
}

// BANKS takes groups of four values: account, money, game money and a digest. Only the digest's
// form is checked.
TEST(ScenarioTest, BankAccounts)
{
    dvtest::QuietReports quiet;
    const std::string kBase = scenariotest::Base("a, 1, b, 2");
    // Any string of 32 lowercase hexadecimal digits passes; its content is never interpreted.
    const std::string kDigest = "d41d8cd98f00b204e9800998ecf8427e";
    Scenario s;
    std::string sError;
    ASSERT_TRUE(
        ParseScenario(kBase + "BANKS = 1, 300, 20, \"" + kDigest + "\", 2, 0, 0, \"" + kDigest + "\";\n",
                      "s.cfg", s, sError))
        << sError;
    ASSERT_EQ(2u, s.kBanks.size());
    EXPECT_EQ(1, s.kBanks[0].iAccount);
    EXPECT_EQ(300, s.kBanks[0].iMoney);
    EXPECT_EQ(20, s.kBanks[0].iGameMoney);
    EXPECT_EQ(kDigest, s.kBanks[1].sDigest);
    // The same digest in uppercase is refused, so the format check is case-sensitive rather than a
    // plain hexadecimal test.
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "BANKS = 3, 0, 0, \"" + kDigest + "\";\n", "s.cfg:6: bank account 3 is no account"},
        {kBase + "BANKS = 1, -1, 0, \"" + kDigest + "\";\n", "s.cfg:6: bank money: '-1' is not a number"},
        {kBase + "BANKS = 1, 0, 0, \"D41D8CD98F00B204E9800998ECF8427E\";\n",
         "s.cfg:6: bank digest: 32 lowercase hexadecimal digits"},
        {kBase + "BANKS = 1, 0, 0, \"pw\";\n", "s.cfg:6: bank digest: 32 lowercase hexadecimal digits"},
        {kBase + "BANKS = 1, 0, 0, \"" + kDigest + "\", 1, 0, 0, \"" + kDigest + "\";\n",
         "s.cfg:6: bank account 1 is given twice"},
    };
    scenariotest::ExpectRefused(kCases);
}

// ROOMSTATES and ENTERRESULTS take pairs of a region id and a value. Only entry results must name
// a region listed in REGIONS, whose id here is 8.
TEST(ScenarioTest, RoomStatesAndEntryResults)
{
    dvtest::QuietReports quiet;
    const std::string kBase = "SERVERMANAGERID = 1;\nGAMEBASEID = 1;\nCOMMUNITYID = 1;\n"
                              "ACCOUNTS = a, 1;\nREGIONS = 1, 8, R, S;\n";
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "ROOMSTATES = 8, 1, -9, 65535;\nENTERRESULTS = 8, 0, 9, 21;\n", "s.cfg",
                              s, sError))
        << sError;
    ASSERT_EQ(2u, s.kRoomStates.size());
    // A room state's region id is not checked against REGIONS, so -9 is accepted; only its value
    // is range-checked, from 0 to 65535.
    EXPECT_EQ(-9, s.kRoomStates[1].iRegionID);
    EXPECT_EQ(65535, s.kRoomStates[1].iValue);
    ASSERT_EQ(2u, s.kEnterResults.size());
    EXPECT_EQ(8, s.kEnterResults[0].iRegionID);
    EXPECT_EQ(0, s.kEnterResults[0].iValue);
    EXPECT_EQ(21, s.kEnterResults[1].iValue);

    // One message holds 1365 pairs.
    std::string sMany = "ROOMSTATES = 0, 0";
    for (int i = 1; i < 1366; ++i)
        sMany += ", " + std::to_string(i) + ", 0";
    const struct
    {
        std::string sText;
        const char* pcError;
    } kCases[] = {
        {kBase + "ROOMSTATES = 8, 65536;\n", "s.cfg:6: room state: '65536' is not a number in 0..65535"},
        {kBase + "ROOMSTATES = 8, 1, 8, 2;\n", "s.cfg:6: room 8 is given twice"},
        {kBase + "ROOMSTATES = 8;\n", "s.cfg:6: ROOMSTATES takes groups of 2 values"},
        {kBase + sMany + ";\n", "s.cfg:6: ROOMSTATES lists more than 1365 rooms"},
        {kBase + "ENTERRESULTS = 8, 22;\n", "s.cfg:6: entry result: '22' is not a number in 0..21"},
        {kBase + "ENTERRESULTS = 8, -1;\n", "s.cfg:6: entry result: '-1' is not a number in 0..21"},
        {kBase + "ENTERRESULTS = 9, 0;\n", "s.cfg:6: entry room 9 is admitted but not in REGIONS"},
        {kBase + "ENTERRESULTS = 8, 0, 8, 3;\n", "s.cfg:6: entry room 8 is given twice"},
    };
    for (const auto& c : kCases)
    {
        // The oversized ROOMSTATES text runs to thousands of characters, so the trace keeps only
        // its first 200.
        SCOPED_TRACE(c.sText.substr(0, 200));
        EXPECT_FALSE(ParseScenario(c.sText, "s.cfg", s, sError));
        EXPECT_EQ(sError.rfind(c.pcError, 0), 0u) << sError;
    }
}

TEST(ScenarioTest, ScoreRecords)
{
    dvtest::QuietReports quiet;
    const std::string kBase =
        scenariotest::Base("a, 1, b, 2") + "PLAYERS = 5, 1, \"Ann\", 1, 1, 0, 0, 0, 0, 0;\n";
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "SCORES = 1, 3, -5, 20, 10, 6, 3, 1, 1, 4, 0, 0, 0, 0, 0, 0;\n",
                              "s.cfg", s, sError))
        << sError;
    ASSERT_EQ(2u, s.kScores.size());
    EXPECT_EQ(1, s.kScores[0].iAccountID);
    EXPECT_EQ(3, s.kScores[0].iAppID);
    EXPECT_EQ(-5, s.kScores[0].iScore);
    EXPECT_EQ(20, s.kScores[0].iAppMoney);
    // 6 won plus 3 lost is 9, which does not exceed the 10 rounds. The fault case with 2 rounds, 2
    // won and 1 lost is refused because 3 is more than 2.
    EXPECT_EQ(10, s.kScores[0].iRounds);
    EXPECT_EQ(6, s.kScores[0].iWinRounds);
    EXPECT_EQ(3, s.kScores[0].iLoseRounds);
    EXPECT_EQ(1, s.kScores[0].iStatus);
    EXPECT_EQ(4, s.kScores[1].iAppID);
    // A score's account must belong to a player in PLAYERS, not merely to an account. Account 2
    // exists but plays no player, so it is refused.
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "SCORES = 2, 3, 0, 0, 0, 0, 0, 0;\n", "s.cfg:7: score account 2 plays no player of PLAYERS"},
        {kBase + "SCORES = 1, 3, 0, 0, 2, 2, 1, 0;\n", "s.cfg:7: score rounds won and lost are more than"},
        {kBase + "SCORES = 1, 3, 0, 0, 0, 0, 0, 256;\n",
         "s.cfg:7: score status: '256' is not a number in 0..255"},
        {kBase + "SCORES = 1, 3, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0;\n",
         "s.cfg:7: score of account and app 1,3 is given twice"},
        {kBase + "SCORES = 1, 3;\n", "s.cfg:7: SCORES takes groups of 8 values"},
    };
    scenariotest::ExpectRefused(kCases);
}

// GMCOMMANDS takes groups of three values: an index from 1 to 35, a word of 1 to 63 bytes given
// quoted or bare, and a level that may be negative.
TEST(ScenarioTest, GameMasterCommands)
{
    dvtest::QuietReports quiet;
    const std::string kBase = scenariotest::Base("a, 1");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "GMCOMMANDS = 1, \"sy\", 1, 35, lie, -2;\n", "s.cfg", s, sError))
        << sError;
    ASSERT_EQ(2u, s.kGMCommands.size());
    EXPECT_EQ(1, s.kGMCommands[0].iIndex);
    EXPECT_EQ("sy", s.kGMCommands[0].sWord);
    EXPECT_EQ(1, s.kGMCommands[0].iLevel);
    EXPECT_EQ(35, s.kGMCommands[1].iIndex);
    EXPECT_EQ("lie", s.kGMCommands[1].sWord);
    EXPECT_EQ(-2, s.kGMCommands[1].iLevel);
    // An index listed twice is refused even when the two words differ, so indexes are unique on
    // their own.
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "GMCOMMANDS = 36, sy, 1;\n", "s.cfg:6: command index: '36' is not a number in 1..35"},
        {kBase + "GMCOMMANDS = 1, \"\", 1;\n", "s.cfg:6: command word: 1 to 63 bytes"},
        {kBase + "GMCOMMANDS = 1, sy, 1, 1, lie, 1;\n", "s.cfg:6: command index listed twice"},
        {kBase + "GMCOMMANDS = 1, sy;\n", "s.cfg:6: GMCOMMANDS takes groups of 3 values"},
    };
    scenariotest::ExpectRefused(kCases);
}
