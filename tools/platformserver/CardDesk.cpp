/*
 * Serves the card desk: OnDeskMessage sends start and play codes to Start and Play, which check
 * the sender through the MatchRecorder, keep one Game per (match, desk) in m_kGames and answer
 * through the sender's stub. A game's third round writes both players' score records, flushes them
 * to the client and only then sends game over. OnExit and OnClientGone drop held games. A refusal
 * only logs and appends to m_kRefusals. The shuffler is seeded once in the constructor, so
 * successive deals follow from that seed.
 */
#include "CardDesk.h"

#include "Matches.h"

#include "features/MatchMsg.h"

#include "Distributed/TDsStub.h"
#include "Score/VSvEnScoreInfo.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <climits>

namespace platformserver
{
namespace
{
// 32-bit record fields take the game without wrapping.
int32_t AddClamped(int32_t iField, int iAdd)
{
    // The sum is taken in 64 bits before clamping, so a field at INT32_MAX plus 10 stays INT32_MAX
    // instead of wrapping negative.
    const int64_t l = int64_t(iField) + iAdd;
    return int32_t(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, l)));
}
} // namespace

CardDesk::CardDesk(const Scenario& kScenario, MatchRecorder& kMatches)
    : m_kScenario(kScenario), m_kMatches(kMatches), m_kShuffler(kScenario.uCardSeed)
{
}

void CardDesk::OnDeskMessage(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg)
{
    // Any other code is ignored, without a refusal being recorded.
    if (kMsg.m_iCode == CARD_CODE_START)
        Start(pStub, iAccountID, kMsg);
    else if (kMsg.m_iCode == CARD_CODE_PLAY)
        Play(pStub, iAccountID, kMsg);
}

void CardDesk::OnExit(int iAccountID, int iMatchID)
{
    // Only the account's game at that match goes; erase returns the next iterator, so the loop
    // advances itself only when nothing was erased.
    for (auto it = m_kGames.begin(); it != m_kGames.end();)
        it = it->first.first == iMatchID && it->second.iAccountID == iAccountID ? m_kGames.erase(it) : ++it;
}

void CardDesk::OnClientGone(int iClientID)
{
    // Matches the stub id stored at start; a game started without a stub holds 0.
    for (auto it = m_kGames.begin(); it != m_kGames.end();)
        it = it->second.iClientID == iClientID ? m_kGames.erase(it) : ++it;
}

void CardDesk::Refuse(int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg, const std::string& sWhy)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CardDesk",
              "code %d of account %d at match %d desk %d refused: %s", kMsg.m_iCode, iAccountID,
              kMsg.m_iMatchID, kMsg.m_iDeskID, sWhy.c_str());
    // Recorded even though the client gets no answer for the refusal.
    m_kRefusals.push_back({iAccountID, kMsg.m_iMatchID, kMsg.m_iDeskID, kMsg.m_iCode, sWhy});
}

void CardDesk::Send(TDsStub* pStub, const DeskKey& kDesk, int iCode, const std::string& sText)
{
    Nx::SMCMSG_MATCH_COMMON kMsg;
    kMsg.SetGameMessage(iCode, sText);
    kMsg.m_iMatchID = kDesk.first;
    kMsg.m_iDeskID = kDesk.second;
    // With no stub nothing is sent, but the game state has already changed.
    if (pStub)
        pStub->SendMsg(&kMsg, true);
}

int CardDesk::SecondPlayerOf(int iPlayerID) const
{
    // Takes the first scenario player whose id differs; a scenario holding only the user's player
    // yields 0, which Start refuses.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
        if (kPlayer.iPlayerID != iPlayerID)
            return kPlayer.iPlayerID;
    return 0;
}

