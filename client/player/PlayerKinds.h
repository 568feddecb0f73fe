// The concrete players: CtPlayer, every player of a region (it reports its
// changes to the region stage and keeps one score record per app);
// CtMainPlayer, the own player there (its money changes also refresh the room
// panels); CtLobbyPlayer, the own player in the lobby, which has no entity
// and keeps what the lobby shows in plain members.
#pragma once

#include "player/AppScoreItem.h"
#include "player/Player.h"

#include "Utility/TUtContainer.h"

#include <string>

namespace Nx
{
class CtPlayerSystem;

class CtPlayer : public Player
{
public:
    // Links the entity (when there is one) back to this player.
    CtPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity);
    // Clears the entity's link, so that no notification reaches a deleted player.
    ~CtPlayer() override;

    // In the region stage: the stage's player-attribute handler; elsewhere nothing.
    void OnAttributeChanged(int iIndex, TScElement* pElement) override;
    void OnAttributeEvent(int /*iEventCode*/) override {}

    bool LoadModel() { return true; }
    CtPlayerSystem* GetOwner() const { return m_pOwner; }

    // The record of the app, or null.
    AppScoreItem* GetAppScoreItem(int iAppID) const { return m_kScores.Find(iAppID); }
    // A copy of the record under its app id; a record held for that app takes its values.
    void SetAppScoreItem(const AppScoreItem& kItem);
    int GetAppScoreItemCount() const { return m_kScores.Count(); }

private:
    mutable TUtSafePtrMap<int, AppScoreItem> m_kScores{true};
    CtPlayerSystem* m_pOwner;
};

class CtMainPlayer : public CtPlayer
{
public:
    CtMainPlayer(CtPlayerSystem* pOwner, NetEntity* pEntity);
    ~CtMainPlayer() override;

    // A money change refreshes the room panels' money (item bag, market and
    // bank) once, whatever the stage; then what CtPlayer does.
    void OnAttributeChanged(int iIndex, TScElement* pElement) override;
};

class CtLobbyPlayer : public CtMainPlayer
{
public:
    CtLobbyPlayer() : CtMainPlayer(nullptr, nullptr) {}

    // Stored as given: no range, no clamping.
#define NX_LOBBY_INT(Name, Member)                                                                           \
    void Set##Name(int iValue) override                                                                      \
    {                                                                                                        \
        Member = iValue;                                                                                     \
    }                                                                                                        \
    int Get##Name() const override                                                                           \
    {                                                                                                        \
        return Member;                                                                                       \
    }
    NX_LOBBY_INT(PlayerID, m_iPlayerID)
    NX_LOBBY_INT(Level, m_iLevel)
    NX_LOBBY_INT(Gender, m_iGender)
    NX_LOBBY_INT(ResourceID, m_iResourceID)
    NX_LOBBY_INT(Icon, m_iIcon)
    NX_LOBBY_INT(Show, m_iShow)
    NX_LOBBY_INT(Mode, m_iMode)
    NX_LOBBY_INT(Skin, m_iSkin)
    NX_LOBBY_INT(Money, m_iMoney)
    NX_LOBBY_INT(GameMoney, m_iGameMoney)
    NX_LOBBY_INT(Exp, m_iExp)
#undef NX_LOBBY_INT
    void SetPlayerName(const char* pcName) override
    {
        m_sName = pcName != nullptr ? pcName : "";
    }
    void GetPlayerName(std::string& sName) const override
    {
        sName = m_sName;
    }

private:
    int m_iPlayerID = 0;
    std::string m_sName;
    int m_iLevel = 0;
    int m_iGender = 0;
    int m_iResourceID = 0;
    int m_iIcon = 0;
    int m_iShow = 0;
    int m_iMode = 0;
    int m_iSkin = 0;
    int m_iMoney = 0;
    int m_iGameMoney = 0;
    int m_iExp = 0;
};

// The program's one lobby player: made by the player centre's first
// initialisation, kept until the program ends.
extern CtLobbyPlayer* gLobbyMainPlayer;
} // namespace Nx
