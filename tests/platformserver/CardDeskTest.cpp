// The card desk's parts without a network: the seeded deal, the desk
// texts, the play texts it takes and refuses, the rounds of one game, and
// the scenario key that turns the desk on.
#include "CardDesk.h"
#include "ScenarioCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace platformserver;

// The seeds 33 and 7 each give a fixed first deal, and every other check here holds for every seed
// tried.
TEST(CardDeskRules, TheFirstDealFollowsTheSeedAlone)
{
    // Scenario.h names these deals.
    const CardDeal kDeal = CardShuffler(33).Deal();
    EXPECT_EQ((std::vector<int>{3, 9, 11}), kDeal.kUser);
    EXPECT_EQ((std::vector<int>{4, 7, 9}), kDeal.kSecond);
    const CardDeal kSeven = CardShuffler(7).Deal();
    EXPECT_EQ((std::vector<int>{7, 8, 10}), kSeven.kUser);
    EXPECT_EQ((std::vector<int>{3, 11, 13}), kSeven.kSecond);

    // Every deal of a seed comes again from that seed; each is six cards of
    // one deck (no value more than four times), ascending in each hand.
    for (uint32_t uSeed : {0u, 1u, 7u, 2147483647u})
    {
        // Two shufflers built from one seed advance in step, so each pair compared is the same nth
        // deal of that seed.
        CardShuffler kFirst(uSeed);
        CardShuffler kAgain(uSeed);
        for (int iGame = 0; iGame < 20; ++iGame)
        {
            const CardDeal a = kFirst.Deal();
            const CardDeal b = kAgain.Deal();
            EXPECT_EQ(a.kUser, b.kUser);
            EXPECT_EQ(a.kSecond, b.kSecond);
            ASSERT_EQ(size_t(CARD_HAND), a.kUser.size());
            ASSERT_EQ(size_t(CARD_HAND), a.kSecond.size());
            // The count spans both hands of one deal, so a value seen five times across the six
            // cards fails.
            std::map<int, int> kCount;
            for (const std::vector<int>* pHand : {&a.kUser, &a.kSecond})
            {
                EXPECT_TRUE(std::is_sorted(pHand->begin(), pHand->end()));
                for (int iCard : *pHand)
                {
                    EXPECT_GE(iCard, CARD_LOWEST);
                    EXPECT_LE(iCard, CARD_HIGHEST);
                    EXPECT_LE(++kCount[iCard], 4) << uSeed;
                }
            }
        }
    }
    // The next deal of a server is another shuffle.
    CardShuffler kServer(33);
    // The first deal is thrown away: the shuffler keeps its state between deals, and its second
    // deal must differ from kDeal, the first deal of a fresh shuffler on 33.
    kServer.Deal();
    const CardDeal kSecondGame = kServer.Deal();
    EXPECT_NE(kDeal.kUser, kSecondGame.kUser);
}

TEST(CardDeskRules, DeskTextsAreGolden)
{
    EXPECT_EQ("{cards:[3,9,12]}", CardDealText({3, 9, 12}));
    // The winner field shows CARD_WINNER_USER as 0 and CARD_WINNER_TIE as 2.
    EXPECT_EQ("{round:1,cards:[9,3],winner:0}", CardRoundText(1, 9, 3, CARD_WINNER_USER));
    EXPECT_EQ("{round:3,cards:[13,13],winner:2}", CardRoundText(3, 13, 13, CARD_WINNER_TIE));
    EXPECT_EQ("{won:2,lost:1}", CardOverText(2, 1));
    EXPECT_EQ("{won:0,lost:0}", CardOverText(0, 0));
}

TEST(CardDeskRules, OnlyACardNumberIsAPlay)
{
    // The parser takes spaces around the braces and colon, a leading zero, and values 0 and 99
    // that are outside the card range; whether a card is in the hand is left to the game.
    const std::pair<std::string, int> akTaken[] = {
        {"{card:9}", 9},  {"{card:13}", 13}, {"{ card : 1 } ", 1},
        {"{card:09}", 9}, {"{card:0}", 0},   {"{card:99}", 99},
    };
    for (const auto& c : akTaken)
    {
        // Starting at -1 shows whether a parse wrote the card.
        int iCard = -1;
        EXPECT_TRUE(ParseCardPlay(c.first, iCard)) << c.first;
        EXPECT_EQ(c.second, iCard) << c.first;
    }
    // Refused texts include a sign, a fraction, hex, text after the brace, a tab, a capital
    // letter, a second key and over 99.
    const std::string asRefused[] = {
        "",
        "{card:}",
        "{card:-1}",
        "{card:+9}",
        "{card:100}",
        "{card:99999999999999999999}",
        "{card:9.5}",
        "{card:0x9}",
        "{card:9}x",
        "{card:9}}",
        "{card:9",
        "card:9",
        "{Card:9}",
        "{cards:[9]}",
        "{card:\"9\"}",
        "{card:9,card:3}",
        std::string("{card:9}\0", 9),
        std::string("{card:\0"
                    "9}",
                    9),
        "{card:9\t}",
        "os.exit() --{card:9}",
        std::string(1023, '{'),
    };
    for (const std::string& s : asRefused)
    {
        int iCard = -1;
        EXPECT_FALSE(ParseCardPlay(s, iCard)) << s;
        // A refused parse leaves the card as it was.
        EXPECT_EQ(-1, iCard) << s;
    }
}

