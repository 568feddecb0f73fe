// A player's score in one match of an app, as the match feature hands it to
// the player and the lobby's entry check reads it. A player keeps one per app.
#pragma once

#include <cstdint>

namespace Nx
{
enum
{
    APPUSERSTATUS_DEFAULT = 0,
    APPUSERSTATUS_REGISTER = 1,
    APPUSERSTATUS_WAITING = 2,
    APPUSERSTATUS_RUNNING = 3,
    APPUSERSTATUS_COMPLETED = 4,
    APPUSERSTATUS_OUT = 5,
};

struct AppScoreItem
{
    AppScoreItem() = default;
    // A copy follows the assignment's rule: a new item keeps its own out flag
    // and best score (both 0).
    AppScoreItem(const AppScoreItem& other) { *this = other; }
    // Copies key, ids, the further word, score, money, the five round and
    // time counters, status and tax; never the out flag or the best score.
    AppScoreItem& operator=(const AppScoreItem& other)
    {
        iKey = other.iKey;
        iPlayerID = other.iPlayerID;
        iAppID = other.iAppID;
        iReserved = other.iReserved;
        iScore = other.iScore;
        iAppMoney = other.iAppMoney;
        iWinRound = other.iWinRound;
        iLoseRound = other.iLoseRound;
        iPeaceRound = other.iPeaceRound;
        iOnLineTimeLen = other.iOnLineTimeLen;
        iPlayTimeLen = other.iPlayTimeLen;
        cUserAppStatus = other.cUserAppStatus;
        iTax = other.iTax;
        return *this;
    }

    int32_t iKey = -1; // -1 while new
    int32_t iPlayerID = 0;
    int32_t iAppID = 0;
    int32_t iReserved = 0; // carried, never set or read by the client
    int32_t iScore = 0;
    int32_t iAppMoney = 0;
    int32_t iWinRound = 0;
    int32_t iLoseRound = 0;
    int32_t iPeaceRound = 0;
    int32_t iOnLineTimeLen = 0;
    int32_t iPlayTimeLen = 0;
    int8_t cUserAppStatus = APPUSERSTATUS_DEFAULT;
    int32_t iTax = 0;
    uint8_t cOut = 0;
    int32_t iBestScore = 0;
};
} // namespace Nx
