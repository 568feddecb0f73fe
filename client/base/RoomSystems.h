// The room's feature systems (matches, market, rewards, game-master
// petitions, mail, chat) as the region stage and the client hold them:
// through what they call of them (a system's name and id, the main match,
// the petition update, the mail drop and unread-count request, the private
// chat's opening, a chat line's commands), so that a test hands the stage
// recording systems in their place.
#pragma once

#include "base/FeatureHost.h"
#include "base/SubSystem.h"

#include "Systems/VSvSystem.h"

#include <string>

namespace Nx
{
class Player;
class RegionEntry;

// The main match of a room, as the region stage drives it.
class MainMatch
{
public:
    virtual ~MainMatch() = default;
    // Its scene becomes the room's.
    virtual void EnterScene() = 0;
    // The user's own player joins it; false refuses the player.
    virtual bool TakePlayer(Player* pPlayer) = 0;
    // Its state is asked for again.
    virtual void Refresh() = 0;
};

class MatchSystem : public SubSystem
{
public:
    enum
    {
        SYSTEM_ID = 5,
    };
    TUtString GetName() const override { return "MatchSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }

    // Builds the room's matches from the match rows of the region (its world
    // row, null when the world table lacks it) and names the main match;
    // null when there is none.
    virtual MainMatch* BuildMainMatch(int iRegionID, const RegionEntry* pEntry) = 0;
    virtual MainMatch* GetMainMatch() const = 0;
    // The main match as scripts are handed it ("_MainMatch"): the object
    // itself, whose address may differ from its MainMatch part's.
    virtual void* GetScriptMainMatch() const { return GetMainMatch(); }
    // The requests about another player, passed on as given.
    virtual void KickPlayerRequest(int iPlayerID) = 0;
    virtual void PlayerNoentryRequest(int iPlayerID) = 0;
    virtual void PlayerNospeakRequest(int iPlayerID) = 0;
    virtual void PlayerPigRequest(int iPlayerID) = 0;
    virtual void ActionRequest(int iAction, int iPlayerID) = 0;
    // The region connection has gone: what is synchronised over it goes too.
    virtual void ReleaseScoreMaps() {}
};

class MarketSystem : public SubSystem
{
public:
    enum
    {
        SYSTEM_ID = 7,
    };
    TUtString GetName() const override { return "MarketSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
};

class RewardSystem : public SubSystem
{
public:
    enum
    {
        SYSTEM_ID = 8,
    };
    TUtString GetName() const override { return "RewardSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }
};

// The game-master petitions ("GMSystem", 112).
class PetitionSystem : public VSvGMSystem, public FeatureHostUser
{
public:
    // Once per frame, before the stage's script.
    virtual void Update(int iTicks, float fElapsed) = 0;
};

class MailSystem : public VSvSystem, public FeatureHostUser
{
public:
    enum
    {
        SYSTEM_ID = 108,
    };
    TUtString GetName() const override { return "MailSystem"; }
    int GetSystemID() const override { return SYSTEM_ID; }

    // Forgets the mails it holds.
    virtual void DropMails() = 0;
    // True when the request was handed to the community stub.
    virtual bool RequestUnreadMailNum() = 0;
};

// "ChatSystem", 105, with its private chat.
class ChatSystem : public VSvChChatSystem, public FeatureHostUser
{
public:
    // A private conversation with the peer opens; own id 0 is the main
    // player (whose name is then taken too).
    virtual void OpenChat(int iPeerID, const std::string& sPeerName, int iOwnID,
                          const std::string& sOwnName) = 0;
    // A chat line's game-master command or speaker line; true when handled
    // (the line is then not sent as a chat line).
    virtual bool PreProcessCmd(const std::string& /*sLine*/) { return false; }
};
} // namespace Nx
