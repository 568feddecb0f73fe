// The rules of the card desk's game, apart from the desk that serves them,
// so that the fuzz targets build them without the whole server.
#include "CardDesk.h"

#include <algorithm>

namespace platformserver
{
namespace
{
// Only the space character is skipped, not tabs or newlines.
void SkipSpaces(const std::string& s, size_t& i)
{
    while (i < s.size() && s[i] == ' ')
        ++i;
}

// The word must follow any spaces exactly; i moves past it only on a match, so it never runs past
// the text's end.
bool Expect(const std::string& s, size_t& i, const char* pcWord)
{
    SkipSpaces(s, i);
    const std::string sWord = pcWord;
    if (s.compare(i, sWord.size(), sWord) != 0)
        return false;
    i += sWord.size();
    return true;
}
} // namespace

CardDeal CardShuffler::Deal()
{
    std::vector<int> kDeck(CARD_DECK);
    // Values cycle 1 to 13: index 0 gives 1, 12 gives 13, 13 gives 1 again, so 52 cards hold four
    // of each.
    for (int i = 0; i < CARD_DECK; ++i)
        kDeck[size_t(i)] = CARD_LOWEST + i % (CARD_HIGHEST - CARD_LOWEST + 1);
    // Each step draws one generator word, so every deal uses 51 words and the next deal continues
    // from there.
    for (uint32_t i = CARD_DECK - 1; i > 0; --i)
        std::swap(kDeck[i], kDeck[m_kGenerator() % (i + 1)]);
    CardDeal kDeal;
    kDeal.kUser.assign(kDeck.begin(), kDeck.begin() + CARD_HAND);
    kDeal.kSecond.assign(kDeck.begin() + CARD_HAND, kDeck.begin() + 2 * CARD_HAND);
    // Sorting makes the second hand's front its lowest card, which CardGame::Play relies on.
    std::sort(kDeal.kUser.begin(), kDeal.kUser.end());
    std::sort(kDeal.kSecond.begin(), kDeal.kSecond.end());
    return kDeal;
}

std::string CardDealText(const std::vector<int>& kHand)
{
    std::string s = "{cards:[";
    for (size_t i = 0; i < kHand.size(); ++i)
        s += (i ? "," : "") + std::to_string(kHand[i]);
    return s + "]}";
}

std::string CardRoundText(int iRound, int iUserCard, int iSecondCard, int iWinner)
{
    return "{round:" + std::to_string(iRound) + ",cards:[" + std::to_string(iUserCard) + "," +
           std::to_string(iSecondCard) + "],winner:" + std::to_string(iWinner) + "}";
}

std::string CardOverText(int iWon, int iLost)
{
    return "{won:" + std::to_string(iWon) + ",lost:" + std::to_string(iLost) + "}";
}

bool ParseCardPlay(const std::string& sText, int& iCard)
{
    size_t i = 0;
    if (!Expect(sText, i, "{") || !Expect(sText, i, "card") || !Expect(sText, i, ":"))
        return false;
    SkipSpaces(sText, i);
    int iValue = 0;
    size_t iDigits = 0;
    // Reading stops after three digits, so a long digit run cannot overflow iValue; the third
    // digit then fails the check below, as with "{card:123}".
    for (; i < sText.size() && sText[i] >= '0' && sText[i] <= '9' && iDigits < 3; ++i, ++iDigits)
        iValue = iValue * 10 + (sText[i] - '0');
    // No card range is checked here: "{card:99}" parses, and Play then refuses it as not in the
    // hand. "{card: 07 }" yields 7.
    if (iDigits == 0 || iDigits > 2 || !Expect(sText, i, "}"))
        return false;
    SkipSpaces(sText, i);
    // Spaces after the brace are allowed; any other trailing text refuses.
    if (i != sText.size())
        return false;
    iCard = iValue;
    return true;
}

int CardWinner(int iUserCard, int iSecondCard)
{
    return iUserCard > iSecondCard   ? CARD_WINNER_USER
           : iUserCard < iSecondCard ? CARD_WINNER_SECOND
                                     : CARD_WINNER_TIE;
}

bool CardGame::Play(int iCard, int& iSecondCard, int& iWinner)
{
    std::vector<int>& kUser = m_kDeal.kUser;
    std::vector<int>& kSecond = m_kDeal.kSecond;
    auto it = std::find(kUser.begin(), kUser.end(), iCard);
    // The lookup runs first, but nothing changes until every condition passes.
    if (IsOver() || it == kUser.end() || kSecond.empty())
        return false;
    kUser.erase(it);
    // The hand is ascending: its lowest card comes first.
    iSecondCard = kSecond.front();
    kSecond.erase(kSecond.begin());
    iWinner = CardWinner(iCard, iSecondCard);
    ++m_iRounds;
    // Each comparison adds 0 or 1; a tie counts as neither won nor lost.
    m_iWon += iWinner == CARD_WINNER_USER;
    m_iLost += iWinner == CARD_WINNER_SECOND;
    return true;
}
} // namespace platformserver
