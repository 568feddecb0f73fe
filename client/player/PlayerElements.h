// The synchronised attributes of a player entity, one row per element in
// element-list order: the row's index is the element's position on the wire.
// The client's net entity and the local platform server's player objects are
// both built from this one table, so the two ends cannot drift apart.
#pragma once

#include <array>
#include <climits>
#include <cstddef>

namespace Nx
{
enum
{
    PLAYER_ELEMENT_COUNT = 78,
    PLAYER_BUFF_SLOTS = 16,
    PLAYER_NAME_MAX_LENGTH = 1024,
    // Entities of this type are players; only they get a player object.
    PLAYER_ENTITY_TYPE = 1,
    ENTITY_TYPE_BEGINE = 1,
    ENTITY_TYPE_END = 6,
};

// Element-list indices of the attributes.
enum PlayerElementIndex
{
    PLAYER_INDEX_ENTITY_TYPE = 0,
    PLAYER_INDEX_BASE_VALUE,
    PLAYER_INDEX_ACCOUNT_ID,
    PLAYER_INDEX_PLAYER_ID,
    PLAYER_INDEX_GM_RIGHT,
    PLAYER_INDEX_DEBUG_MODE,
    PLAYER_INDEX_GAME_ID,
    PLAYER_INDEX_GAME_TYPE_ID,
    PLAYER_INDEX_GAME_TYPE,
    PLAYER_INDEX_GAME_STATUS_TYPE,
    PLAYER_INDEX_SCENE,
    PLAYER_INDEX_STATE,
    PLAYER_INDEX_RESOURCE_ID,
    PLAYER_INDEX_PLAYER_NAME,
    PLAYER_INDEX_LEVEL,
    PLAYER_INDEX_GENDER,
    PLAYER_INDEX_CHARISMA,
    PLAYER_INDEX_STATUS,
    PLAYER_INDEX_MONEY,
    PLAYER_INDEX_BLACK_OPTIONS,
    PLAYER_INDEX_CLUB_ID,
    PLAYER_INDEX_CLUB_MEMBER_CLASS,
    PLAYER_INDEX_PARTY_ID,
    PLAYER_INDEX_PARTY_LEADER,
    PLAYER_INDEX_PARTY_LIGHT,
    PLAYER_INDEX_MODE,
    PLAYER_INDEX_ICON,
    PLAYER_INDEX_SHOW,
    PLAYER_INDEX_SKIN,
    PLAYER_INDEX_MATCH_ID,
    PLAYER_INDEX_DESK_ID,
    PLAYER_INDEX_SEAT_ID,
    PLAYER_INDEX_JOB,
    PLAYER_INDEX_EXP,
    PLAYER_INDEX_NEXT_EXP,
    PLAYER_INDEX_HP,
    PLAYER_INDEX_BAG_SIZE,
    PLAYER_INDEX_GAME_MONEY,
    PLAYER_INDEX_ONLINE_TIME,
    PLAYER_INDEX_GAME_TIME,
    PLAYER_INDEX_LAST_LOG_IN_TIME,
    PLAYER_INDEX_LAST_LOG_OUT_TIME,
    PLAYER_INDEX_ONLINE,
    PLAYER_INDEX_LOGIN_STATUS,
    PLAYER_INDEX_IP,
    PLAYER_INDEX_PROXY_ID,
    // Buff[i] at 46 + 2i, BuffFrame[i] at 47 + 2i.
    PLAYER_INDEX_BUFF_0,
    PLAYER_INDEX_BUFF_FRAME_0,
};

// Element ids the player kinds look for in change notifications.
enum
{
    PLAYER_ELEMENT_ID_GAME_MONEY = 25,
    PLAYER_ELEMENT_ID_MONEY = 44,
    PLAYER_ELEMENT_ID_MODE = 31,
};

struct PlayerElement
{
    int iIndex;
    const char* pcName;
    int iElementID;
    int iSyncLevel;
    // Entity type: the type the entity is built with.
    int iInitial;
    // A ranged attribute clamps every assignment into [iMin, iMax].
    bool bRanged;
    int iMin;
    int iMax;
    bool bText;
    // The slot of a Buff or BuffFrame row, -1 elsewhere.
    int iSlot;
};

namespace player_elements_detail
{
constexpr PlayerElement Plain(int iIndex, const char* pcName, int iID, int iLevel, int iInitial = 0)
{
    return {iIndex, pcName, iID, iLevel, iInitial, false, INT_MIN, INT_MAX, false, -1};
}
constexpr PlayerElement Ranged(int iIndex, const char* pcName, int iID, int iLevel, int iMin, int iMax,
                               int iInitial = 0)
{
    return {iIndex, pcName, iID, iLevel, iInitial, true, iMin, iMax, false, -1};
}

constexpr PlayerElement kNamed[] = {
    Plain(0, "EntityType", 1, 10, PLAYER_ENTITY_TYPE),
    Plain(1, "BaseValue", 3, 10, 1),
    Plain(2, "AccountID", 2, 10),
    Plain(3, "PlayerID", 4, 35),
    Plain(4, "GMRight", 6, 35),
    Plain(5, "DebugMode", 7, 35),
    Ranged(6, "GameID", 9, 35, 0, 1000000),
    Ranged(7, "GameTypeID", 10, 35, 0, 1000000),
    Ranged(8, "GameType", 11, 35, 0, 1000),
    Ranged(9, "GameStatusType", 12, 35, 0, 100),
    Ranged(10, "Scene", 14, 35, 0, 10000),
    Ranged(11, "State", 13, -35, 0, 15),
    Ranged(12, "ResourceID", 16, 35, 0, 9999999),
    {13, "PlayerName", 5, 35, 0, false, 0, PLAYER_NAME_MAX_LENGTH, true, -1},
    Ranged(14, "Level", 8, 35, 1, 99, 1),
    Ranged(15, "Gender", 21, 35, 0, 2),
    Ranged(16, "Charisma", 43, 35, 0, 9999),
    Ranged(17, "Status", 24, 35, 0, 15),
    Plain(18, "Money", 44, 75),
    Plain(19, "BlackOptions", 26, 75),
    Plain(20, "ClubID", 27, 35),
    Ranged(21, "ClubMemberClass", 28, 75, 0, 7),
    Plain(22, "PartyID", 29, -35),
    Ranged(23, "PartyLeader", 30, -35, 0, 1),
    Ranged(24, "PartyLight", 15, 35, 0, 7),
    Ranged(25, "Mode", PLAYER_ELEMENT_ID_MODE, 35, 0, 15),
    Plain(26, "Icon", 36, 35),
    Plain(27, "Show", 37, 35),
    Plain(28, "Skin", 38, 35),
    Plain(29, "MatchID", 39, 35),
    Plain(30, "DeskID", 40, 35),
    Plain(31, "SeatID", 41, 35),
    Plain(32, "Job", 20, 35),
    Plain(33, "Exp", 22, 35),
    Plain(34, "NextExp", 23, 35),
    Plain(35, "HP", 18, 35),
    Ranged(36, "BagSize", 19, 35, 0, 255),
    Plain(37, "GameMoney", 25, 35),
    Plain(38, "OnlineTime", 32, 35),
    Plain(39, "GameTime", 33, 35),
    Plain(40, "LastLogInTime", 34, 35),
    Plain(41, "LastLogOutTime", 35, 35),
    Ranged(42, "Online", 42, 35, 0, 1, 1),
    Ranged(43, "LoginStatus", 17, 35, 0, 15),
    Plain(44, "IP", 77, 35),
    Plain(45, "ProxyID", 78, 35),
};

constexpr std::array<PlayerElement, PLAYER_ELEMENT_COUNT> Build()
{
    std::array<PlayerElement, PLAYER_ELEMENT_COUNT> kRows{};
    int i = 0;
    for (const PlayerElement& kRow : kNamed)
        kRows[std::size_t(i++)] = kRow;
    for (int iSlot = 0; iSlot < PLAYER_BUFF_SLOTS; ++iSlot)
    {
        kRows[std::size_t(i)] = {i, "Buff", 45 + iSlot, 35, 0, true, 0, 1000000, false, iSlot};
        ++i;
        kRows[std::size_t(i)] = {i, "BuffFrame", 61 + iSlot, 35, 0, false, INT_MIN, INT_MAX, false, iSlot};
        ++i;
    }
    return kRows;
}
} // namespace player_elements_detail

inline constexpr std::array<PlayerElement, PLAYER_ELEMENT_COUNT> kPlayerElements =
    player_elements_detail::Build();

static_assert(sizeof(player_elements_detail::kNamed) / sizeof(PlayerElement) == PLAYER_INDEX_BUFF_0,
              "the named attributes end where the buff slots begin");
static_assert(kPlayerElements[PLAYER_ELEMENT_COUNT - 1].iElementID == 76, "last BuffFrame");

constexpr int PlayerBuffIndex(int iSlot)
{
    return PLAYER_INDEX_BUFF_0 + 2 * iSlot;
}
constexpr int PlayerBuffFrameIndex(int iSlot)
{
    return PLAYER_INDEX_BUFF_FRAME_0 + 2 * iSlot;
}
} // namespace Nx
