// The card desk against a client's match system over 127.0.0.1: the
// seeded deal, three rounds whose winners follow the cards, both score
// records written (and heard) before the game-over message, the records
// the server keeps of the desk requests and the leave, and refused plays
// that change nothing and answer nothing.
#include "CardDesk.h"
#include "MatchRoadSupport.h"
#include "Rooms.h"

#include "player/PlayerMsgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platformserver;

namespace
{
using matchroad::MatchRoadClient;

// Alice plays at the card room's desks against Amy, whom nobody plays;
// Bob is another user. Alice has a record of the cards app (4).
const char* const kCardDeskScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                      "REGIONS = 6, 1002, \"Cards\", \"scene/lobby.cs\";\n"
                                      "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1002,\n"
                                      "          6, 0, \"Amy\", 12, 2, 0, 0, 500, 70, 1002,\n"
                                      "          7, 1002, \"Bob\", 12, 0, 0, 0, 500, 70, 1002;\n"
                                      "SCORES = 1001, 4, 40, 0, 6, 3, 2, 0;\n"
                                      "CARDDESK = 33;\n";
const int kCardApp = 4;

class CardDeskRoadTest : public matchroad::MatchRoadBase
{
protected:
    void SetUp() override
    {
        MatchRoadBase::SetUp();
        InstallSample();
        StartServer(kCardDeskScenario, "cards.cfg");
    }

    CardDesk& Desk() { return *Matches().GetCardDesk(); }

    // A desk message as the room's script sends one.
    static void Send(MatchRoadClient& c, int iCode, const std::string& sText)
    {
        ASSERT_TRUE(c.kMatch.GetMain()->SendGameMessage(1, iCode, sText.c_str(), 0));
    }
    bool Heard(MatchRoadClient& c, size_t uCount)
    {
        return RoundsUntil([&] { return c.kScript.size() >= uCount; });
    }
    bool Refused(size_t uCount)
    {
        return RoundsUntil([&] { return Desk().GetRefusals().size() >= uCount; });
    }
    // What the script heard as desk 1 of the card match.
    static std::string Desk1(int iCode, const std::string& sText)
    {
        return "1002 1 " + std::to_string(iCode) + " " + sText + " 2";
    }
};
} // namespace

