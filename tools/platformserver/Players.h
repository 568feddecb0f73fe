// The region's player objects: owners of the client's player entity,
// element for element, built from the client's table of player elements
// (the entity type, base value and account first, then the 75 of the table);
// and the accounts' purses, which every region's player objects share.
#pragma once

#include "Entities/VSvGameEntity.h"
#include "Items.h"
#include "Scenario.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TScElement;

namespace Nx
{
struct PlayerData;
}

namespace platformserver
{
class Directory;
class ServerPlayerObject;

struct BankRecord
{
    int iMoney = 0;
    int iGameMoney = 0;
    std::string sDigest;
};

// One account's holdings, kept once for the whole server: every region has
// a player object of its own, and all of them read and write this, so that
// moving between regions changes nothing the player owns.
class Purse
{
public:
    // Money or game money (by player element index); 0 for any other index.
    int Get(int iIndex) const;
    // Stores the value and shows it in every player object of the account.
    void Set(int iIndex, int iValue);
    // Null without a bank account or without bags.
    BankRecord* GetBank() { return m_bBank ? &m_kBank : nullptr; }
    ServerPackage* GetPackage() { return m_bPackage ? &m_kPackage : nullptr; }
    const ServerPackage* GetPackage() const { return m_bPackage ? &m_kPackage : nullptr; }
    // The account's score records (as the region's score map holds them), by app id.
    std::map<int, ScenarioScore>& Scores() { return m_kScores; }
    const std::map<int, ScenarioScore>& Scores() const { return m_kScores; }
    // The scenario's rewards not yet granted.
    std::vector<ScenarioReward>& PendingRewards() { return m_kPendingRewards; }

private:
    friend class Purses;
    friend class ServerPlayerObject;

    int m_iMoney = 0;
    int m_iGameMoney = 0;
    bool m_bBank = false;
    BankRecord m_kBank;
    bool m_bPackage = false;
    ServerPackage m_kPackage;
    std::map<int, ScenarioScore> m_kScores;
    std::vector<ScenarioReward> m_kPendingRewards;
    std::vector<ServerPlayerObject*> m_kHolders;
};

// The purses of every account the scenario names, from its values.
class Purses
{
public:
    explicit Purses(const Scenario& kScenario);
    // Null for an account the scenario does not name (or 0).
    Purse* Find(int iAccountID);
    const Purse* Find(int iAccountID) const;
    const std::map<int, Purse>& All() const { return m_kPurses; }

    // A score record changed (or went): every view hears of it. The id
    // removes the view again.
    typedef std::function<void(int iAccountID, int iAppID)> ScoreView;
    int AddScoreView(ScoreView fnView);
    void RemoveScoreView(int iID);
    void ScoreChanged(int iAccountID, int iAppID);

private:
    std::map<int, Purse> m_kPurses;
    std::map<int, ScoreView> m_kScoreViews;
    int m_iNextView = 1;
};

class ServerPlayerObject : public VSvGameObjEntity
{
public:
    // Registered under type 1 and the player id; the scenario's values set,
    // the money and game money the purse's (null for nobody's player).
    ServerPlayerObject(const ScenarioPlayer& kPlayer, const Directory& kDirectory, Purse* pPurse);
    ~ServerPlayerObject() override;

    // Upload levels that reach the elements a proxy may change are taken
    // only from the client that plays this player; lower ones from anyone.
    bool AcceptSyncLevels(TDsStub* pStub, int iSyncLevelDL, int iSyncLevelUL) override;
    bool AcceptSwitchSyncRole(TDsStub* pStub) override { return false; }

    // Integer elements by element-list index (3..77); the name by its own.
    // Money and game money go to the account's purse.
    void SetInt(int iIndex, int iValue);
    int GetInt(int iIndex) const;
    void SetName(const std::string& sName);
    std::string GetName() const;
    int GetAccountID() const { return GetPlayer(); }
    // The VIP effect's time left when it is of that kind (the VIP level),
    // else 0: what the client's player reads from the same two elements.
    int VipTimeLen(int iKind) const;

private:
    friend class Purse;
    // The element alone; what it holds after its range applied.
    int SetElement(int iIndex, int iValue);

    const Directory& m_kDirectory;
    Purse* m_pPurse;
    // By element-list index; the base holds the first three.
    std::vector<std::unique_ptr<TScElement>> m_kElements;
};

// The player data the gamebase sends for the scenario's player, with the
// purse's money when it has one.
Nx::PlayerData MakePlayerData(const ScenarioPlayer& kPlayer, const Purse* pPurse);
} // namespace platformserver
