/*
 * Implements the player facade over its NetEntity: most accessors forward to m_pEntity when there
 * is one, and otherwise do nothing or answer 0, false or an empty name. Timed effects live in the
 * entity's buff slots: the buff holds the effect's kind and the buff frame holds its remaining
 * length. The effect macros build set, add, get and test methods for each slot on top of SetEffect
 * and GetEffect. The experience slot differs: its buff counts times and its frame holds a length,
 * and both are added to.
 */
#include "player/Player.h"

#include "player/NetEntity.h"

#include <climits>

namespace Nx
{
namespace
{
// Scripts add any lengths: a sum past the int range stops at its bound.
int AddLengths(int iA, int iB)
{
    // The sum in long long cannot overflow, so it can then be clamped: INT_MAX plus 1 gives
    // INT_MAX rather than wrapping to INT_MIN.
    const long long llSum = (long long)iA + iB;
    return llSum > INT_MAX ? INT_MAX : llSum < INT_MIN ? INT_MIN : int(llSum);
}
} // namespace

int Player::GetEntityID() const
{
    return m_pEntity ? m_pEntity->GetEntityID() : 0;
}

int Player::GetUID() const
{
    return m_pEntity ? m_pEntity->SyncTypeID() : 0;
}

#define NX_PLAYER_INT(Name)                                                                                  \
    void Player::Set##Name(int iValue)                                                                       \
    {                                                                                                        \
        if (m_pEntity)                                                                                       \
            m_pEntity->Set##Name(iValue);                                                                    \
    }                                                                                                        \
    int Player::Get##Name() const                                                                            \
    {                                                                                                        \
        return m_pEntity ? m_pEntity->Get##Name() : 0;                                                       \
    }
// Defines a set and get pair that checks for the entity, for each attribute
// NX_PLAYER_INT_ATTRIBUTES applies the macro to, plus DeskID.
NX_PLAYER_INT_ATTRIBUTES(NX_PLAYER_INT)
NX_PLAYER_INT(DeskID)
#undef NX_PLAYER_INT

void Player::setJob(int iValue)
{
    if (m_pEntity)
        m_pEntity->setJob(iValue);
}

int Player::getJob() const
{
    return m_pEntity ? m_pEntity->getJob() : 0;
}

void Player::EnableDebugMode(bool bOn)
{
    if (m_pEntity)
        m_pEntity->EnableDebugMode(bOn);
}

bool Player::IsOnDebugMode() const
{
    return m_pEntity && m_pEntity->IsOnDebugMode();
}

void Player::SetPlayerName(const char* pcName)
{
    if (m_pEntity)
        m_pEntity->SetPlayerName(pcName);
}

void Player::GetPlayerName(std::string& sName) const
{
    if (m_pEntity)
        m_pEntity->GetPlayerName(sName);
    else
        sName.clear();
}

void Player::SetPartyLeader(bool bOn)
{
    if (m_pEntity)
        m_pEntity->SetPartyLeader(bOn);
}

bool Player::IsPartyLeader() const
{
    return m_pEntity && m_pEntity->IsPartyLeader();
}

void Player::SetIcon(int iValue)
{
    if (m_pEntity)
        m_pEntity->SetIcon(iValue);
}

int Player::GetIcon() const
{
    // A pig buff kind above 0 replaces the shown icon unless a godbless effect of kind 1 has time
    // left; pig buff 7 with no godbless time shows icon 7, while godbless kind 1 with length 30
    // shows the stored icon.
    const int iPig = GetBuff(NetEntity::BUFF_SLOT_PIG);
    if (!IsBufferGodbless(1) && iPig > 0)
        return iPig;
    return GetStoredIcon();
}

int Player::GetStoredIcon() const
{
    // The icon as stored on the entity, without the pig buff.
    return m_pEntity ? m_pEntity->GetIcon() : 0;
}

void Player::SetOnline(bool bOn)
{
    // Stored as 1 or 0; IsOnline counts any nonzero value as online.
    if (m_pEntity)
        m_pEntity->SetOnline(bOn ? 1 : 0);
}

bool Player::IsOnline() const
{
    return m_pEntity && m_pEntity->GetOnline() != 0;
}

void Player::SetBuff(int iSlot, int iValue)
{
    if (m_pEntity)
        m_pEntity->SetBuff(iSlot, iValue);
}

int Player::GetBuff(int iSlot) const
{
    return m_pEntity ? m_pEntity->GetBuff(iSlot) : 0;
}

void Player::SetBuffFrame(int iSlot, int iValue)
{
    if (m_pEntity)
        m_pEntity->SetBuffFrame(iSlot, iValue);
}

int Player::GetBuffFrame(int iSlot) const
{
    return m_pEntity ? m_pEntity->GetBuffFrame(iSlot) : 0;
}

void Player::SetEffect(int iSlot, int iTimeLen, int iKind)
{
    // The kind goes first although it is the second argument.
    SetBuff(iSlot, iKind);
    SetBuffFrame(iSlot, iTimeLen);
}

int Player::GetEffect(int iSlot, int iKind) const
{
    // An effect of another kind reads as length 0, so asking with the wrong kind looks like no
    // effect.
    return GetBuff(iSlot) == iKind ? GetBuffFrame(iSlot) : 0;
}

// Set stores the kind, then the length; add starts from get; the test is the entity's.
#define NX_PLAYER_EFFECT(Set, Add, Get, Is, Slot)                                                            \
    void Player::Set(int iTimeLen, int iKind)                                                                \
    {                                                                                                        \
        SetEffect(NetEntity::Slot, iTimeLen, iKind);                                                         \
    }                                                                                                        \
    void Player::Add(int iTimeLen, int iKind)                                                                \
    {                                                                                                        \
        Set(AddLengths(Get(iKind), iTimeLen), iKind);                                                        \
    }                                                                                                        \
    int Player::Get(int iKind) const                                                                         \
    {                                                                                                        \
        return GetEffect(NetEntity::Slot, iKind);                                                            \
    }                                                                                                        \
    bool Player::Is(int iKind) const                                                                         \
    {                                                                                                        \
        return m_pEntity && m_pEntity->Is(iKind);                                                            \
    }
// Add reads the current length of the same kind, so adding to a slot that holds another kind
// starts from 0 and replaces that kind: a slot with kind 2 and length 50, after AddVIPTimeLen(10,
// 1), holds kind 1 and length 10.
NX_PLAYER_EFFECT(SetBufferGodblessTimeLen, AddBufferGodblessTimeLen, GetBufferGodblessTimeLen,
                 IsBufferGodbless, BUFF_SLOT_GODBLESS)
NX_PLAYER_EFFECT(SetBufferNoentryTimeLen, AddBufferNoentryTimeLen, GetBufferNoentryTimeLen, IsBufferNoentry,
                 BUFF_SLOT_NOENTRY)
NX_PLAYER_EFFECT(SetBufferShutupTimeLen, AddBufferShutupTimeLen, GetBufferShutupTimeLen, IsBufferShutup,
                 BUFF_SLOT_SHUTUP)
NX_PLAYER_EFFECT(SetBufferPigTimeLen, AddBufferPigTimeLen, GetBufferPigTimeLen, IsBuffPig, BUFF_SLOT_PIG)
NX_PLAYER_EFFECT(SetVIPTimeLen, AddVIPTimeLen, GetVIPTimeLen, IsVIP, BUFF_SLOT_VIP)
#undef NX_PLAYER_EFFECT

void Player::AddBufferExpTimeLen(int iTimeLen, int iTimes)
{
    // Unlike the other slots, the exp buff is a count that is added to, not a kind that must
    // match: frame 100 and times 2, after AddBufferExpTimeLen(50, 1), become frame 150 and times
    // 3.
    SetBuffFrame(NetEntity::BUFF_SLOT_EXP, AddLengths(GetBuffFrame(NetEntity::BUFF_SLOT_EXP), iTimeLen));
    SetBuff(NetEntity::BUFF_SLOT_EXP, AddLengths(GetBuff(NetEntity::BUFF_SLOT_EXP), iTimes));
}

int Player::GetBufferExpTimes() const
{
    // Times count only while the frame length is above 0, so an expired exp slot reads 0 times
    // whatever its buff holds.
    return GetBuffFrame(NetEntity::BUFF_SLOT_EXP) > 0 ? GetBuff(NetEntity::BUFF_SLOT_EXP) : 0;
}
} // namespace Nx