TEST(CardDeskRules, TheSecondPlayerAnswersWithItsLowestCard)
{
    // The first hand is the user's, the second the answering player's.
    CardGame kGame({{3, 9, 12}, {5, 9, 10}});
    int iSecond = 0;
    int iWinner = -1;
    // A card not in the hand changes nothing.
    EXPECT_FALSE(kGame.Play(4, iSecond, iWinner));
    EXPECT_EQ(0, kGame.Rounds());
    EXPECT_EQ(-1, iWinner);

    struct Round
    {
        int iCard;
        int iSecond;
        int iWinner;
    };
    // The second hand {5, 9, 10} answers with its lowest remaining card: 12 beats 5, 3 loses to 9,
    // then 9 loses to 10.
    const Round akRounds[] = {
        {12, 5, CARD_WINNER_USER}, {3, 9, CARD_WINNER_SECOND}, {9, 10, CARD_WINNER_SECOND}};
    for (const Round& r : akRounds)
    {
        ASSERT_TRUE(kGame.Play(r.iCard, iSecond, iWinner)) << r.iCard;
        EXPECT_EQ(r.iSecond, iSecond);
        EXPECT_EQ(r.iWinner, iWinner);
    }
    EXPECT_TRUE(kGame.IsOver());
    EXPECT_EQ(3, kGame.Rounds());
    EXPECT_EQ(1, kGame.Won());
    EXPECT_EQ(2, kGame.Lost());
    // Over: even a card the user once held is refused.
    EXPECT_FALSE(kGame.Play(12, iSecond, iWinner));
    EXPECT_EQ(3, kGame.Rounds());

    // Equal cards tie and count for neither.
    CardGame kTie({{4, 4, 7}, {4, 5, 6}});
    // 4 against the second's lowest card, 4, ties.
    ASSERT_TRUE(kTie.Play(4, iSecond, iWinner));
    EXPECT_EQ(CARD_WINNER_TIE, iWinner);
    EXPECT_EQ(0, kTie.Won() + kTie.Lost());
    // A card held twice can be played twice.
    ASSERT_TRUE(kTie.Play(4, iSecond, iWinner));
    // The second's lowest card left is now 5, which beats the user's 4.
    EXPECT_EQ(CARD_WINNER_SECOND, iWinner);
    // CardWinner takes the user's card first; 7 over 6 goes to the user.
    EXPECT_EQ(CARD_WINNER_USER, CardWinner(7, 6));
}

TEST(CardDeskRules, TheScenarioKeyTakesASeedAndTwoPlayers)
{
    // The desk needs two players, so this scenario lists two and the error cases drop one.
    const std::string kTwo = scenariotest::Base("a, 1001") +
                             "PLAYERS = 5, 1001, \"Ann\", 1, 0, 0, 0, 0, 0, 1,\n"
                             "          6, 0, \"Amy\", 1, 0, 0, 0, 0, 0, 1;\n";
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kTwo, "s.cfg", s, sError)) << sError;
    EXPECT_FALSE(s.bCardDesk);
    ASSERT_TRUE(ParseScenario(kTwo + "CARDDESK = 2147483647;\n", "s.cfg", s, sError)) << sError;
    EXPECT_TRUE(s.bCardDesk);
    // The highest signed 32-bit value is kept whole as the unsigned seed.
    EXPECT_EQ(2147483647u, s.uCardSeed);

    const std::string kOne =
        scenariotest::Base("a, 1001") + "PLAYERS = 5, 1001, \"Ann\", 1, 0, 0, 0, 0, 0, 1;\n";
    // Each error names the line of the CARDDESK key: 8 after kTwo's two PLAYERS lines, 7 after
    // kOne's single line, 6 with no PLAYERS key at all.
    scenariotest::ExpectRefused({
        {kTwo + "CARDDESK = x;\n", "s.cfg:8: card desk seed: 'x' is not a number"},
        {kTwo + "CARDDESK = -1;\n", "s.cfg:8: card desk seed: '-1' is not a number"},
        {kTwo + "CARDDESK = 1, 2;\n", "s.cfg:8: CARDDESK takes one value"},
        {kOne + "CARDDESK = 1;\n", "s.cfg:7: CARDDESK needs two players in PLAYERS"},
        {scenariotest::Base("a, 1001") + "CARDDESK = 1;\n", "s.cfg:6: CARDDESK needs two players"},
    });
}
