// The region's player objects: owners of the client's player entity,
// element for element, built from the client's table of player elements
// (the entity type, base value and account first, then the 75 of the table).
#pragma once

#include "Entities/VSvGameEntity.h"
#include "Scenario.h"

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

class ServerPlayerObject : public VSvGameObjEntity
{
public:
    // Registered under type 1 and the player id; the scenario's values set.
    ServerPlayerObject(const ScenarioPlayer& kPlayer, const Directory& kDirectory);
    ~ServerPlayerObject() override;

    // Upload levels that reach the elements a proxy may change are taken
    // only from the client that plays this player; lower ones from anyone.
    bool AcceptSyncLevels(TDsStub* pStub, int iSyncLevelDL, int iSyncLevelUL) override;
    bool AcceptSwitchSyncRole(TDsStub* pStub) override { return false; }

    // Integer elements by element-list index (3..77); the name by its own.
    void SetInt(int iIndex, int iValue);
    int GetInt(int iIndex) const;
    void SetName(const std::string& sName);
    std::string GetName() const;
    int GetAccountID() const { return GetPlayer(); }
    // The VIP effect's time left when it is of that kind (the VIP level),
    // else 0: what the client's player reads from the same two elements.
    int VipTimeLen(int iKind) const;

private:
    const Directory& m_kDirectory;
    // By element-list index; the base holds the first three.
    std::vector<std::unique_ptr<TScElement>> m_kElements;
};

// The player data the gamebase sends for the scenario's player.
Nx::PlayerData MakePlayerData(const ScenarioPlayer& kPlayer);
} // namespace platformserver
