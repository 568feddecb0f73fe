// The player facade: the one interface through which features, panels and
// scripts read and change a player's data. It wraps one net entity (not
// owned) and forwards to its accessors, adding the timed effects, the icon
// rule and the game-status tests. Without an entity (the lobby player)
// every operation it does not keep itself answers 0, false or "" and
// changes nothing.
#pragma once

#include <string>

class TScElement;

namespace Nx
{
class NetEntity;

// Game status values (GameStatusType).
enum
{
    GAME_STATUS_FREE = 0,
    GAME_STATUS_LOOKON = 1,
    GAME_STATUS_WAITING = 2,
    GAME_STATUS_LEAVING_LOCK_SEAT = 3,
    GAME_STATUS_WAIT_JOIN = 4,
    GAME_STATUS_WAIT_START = 5,
    GAME_STATUS_READY = 6,
    GAME_STATUS_FIGHT = 7,
    GAME_STATUS_GAME_OVER = 8,
};

// The attributes the facade forwards as plain Set/Get pairs of an int.
#define NX_PLAYER_INT_ATTRIBUTES(X)                                                                          \
    X(State)                                                                                                 \
    X(Scene)                                                                                                 \
    X(ResourceID)                                                                                            \
    X(GameID)                                                                                                \
    X(GameTypeID)                                                                                            \
    X(GameType)                                                                                              \
    X(GameStatusType)                                                                                        \
    X(PlayerID)                                                                                              \
    X(AccountID)                                                                                             \
    X(BaseValue)                                                                                             \
    X(GMRight)                                                                                               \
    X(Charisma)                                                                                              \
    X(Exp)                                                                                                   \
    X(NextExp)                                                                                               \
    X(HP)                                                                                                    \
    X(BagSize)                                                                                               \
    X(Level)                                                                                                 \
    X(Gender)                                                                                                \
    X(Status)                                                                                                \
    X(Money)                                                                                                 \
    X(GameMoney)                                                                                             \
    X(BlackOptions)                                                                                          \
    X(ClubID)                                                                                                \
    X(ClubMemberClass)                                                                                       \
    X(PartyID)                                                                                               \
    X(PartyLight)                                                                                            \
    X(Mode)                                                                                                  \
    X(OnlineTime)                                                                                            \
    X(GameTime)                                                                                              \
    X(LastLogInTime)                                                                                         \
    X(LastLogOutTime)                                                                                        \
    X(Skin)                                                                                                  \
    X(Show)                                                                                                  \
    X(MatchID)                                                                                               \
    X(SeatID)                                                                                                \
    X(LoginStatus)                                                                                           \
    X(IP)                                                                                                    \
    X(ProxyID)

class Player
{
public:
    explicit Player(NetEntity* pEntity) : m_pEntity(pEntity) {}
    virtual ~Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    virtual int GetEntityID() const;
    virtual int GetUID() const;

    virtual void setJob(int iValue);
    virtual int getJob() const;
    virtual void EnableDebugMode(bool bOn);
    virtual bool IsOnDebugMode() const;
    virtual void SetPlayerName(const char* pcName);
    virtual void GetPlayerName(std::string& sName) const;
    virtual void SetPartyLeader(bool bOn);
    virtual bool IsPartyLeader() const;
    virtual void SetIcon(int iValue);
    // The pig-head effect's kind while it has one and no god bless of kind 1,
    // else the stored icon.
    virtual int GetIcon() const;
    virtual int GetStoredIcon() const;
    virtual int GetDeskID() const;
    virtual void SetDeskID(int iValue);
    virtual void SetOnline(bool bOn);
    virtual bool IsOnline() const;
#define NX_PLAYER_INT(Name)                                                                                  \
    virtual void Set##Name(int iValue);                                                                      \
    virtual int Get##Name() const;
    NX_PLAYER_INT_ATTRIBUTES(NX_PLAYER_INT)
#undef NX_PLAYER_INT
    virtual void SetBuff(int iSlot, int iValue);
    virtual int GetBuff(int iSlot) const;
    virtual void SetBuffFrame(int iSlot, int iValue);
    virtual int GetBuffFrame(int iSlot) const;

#define NX_PLAYER_EFFECT(Set, Add, Get, Is)                                                                  \
    virtual void Set(int iTimeLen, int iKind);                                                               \
    virtual void Add(int iTimeLen, int iKind);                                                               \
    virtual int Get(int iKind) const;                                                                        \
    virtual bool Is(int iKind) const;
    // Each effect: set stores the kind, then the length; get is the length
    // while the slot holds that kind; add starts from get, so another kind
    // starts from 0 and replaces the old one.
    NX_PLAYER_EFFECT(SetBufferGodblessTimeLen, AddBufferGodblessTimeLen, GetBufferGodblessTimeLen,
                     IsBufferGodbless)
    NX_PLAYER_EFFECT(SetBufferNoentryTimeLen, AddBufferNoentryTimeLen, GetBufferNoentryTimeLen,
                     IsBufferNoentry)
    NX_PLAYER_EFFECT(SetBufferShutupTimeLen, AddBufferShutupTimeLen, GetBufferShutupTimeLen, IsBufferShutup)
    NX_PLAYER_EFFECT(SetBufferPigTimeLen, AddBufferPigTimeLen, GetBufferPigTimeLen, IsBuffPig)
    // Slot 5 holds a multiplier: both the length and the multiplier add up.
    virtual void AddBufferExpTimeLen(int iTimeLen, int iTimes);
    virtual int GetBufferExpTimes() const;
    NX_PLAYER_EFFECT(SetVIPTimeLen, AddVIPTimeLen, GetVIPTimeLen, IsVIP)
#undef NX_PLAYER_EFFECT

    // Called by the entity for a received change (element-list index and
    // element), a changed element with an event code, and the object's
    // one-value notification.
    virtual void OnAttributeChanged(int iIndex, TScElement* pElement) = 0;
    virtual void OnAttributeEvent(int iEventCode) = 0;
    virtual void OnEntityNotify(int /*iValue*/) {}

    NetEntity* GetNetEntity() const
    {
        return m_pEntity;
    }
    // Called by an entity that goes while its player still lives (the
    // entity system clears its entities without telling the players): the
    // player then answers as one without an entity.
    void ForgetNetEntity()
    {
        m_pEntity = nullptr;
    }

    bool IsLookon() const
    {
        return GetGameStatusType() == GAME_STATUS_LOOKON;
    }
    bool InFree() const
    {
        return GetGameStatusType() == GAME_STATUS_FREE;
    }
    bool InWaiting() const
    {
        return GetGameStatusType() == GAME_STATUS_WAITING;
    }
    bool InWaitJoin() const
    {
        return GetGameStatusType() == GAME_STATUS_WAIT_JOIN;
    }
    bool InWaitStart() const
    {
        return GetGameStatusType() == GAME_STATUS_WAIT_START;
    }
    bool InReady() const
    {
        return GetGameStatusType() == GAME_STATUS_READY;
    }
    // Fighting and game over.
    bool InGame() const
    {
        return GetGameStatusType() > GAME_STATUS_READY;
    }
    bool InGameOver() const
    {
        return GetGameStatusType() == GAME_STATUS_GAME_OVER;
    }
    bool InFight() const
    {
        return GetGameStatusType() == GAME_STATUS_FIGHT;
    }

private:
    // The four operations of an effect with its buff slot.
    void SetEffect(int iSlot, int iTimeLen, int iKind);
    int GetEffect(int iSlot, int iKind) const;

    NetEntity* m_pEntity;
};
} // namespace Nx
