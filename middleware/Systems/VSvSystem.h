// The middleware's base of systems, the shells that fix the name and id of the
// friend, chat and game-master features, and the process-wide hook through
// which the entity system obtains game entities from the program.
#pragma once

#include "Distributed/TDsSystem.h"

class VSvGameObjEntity;

// Adds nothing to the core's system; the middleware's systems derive from it.
class VSvSystem : public TDsSystem
{
public:
    VSvSystem() = default;
    ~VSvSystem() override = default;
};

// "FriendSystem", 106; registers no message classes of its own.
class VSvFrFriendSystem : public VSvSystem
{
public:
    enum
    {
        SYSTEM_ID = 106,
    };
    TUtString GetName() const override { return "FriendSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
    bool RegisterFactoryEntries() override { return true; }
};

// "ChatSystem", 105.
class VSvChChatSystem : public VSvSystem
{
public:
    enum
    {
        SYSTEM_ID = 105,
    };
    TUtString GetName() const override { return "ChatSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
    bool RegisterFactoryEntries() override { return true; }
};

// "GMSystem", 112.
class VSvGMSystem : public VSvSystem
{
public:
    enum
    {
        SYSTEM_ID = 112,
    };
    TUtString GetName() const override { return "GMSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
    bool RegisterFactoryEntries() override { return true; }
};

// A new game entity of the entity type, or null.
typedef VSvGameObjEntity* (*VSvGameEntityCreator)(int iEntityType);

// Stores the creator (null: none) and returns the one it replaces.
VSvGameEntityCreator SetGameEntityFactory(VSvGameEntityCreator pfnCreator);
// Null while no creator is set, else the creator's result.
VSvGameObjEntity* NewGameEntity(int iEntityType);