TEST_F(CardDeskRoadTest, ASeededGameWritesBothScoresBeforeItsEnd)
{
    MatchRoadClient& kAlice = Join(5, 1002);
    Nx::CtMatchInstance* pMain = kAlice.kMatch.GetMain();
    kAlice.kHeard.clear();
    pMain->RequestEnterDesk(1, 0, false);
    pMain->RequestStartGame(1, 0);
    ASSERT_TRUE(Heard(kAlice, 1)) << ReportTexts();
    EXPECT_EQ(Desk1(201, "{cards:[3,9,11]}"), kAlice.kScript[0]);

    // In the hand's order: 3 loses to Amy's 4, 9 beats 7, 11 beats 9.
    for (const char* pcPlay : {"{card:3}", "{card:9}", "{card:11}"})
        Send(kAlice, 202, pcPlay);
    ASSERT_TRUE(Heard(kAlice, 5));
    EXPECT_EQ((std::vector<std::string>{
                  Desk1(201, "{cards:[3,9,11]}"), Desk1(203, "{round:1,cards:[3,4],winner:1}"),
                  Desk1(203, "{round:2,cards:[9,7],winner:0}"), Desk1(203, "{round:3,cards:[11,9],winner:0}"),
                  Desk1(204, "{won:2,lost:1}")}),
              kAlice.kScript);
    // Both score changes came between the last round and the game's end.
    const auto itLast = std::find(kAlice.kHeard.begin(), kAlice.kHeard.end(), kAlice.kScript[3]);
    const auto itOver = std::find(kAlice.kHeard.begin(), kAlice.kHeard.end(), kAlice.kScript[4]);
    ASSERT_TRUE(itLast < itOver);
    std::vector<std::string> kBetween(itLast + 1, itOver);
    std::sort(kBetween.begin(), kBetween.end());
    EXPECT_EQ((std::vector<std::string>{"score 5", "score 6"}), kBetween);

    // Alice's record took the game on top of what it held; Amy's is new.
    const Nx::AppScoreItem* pAlice = pMain->GetScoreItem(5);
    const Nx::AppScoreItem* pAmy = pMain->GetScoreItem(6);
    ASSERT_NE(nullptr, pAlice);
    ASSERT_NE(nullptr, pAmy);
    struct Expected
    {
        const Nx::AppScoreItem* pItem;
        int iScore, iWon, iLost, iDrawn;
    };
    for (const Expected& e : {Expected{pAlice, 50, 5, 3, 1}, Expected{pAmy, -10, 1, 2, 0}})
    {
        SCOPED_TRACE(e.pItem->iPlayerID);
        EXPECT_EQ(kCardApp, e.pItem->iAppID);
        EXPECT_EQ(e.iScore, e.pItem->iScore);
        EXPECT_EQ(e.iWon, e.pItem->iWinRound);
        EXPECT_EQ(e.iLost, e.pItem->iLoseRound);
        EXPECT_EQ(e.iDrawn, e.pItem->iPeaceRound);
        EXPECT_EQ(4, e.pItem->cUserAppStatus);
    }
    ASSERT_NE(nullptr, Matches().PlayerScore(6, kCardApp, false));
    EXPECT_EQ(3, Matches().PlayerScore(6, kCardApp, false)->GetRoundCount());

    // Another start deals the server's next shuffle.
    pMain->RequestStartGame(1, 0);
    ASSERT_TRUE(Heard(kAlice, 6));
    CardShuffler kShuffler(33);
    kShuffler.Deal();
    EXPECT_EQ(Desk1(201, CardDealText(kShuffler.Deal().kUser)), kAlice.kScript[5]);
    EXPECT_EQ(2, Desk().GetGamesDealt());
    EXPECT_EQ(1, Desk().GetGamesOver());

    // Leaving the desk drops the game unplayed and frees the seat; then
    // the room is left for the lobby.
    pMain->RequestExitDesk(false);
    ASSERT_TRUE(RoundsUntil([&] { return !Matches().GetDeskExits().empty(); }));
    EXPECT_FALSE(Matches().HoldsSeat(1001, 1002, 1));
    Send(kAlice, 202, "{card:1}");
    ASSERT_TRUE(Refused(1));
    EXPECT_EQ("no game of the account at the desk", Desk().GetRefusals()[0].sWhy);
    Nx::SPRMSG_LEAVE_REGION kLeave;
    kLeave.m_iPlayerID = 5;
    kLeave.m_iDestination = Nx::SPRMSG_LEAVE_REGION::TO_LOBBY;
    ASSERT_TRUE(kAlice.kStage.SendToRegion(&kLeave));
    const std::vector<LeaveRecord>& kLeaves = m_pServer->GetRegion(0).GetLeaves().GetLeaves();
    ASSERT_TRUE(RoundsUntil([&] { return !kLeaves.empty(); }));
    EXPECT_EQ(5, kLeaves[0].iPlayerID);
    EXPECT_EQ(int(Nx::SPRMSG_LEAVE_REGION::TO_LOBBY), kLeaves[0].iDestination);

    // What the server recorded of the desk, in order.
    ASSERT_EQ(1u, Matches().GetDeskEntries().size());
    const DeskEntryRecord& kEntry = Matches().GetDeskEntries()[0];
    EXPECT_EQ(1002, kEntry.iMatchID);
    EXPECT_EQ(1, kEntry.iDeskID);
    EXPECT_EQ(0, kEntry.iSeatID);
    EXPECT_FALSE(kEntry.bFlag);
    EXPECT_NE(0, kEntry.iClientID);
    ASSERT_EQ(1u, Matches().GetDeskExits().size());
    EXPECT_EQ(1002, Matches().GetDeskExits()[0].iMatchID);
    EXPECT_EQ(0, Matches().GetDeskExits()[0].iFlag);
    EXPECT_EQ(kEntry.iClientID, Matches().GetDeskExits()[0].iClientID);
    std::vector<std::string> kCommons;
    for (const MatchCommonRecord& k : Matches().GetCommonMessages())
        kCommons.push_back(std::to_string(k.iKind) + " " + std::to_string(k.iCode) + " " +
                           std::to_string(k.iMatchID) + " " + std::to_string(k.iDeskID) + " " + k.sText);
    EXPECT_EQ((std::vector<std::string>{"2 103 1002 1 ", "2 202 1002 1 {card:3}", "2 202 1002 1 {card:9}",
                                        "2 202 1002 1 {card:11}", "2 103 1002 1 ", "2 202 1002 1 {card:1}"}),
              kCommons);
}

