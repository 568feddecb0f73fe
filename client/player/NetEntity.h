// The client's replica of one game object of the region server, in practice
// one player: a synchronised game object whose attributes are the elements of
// the player table (PlayerElements.h), in its order. The server owns the
// object and the client holds a proxy; everything else reads and writes a
// player's data through the player facade (Player.h) that fronts the entity.
#pragma once

#include "player/PlayerElements.h"

#include "Entities/VSvGameEntity.h"
#include "Sync/TScInteger.h"
#include "Sync/TScString.h"

#include <string>

namespace Nx
{
class Player;

class NetEntity : public VSvGameObjEntity
{
public:
    // Any type; the region stage makes every entity the server announces one.
    explicit NetEntity(int iEntityType, VSvEsEntitySystem* pListener = nullptr);
    // Clears the player link first; a player still linked forgets the entity.
    ~NetEntity() override;
    NetEntity(const NetEntity&) = delete;
    NetEntity& operator=(const NetEntity&) = delete;

    // A received value with an event code: the player's event hook, then the base.
    void OnSyncNotify(uint16_t uNotifyTag) override;
    // A received attribute changed: the player's change hook, nothing else.
    void OnSyncElementChanged(int iIndex, TScElement* pElement) override;
    void OnSyncActiveChanged(bool bActive) override;
    bool AcceptSyncLevels(TDsStub* pStub, int iSyncLevelDL, int iSyncLevelUL) override;

    // The player link (not owned); these hide the base's account accessors,
    // which SetAccountID and GetAccountID stand for here.
    void SetPlayer(Player* pPlayer) { m_pPlayer = pPlayer; }
    Player* GetPlayer() const { return m_pPlayer; }

#define NX_NET_ENTITY_INT(Name, Index)                                                                       \
    void Set##Name(int iValue)                                                                               \
    {                                                                                                        \
        SetValue(Index, iValue);                                                                             \
    }                                                                                                        \
    int Get##Name() const                                                                                    \
    {                                                                                                        \
        return GetValue(Index);                                                                              \
    }
    NX_NET_ENTITY_INT(State, PLAYER_INDEX_STATE)
    NX_NET_ENTITY_INT(Scene, PLAYER_INDEX_SCENE)
    NX_NET_ENTITY_INT(ResourceID, PLAYER_INDEX_RESOURCE_ID)
    NX_NET_ENTITY_INT(GameID, PLAYER_INDEX_GAME_ID)
    NX_NET_ENTITY_INT(GameTypeID, PLAYER_INDEX_GAME_TYPE_ID)
    NX_NET_ENTITY_INT(GameType, PLAYER_INDEX_GAME_TYPE)
    NX_NET_ENTITY_INT(GameStatusType, PLAYER_INDEX_GAME_STATUS_TYPE)
    NX_NET_ENTITY_INT(PlayerID, PLAYER_INDEX_PLAYER_ID)
    NX_NET_ENTITY_INT(GMRight, PLAYER_INDEX_GM_RIGHT)
    NX_NET_ENTITY_INT(Charisma, PLAYER_INDEX_CHARISMA)
    NX_NET_ENTITY_INT(Exp, PLAYER_INDEX_EXP)
    NX_NET_ENTITY_INT(NextExp, PLAYER_INDEX_NEXT_EXP)
    NX_NET_ENTITY_INT(HP, PLAYER_INDEX_HP)
    NX_NET_ENTITY_INT(BagSize, PLAYER_INDEX_BAG_SIZE)
    NX_NET_ENTITY_INT(Level, PLAYER_INDEX_LEVEL)
    NX_NET_ENTITY_INT(Gender, PLAYER_INDEX_GENDER)
    NX_NET_ENTITY_INT(Status, PLAYER_INDEX_STATUS)
    NX_NET_ENTITY_INT(Money, PLAYER_INDEX_MONEY)
    NX_NET_ENTITY_INT(GameMoney, PLAYER_INDEX_GAME_MONEY)
    NX_NET_ENTITY_INT(BlackOptions, PLAYER_INDEX_BLACK_OPTIONS)
    NX_NET_ENTITY_INT(ClubID, PLAYER_INDEX_CLUB_ID)
    NX_NET_ENTITY_INT(ClubMemberClass, PLAYER_INDEX_CLUB_MEMBER_CLASS)
    NX_NET_ENTITY_INT(PartyID, PLAYER_INDEX_PARTY_ID)
    NX_NET_ENTITY_INT(PartyLight, PLAYER_INDEX_PARTY_LIGHT)
    NX_NET_ENTITY_INT(Mode, PLAYER_INDEX_MODE)
    NX_NET_ENTITY_INT(OnlineTime, PLAYER_INDEX_ONLINE_TIME)
    NX_NET_ENTITY_INT(GameTime, PLAYER_INDEX_GAME_TIME)
    NX_NET_ENTITY_INT(LastLogInTime, PLAYER_INDEX_LAST_LOG_IN_TIME)
    NX_NET_ENTITY_INT(LastLogOutTime, PLAYER_INDEX_LAST_LOG_OUT_TIME)
    NX_NET_ENTITY_INT(Skin, PLAYER_INDEX_SKIN)
    NX_NET_ENTITY_INT(Icon, PLAYER_INDEX_ICON)
    NX_NET_ENTITY_INT(Show, PLAYER_INDEX_SHOW)
    NX_NET_ENTITY_INT(MatchID, PLAYER_INDEX_MATCH_ID)
    NX_NET_ENTITY_INT(DeskID, PLAYER_INDEX_DESK_ID)
    NX_NET_ENTITY_INT(SeatID, PLAYER_INDEX_SEAT_ID)
    NX_NET_ENTITY_INT(LoginStatus, PLAYER_INDEX_LOGIN_STATUS)
    NX_NET_ENTITY_INT(Online, PLAYER_INDEX_ONLINE)
    NX_NET_ENTITY_INT(IP, PLAYER_INDEX_IP)
    NX_NET_ENTITY_INT(ProxyID, PLAYER_INDEX_PROXY_ID)
#undef NX_NET_ENTITY_INT

