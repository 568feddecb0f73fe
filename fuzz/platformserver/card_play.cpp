// A play's text as the card desk gets it from a client (code 202). A text is
// taken only as "{card:N}" and then reads back the same from its plain
// form; played into a game, a taken card of the hand makes one round (the
// card leaves the hand, the second player's lowest answers it), and every
// other text leaves the game as it was.
#include "CardDesk.h"

#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace platformserver;

namespace
{
const bool s_bQuiet = dvtest::SilenceReports();
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), iSize);
    int iCard = -1;
    const bool bTaken = ParseCardPlay(sText, iCard);
    if (!bTaken && iCard != -1)
        std::abort();
    if (bTaken)
    {
        int iAgain = -1;
        if (iCard < 0 || iCard > 99 || !ParseCardPlay("{card:" + std::to_string(iCard) + "}", iAgain) ||
            iAgain != iCard)
            std::abort();
    }

    // A deal of its own for every length, so that taken cards hit a hand.
    CardGame kGame(CardShuffler(uint32_t(iSize)).Deal());
    const CardDeal kBefore = kGame.Hands();
    int iSecond = 0;
    int iWinner = -1;
    if (bTaken && kGame.Play(iCard, iSecond, iWinner))
    {
        if (kGame.Rounds() != 1 || kGame.Hands().kUser.size() != kBefore.kUser.size() - 1 ||
            iSecond != kBefore.kSecond.front() || iWinner != CardWinner(iCard, iSecond) ||
            kGame.Won() + kGame.Lost() > 1)
            std::abort();
        return 0;
    }
    if (kGame.Rounds() != 0 || kGame.Hands().kUser != kBefore.kUser ||
        kGame.Hands().kSecond != kBefore.kSecond || iWinner != -1)
        std::abort();
    return 0;
}