TEST_F(CardDeskRoadTest, RefusedRequestsChangeNothingAndAnswerNothing)
{
    MatchRoadClient& kAlice = Join(5, 1002);
    MatchRoadClient& kBob = Join(7, 1002);
    Nx::CtMatchInstance* pMain = kAlice.kMatch.GetMain();
    // Before any deal, and a start without a seat.
    Send(kAlice, 202, "{card:3}");
    pMain->RequestStartGame(1, 0);
    ASSERT_TRUE(Refused(2));
    pMain->RequestEnterDesk(1, 0, false);
    pMain->RequestStartGame(1, 0);
    ASSERT_TRUE(Heard(kAlice, 1));
    EXPECT_EQ(Desk1(201, "{cards:[3,9,11]}"), kAlice.kScript[0]);

    // Bob, seated at the same desk, neither starts nor plays Alice's game.
    kBob.kMatch.GetMain()->RequestEnterDesk(1, 1, false);
    kBob.kMatch.GetMain()->RequestStartGame(1, 0);
    Send(kBob, 202, "{card:3}");
    ASSERT_TRUE(Refused(4));
    // Texts that are no card of the hand, and a second start.
    const std::string asBad[] = {"{card:abc}", "{card:4}", "os.exit() --{card:3}", std::string(1023, '9'),
                                 "{card:3}{card:9}"};
    for (const std::string& s : asBad)
        Send(kAlice, 202, s);
    pMain->RequestStartGame(1, 0);
    ASSERT_TRUE(Refused(10)) << ReportTexts();

    // The game goes on as dealt: 9 against 9 ties.
    for (const char* pcPlay : {"{card:3}", "{card:11}", "{card:9}"})
        Send(kAlice, 202, pcPlay);
    ASSERT_TRUE(Heard(kAlice, 5));
    Send(kAlice, 202, "{card:3}");
    ASSERT_TRUE(Refused(11));
    for (int i = 0; i < 20; ++i)
        Round();
    EXPECT_EQ((std::vector<std::string>{
                  Desk1(201, "{cards:[3,9,11]}"), Desk1(203, "{round:1,cards:[3,4],winner:1}"),
                  Desk1(203, "{round:2,cards:[11,7],winner:0}"), Desk1(203, "{round:3,cards:[9,9],winner:2}"),
                  Desk1(204, "{won:1,lost:1}")}),
              kAlice.kScript);
    EXPECT_TRUE(kBob.kScript.empty());

    std::vector<std::string> kWhy;
    for (const CardRefusal& r : Desk().GetRefusals())
        kWhy.push_back(std::to_string(r.iAccountID) + " " + std::to_string(r.iCode) + " " + r.sWhy);
    EXPECT_EQ((std::vector<std::string>{
                  "1001 202 no game of the account at the desk",
                  "1001 103 no seat of the account at the desk",
                  "1002 103 another account's game",
                  "1002 202 no game of the account at the desk",
                  "1001 202 the text is not {card:<number>}",
                  "1001 202 card 4 is not in the hand",
                  "1001 202 the text is not {card:<number>}",
                  "1001 202 the text is not {card:<number>}",
                  "1001 202 the text is not {card:<number>}",
                  "1001 103 a game runs at the desk",
                  "1001 202 the game is over",
              }),
              kWhy);
    // One log line a refusal.
    int iLogged = 0;
    for (const FileReport& r : m_kReports.All())
        iLogged += r.sTitle == "CardDesk";
    EXPECT_EQ(11, iLogged) << ReportTexts();

    // A drawn game: status 4 and three more rounds, the score as it was.
    const Nx::AppScoreItem* pAlice = pMain->GetScoreItem(5);
    ASSERT_NE(nullptr, pAlice);
    EXPECT_EQ(40, pAlice->iScore);
    EXPECT_EQ(4, pAlice->iWinRound);
    EXPECT_EQ(3, pAlice->iLoseRound);
    EXPECT_EQ(2, pAlice->iPeaceRound);
    EXPECT_EQ(4, pAlice->cUserAppStatus);
    EXPECT_EQ(1, Desk().GetGamesDealt());
}

// A client that goes mid-game takes its game with it: the desk is not
// left blocked by a game nobody can finish.
TEST_F(CardDeskRoadTest, AGameGoesWithItsClient)
{
    MatchRoadClient& kAlice = Join(5, 1002);
    kAlice.kMatch.GetMain()->RequestEnterDesk(1, 0, false);
    kAlice.kMatch.GetMain()->RequestStartGame(1, 0);
    ASSERT_TRUE(Heard(kAlice, 1));
    Send(kAlice, 202, "{card:3}");
    ASSERT_TRUE(Heard(kAlice, 2));
    EXPECT_EQ(1, Desk().GetGamesHeld());
    m_kClients.clear();
    EXPECT_TRUE(RoundsUntil([this] { return Desk().GetGamesHeld() == 0; }, 200));
    EXPECT_EQ(0, Desk().GetGamesOver());
}