    void SetAccountID(int iValue)
    {
        VSvGameObjEntity::SetPlayer(iValue);
    }
    int GetAccountID() const
    {
        return VSvGameObjEntity::GetPlayer();
    }
    void SetBaseValue(int iValue)
    {
        SetElement3(iValue);
    }
    int GetBaseValue() const
    {
        return GetElement3();
    }
    void setJob(int iValue)
    {
        SetValue(PLAYER_INDEX_JOB, iValue);
    }
    int getJob() const
    {
        return GetValue(PLAYER_INDEX_JOB);
    }
    void EnableDebugMode(bool bOn)
    {
        SetValue(PLAYER_INDEX_DEBUG_MODE, bOn ? 1 : 0);
    }
    bool IsOnDebugMode() const
    {
        return GetValue(PLAYER_INDEX_DEBUG_MODE) != 0;
    }
    void SetPartyLeader(bool bOn)
    {
        SetValue(PLAYER_INDEX_PARTY_LEADER, bOn ? 1 : 0);
    }
    bool IsPartyLeader() const
    {
        return GetValue(PLAYER_INDEX_PARTY_LEADER) != 0;
    }

    // Null sets the empty text; a longer text is cut to 1024 characters.
    void SetPlayerName(const char* pcName);
    void GetPlayerName(std::string& sName) const;

    // Slots 0..15; scripts can name any slot, so another one is ignored with
    // a warning (set) or answers 0 (get).
    void SetBuff(int iSlot, int iValue);
    int GetBuff(int iSlot) const;
    void SetBuffFrame(int iSlot, int iValue);
    int GetBuffFrame(int iSlot) const;

    // The timed effects: the slot's time length when its kind equals iKind,
    // else 0; the tests answer whether that length is above 0.
    bool IsBufferGodbless(int iKind) const
    {
        return GetBufferGodblessTimeLen(iKind) > 0;
    }
    int GetBufferGodblessTimeLen(int iKind) const
    {
        return EffectTimeLen(BUFF_SLOT_GODBLESS, iKind);
    }
    bool IsBufferNoentry(int iKind) const
    {
        return GetBufferNoentryTimeLen(iKind) > 0;
    }
    int GetBufferNoentryTimeLen(int iKind) const
    {
        return EffectTimeLen(BUFF_SLOT_NOENTRY, iKind);
    }
    bool IsBufferShutup(int iKind) const
    {
        return GetBufferShutupTimeLen(iKind) > 0;
    }
    int GetBufferShutupTimeLen(int iKind) const
    {
        return EffectTimeLen(BUFF_SLOT_SHUTUP, iKind);
    }
    bool IsBuffPig(int iKind) const
    {
        return GetBufferPigTimeLen(iKind) > 0;
    }
    int GetBufferPigTimeLen(int iKind) const
    {
        return EffectTimeLen(BUFF_SLOT_PIG, iKind);
    }
    bool IsVIP(int iKind) const
    {
        return GetVIPTimeLen(iKind) > 0;
    }
    int GetVIPTimeLen(int iKind) const
    {
        return EffectTimeLen(BUFF_SLOT_VIP, iKind);
    }

    // Gives the ranged attributes their ranges (clamping from then on),
    // lifts a level below 1 and resets the status, black options, club,
    // party and mode attributes to 0.
    virtual void SetAttributeRanges();

    // The element at an element-list index (0..77), or null.
    TScElement* GetElementAt(int iIndex)
    {
        return GetSyncElement(iIndex);
    }

    enum
    {
        BUFF_SLOT_VIP = 0,
        BUFF_SLOT_PIG = 1,
        BUFF_SLOT_NOENTRY = 2,
        BUFF_SLOT_SHUTUP = 3,
        BUFF_SLOT_GODBLESS = 4,
        BUFF_SLOT_EXP = 5,
    };

private:
    void SetValue(int iIndex, int iValue)
    {
        m_kValues[iIndex] = iValue;
    }
    int GetValue(int iIndex) const
    {
        return m_kValues[iIndex].GetValue();
    }
    int EffectTimeLen(int iSlot, int iKind) const
    {
        return GetBuff(iSlot) == iKind ? GetBuffFrame(iSlot) : 0;
    }
    void ApplyRanges();

    Player* m_pPlayer = nullptr;
    TScString m_kName{"", PLAYER_NAME_MAX_LENGTH};
    // By element-list index; the base's three and the name's slot stay unused.
    TScInteger m_kValues[PLAYER_ELEMENT_COUNT];
};

// The client's entity factory: a new entity of a type in
// ENTITY_TYPE_BEGINE..ENTITY_TYPE_END, without listener; another type makes
// nothing and is logged.
NetEntity* CreateNetEntity(int iEntityType);
} // namespace Nx
