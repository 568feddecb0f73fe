// The card desk of the region's match side (Scenario.h, CARDDESK): "high
// card" over three rounds between the user and a second player the server
// plays. It speaks through desk messages (SMCMSG_MATCH_COMMON of kind 2,
// the match and desk of the request, value 0):
//
//   103 start (client)  deals a game at the desk: 201 to the user
//   201 deal            "{cards:[3,9,12]}"  the user's three cards, ascending
//   202 play (client)   "{card:9}"          a card of the user's hand
//   203 round result    "{round:1,cards:[9,3],winner:0}"  the user's card,
//                       then the second player's; winner 0 the user, 1 the
//                       second player, 2 a tie
//   204 game over       "{won:2,lost:1}"    the user's rounds won and lost
//
// A deal shuffles 52 cards (values 1 to 13, four of each) with one
// generator seeded once by the scenario's seed and gives the user the
// first three, the second player the next three; so the first deal of a
// server follows from its seed alone (CardShuffler). The second player
// answers every play with its lowest card. After the third round both
// score records of the match's app (the region's score map, one per
// player) take the game: the winner of more rounds +10 score, the other
// -10 (0 each when they won as many), 3 rounds, the rounds each won and
// lost, and user status 4. The user's client is sent the records before
// 204, so that its script hears both score changes first.
//
// The second player is the first PLAYERS entry that is not the user's own
// player. A start is refused when the sender's account holds no seat at
// that desk (SMCMSG_ENTERGAME_REQUEST), has no player, the match has no
// row or app, or another account's game runs there; a play is refused
// when no game of the sender's runs at the desk (none dealt, or over), or
// when its text is not a card of the hand. A refusal changes nothing,
// answers nothing and is logged and recorded. Leaving the desk
// (SMCMSG_EXITGAME_REQUEST) or the server drops the account's games.
#pragma once

#include "Scenario.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

class TDsStub;

namespace Nx
{
class SMCMSG_MATCH_COMMON;
}

namespace platformserver
{
class MatchRecorder;

enum
{
    CARD_CODE_START = 103,
    CARD_CODE_DEAL = 201,
    CARD_CODE_PLAY = 202,
    CARD_CODE_ROUND = 203,
    CARD_CODE_OVER = 204,

    CARD_HAND = 3,
    CARD_LOWEST = 1,
    CARD_HIGHEST = 13,
    CARD_DECK = 52,
    CARD_GAME_SCORE = 10,
    CARD_USER_STATUS_OVER = 4,

    CARD_WINNER_USER = 0,
    CARD_WINNER_SECOND = 1,
    CARD_WINNER_TIE = 2,
};

// The two hands of one deal, each ascending.
struct CardDeal
{
    std::vector<int> kUser;
    std::vector<int> kSecond;
};

class CardShuffler
{
public:
    explicit CardShuffler(uint32_t uSeed) : m_kGenerator(uSeed) {}
    // A fresh deck shuffled (Fisher-Yates on the generator's raw words, the
    // same on every platform) and dealt.
    CardDeal Deal();

private:
    std::mt19937 m_kGenerator;
};

// The texts of the desk messages.
std::string CardDealText(const std::vector<int>& kHand);
std::string CardRoundText(int iRound, int iUserCard, int iSecondCard, int iWinner);
std::string CardOverText(int iWon, int iLost);
// "{card:N}", N one or two decimal digits, spaces allowed between the
// parts; false for any other text.
bool ParseCardPlay(const std::string& sText, int& iCard);
int CardWinner(int iUserCard, int iSecondCard);

// One game from its deal to its third round.
class CardGame
{
public:
    explicit CardGame(const CardDeal& kDeal) : m_kDeal(kDeal) {}
    // The user plays the card, the second player its lowest: false, and
    // nothing changes, when the game is over or the card not in the hand.
    bool Play(int iCard, int& iSecondCard, int& iWinner);
    bool IsOver() const { return m_iRounds >= CARD_HAND; }
    int Rounds() const { return m_iRounds; }
    int Won() const { return m_iWon; }
    int Lost() const { return m_iLost; }
    const CardDeal& Hands() const { return m_kDeal; }

private:
    CardDeal m_kDeal;
    int m_iRounds = 0;
    int m_iWon = 0;
    int m_iLost = 0;
};

// A request the desk refused, and why.
struct CardRefusal
{
    int iAccountID = 0;
    int iMatchID = 0;
    int iDeskID = 0;
    int iCode = 0;
    std::string sWhy;
};

class CardDesk
{
public:
    CardDesk(const Scenario& kScenario, MatchRecorder& kMatches);

    // A desk message from the client of the account through the stub.
    void OnDeskMessage(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg);
    // The account left the desks of the match.
    void OnExit(int iAccountID, int iMatchID);
    // The client of that stub id is gone.
    void OnClientGone(int iClientID);

    const std::vector<CardRefusal>& GetRefusals() const { return m_kRefusals; }
    // Games dealt and games played to their end so far.
    int GetGamesDealt() const { return m_iDealt; }
    int GetGamesOver() const { return m_iOver; }
    // Games held at desks now (running, or over until the next start).
    int GetGamesHeld() const { return int(m_kGames.size()); }

private:
    struct Game
    {
        int iAccountID = 0;
        int iClientID = 0;
        int iPlayerID = 0;
        int iSecondID = 0;
        int iAppID = 0;
        CardGame kGame;
    };
    typedef std::pair<int, int> DeskKey; // (match, desk)

    void Start(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg);
    void Play(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg);
    void Refuse(int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg, const std::string& sWhy);
    void Send(TDsStub* pStub, const DeskKey& kDesk, int iCode, const std::string& sText);
    int SecondPlayerOf(int iPlayerID) const;
    // Adds the game to the player's record of the app.
    bool WriteScore(int iPlayerID, int iAppID, int iScore, int iWon, int iLost);

    const Scenario& m_kScenario;
    MatchRecorder& m_kMatches;
    CardShuffler m_kShuffler;
    std::map<DeskKey, Game> m_kGames;
    std::vector<CardRefusal> m_kRefusals;
    int m_iDealt = 0;
    int m_iOver = 0;
};
} // namespace platformserver
