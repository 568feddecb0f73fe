// What the match system reaches of the room it runs in, beside what every
// feature system reaches through its FeatureHost: the room script's match
// hooks, the stage's entry answer and game message, the room's players, the
// user's items for the ticket check, and the region connection a match's
// score map follows. The region stage implements it; tests hand the system
// a double.
#pragma once

#include "Utility/TUtIntTypeIntID.h"

class TScSyncSystemIf;

namespace Nx
{
class CtPlayer;
struct AppScoreItem;

class MatchHost
{
public:
    virtual ~MatchHost() = default;

    // The room script's hooks (each only when the script defines it).
    virtual void CallOnMessage(const char* pcText, int iKind) = 0;
    virtual void CallOnMatchMessage(int iMatchID, int iDeskID, int iCode, const char* pcText, int iKind) = 0;
    virtual void CallOnPlayerScoreChanged(int iPlayerID, AppScoreItem* pItem) = 0;
    // The answer to the room's match entry request.
    virtual void ShowEnterResult(int iResult) = 0;
    // The room's game message (kind and text) to the region server.
    virtual void SendGameText(const char* pcText, int iKind) = 0;
    // A player present in the room, or null.
    virtual CtPlayer* FindRoomPlayer(int iPlayerID) = 0;
    // Whether the user holds iCount items of the type; false in bChecked
    // when the room has no item system (nothing is known then).
    virtual bool HoldsItems(int iType, int iCount, bool& bChecked) = 0;
    // The region connection's sync system and its stub's key; false while
    // the room has no region stub.
    virtual bool GetRegionSync(TScSyncSystemIf*& pSync, TUtIntTypeIntID& kStubKey) = 0;
};
} // namespace Nx