void CardDesk::Start(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg)
{
    const DeskKey kDesk(kMsg.m_iMatchID, kMsg.m_iDeskID);
    if (!m_kMatches.HoldsSeat(iAccountID, kMsg.m_iMatchID, kMsg.m_iDeskID))
        return Refuse(iAccountID, kMsg, "no seat of the account at the desk");
    const int iAppID = m_kMatches.AppOfMatch(kMsg.m_iMatchID);
    if (iAppID == 0)
        return Refuse(iAccountID, kMsg, "the match has no row or no app");
    const int iPlayerID = m_kMatches.PlayerIDOf(iAccountID);
    const int iSecondID = SecondPlayerOf(iPlayerID);
    if (iPlayerID == 0 || iSecondID == 0)
        return Refuse(iAccountID, kMsg, "the account or the second player has no player");
    auto it = m_kGames.find(kDesk);
    // An over game at the desk does not block a start, even when another account dealt it; it is
    // replaced below.
    if (it != m_kGames.end() && !it->second.kGame.IsOver())
        return Refuse(iAccountID, kMsg,
                      it->second.iAccountID == iAccountID ? "a game runs at the desk"
                                                          : "another account's game");
    // The deal draws from the shuffler only after every check passed, so refused starts do not
    // move the generator.
    Game kGame{iAccountID, pStub ? pStub->StubID() : 0, iPlayerID, iSecondID,
               iAppID,     CardGame(m_kShuffler.Deal())};
    // The hand's text is taken before kGame is moved into the map.
    const std::string sDeal = CardDealText(kGame.kGame.Hands().kUser);
    // emplace would not overwrite an existing key, so the over game is erased first.
    m_kGames.erase(kDesk);
    m_kGames.emplace(kDesk, std::move(kGame));
    ++m_iDealt;
    Send(pStub, kDesk, CARD_CODE_DEAL, sDeal);
}

void CardDesk::Play(TDsStub* pStub, int iAccountID, const Nx::SMCMSG_MATCH_COMMON& kMsg)
{
    const DeskKey kDesk(kMsg.m_iMatchID, kMsg.m_iDeskID);
    auto it = m_kGames.find(kDesk);
    if (it == m_kGames.end() || it->second.iAccountID != iAccountID)
        return Refuse(iAccountID, kMsg, "no game of the account at the desk");
    Game& kGame = it->second;
    if (kGame.kGame.IsOver())
        return Refuse(iAccountID, kMsg, "the game is over");
    int iCard = 0;
    if (!ParseCardPlay(kMsg.m_sText, iCard))
        return Refuse(iAccountID, kMsg, "the text is not {card:<number>}");
    int iSecondCard = 0;
    int iWinner = 0;
    // A false return leaves the hand and rounds unchanged.
    if (!kGame.kGame.Play(iCard, iSecondCard, iWinner))
        return Refuse(iAccountID, kMsg, "card " + std::to_string(iCard) + " is not in the hand");
    // Rounds() is already incremented, so the first play reports round 1.
    Send(pStub, kDesk, CARD_CODE_ROUND, CardRoundText(kGame.kGame.Rounds(), iCard, iSecondCard, iWinner));
    if (!kGame.kGame.IsOver())
        return;

    const int iWon = kGame.kGame.Won();
    const int iLost = kGame.kGame.Lost();
    // Example: won 2, lost 1 gives +10 to the user and -10 to the second player; won 1, lost 1
    // with one tie gives 0 to both.
    const int iScore = iWon > iLost ? CARD_GAME_SCORE : iWon < iLost ? -CARD_GAME_SCORE : 0;
    WriteScore(kGame.iPlayerID, kGame.iAppID, iScore, iWon, iLost);
    // The second player's record mirrors the user's, with won and lost swapped.
    WriteScore(kGame.iSecondID, kGame.iAppID, -iScore, iLost, iWon);
    ++m_iOver;
    // The records reach the client before the game-over message does.
    m_kMatches.FlushScores(pStub);
    Send(pStub, kDesk, CARD_CODE_OVER, CardOverText(iWon, iLost));
}

bool CardDesk::WriteScore(int iPlayerID, int iAppID, int iScore, int iWon, int iLost)
{
    VSvEnScoreInfo* pInfo = m_kMatches.PlayerScore(iPlayerID, iAppID, true);
    // A missing record skips only this player; Play ignores the result, so the other record and
    // the game-over message still go out.
    if (pInfo == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CardDesk",
                  "no score record of player %d in app %d: the game is not written", iPlayerID, iAppID);
        return false;
    }
    pInfo->SetScore(AddClamped(pInfo->GetScore(), iScore));
    // The round count grows by 3 per game, ties included.
    pInfo->SetRoundCount(AddClamped(pInfo->GetRoundCount(), CARD_HAND));
    pInfo->SetWinRound(AddClamped(pInfo->GetWinRound(), iWon));
    pInfo->SetLoseRound(AddClamped(pInfo->GetLoseRound(), iLost));
    pInfo->SetStatus(CARD_USER_STATUS_OVER);
    pInfo->Changed();
    // The account's own record, whichever region shows it next.
    m_kMatches.SaveScore(iPlayerID, iAppID);
    return true;
}
} // namespace platformserver
