// The platform server's scenario: who may log in, the ids the servers hand
// out, the regions with their scenes, the world time and the ports. It is a
// file in the core's configuration format, every entry ending with ';':
//
//   MASTERLOGINPORT   = 0;                  # 0 takes a free port
//   SERVERMANAGERPORT = 0;
//   SERVERMANAGERID   = 1;                  # 1..19
//   GAMEBASEID        = 1;
//   COMMUNITYID       = 1;
//   WORLDTIME         = 43200;              # seconds
//   ACCOUNTS          = "alice", 1001,      # name, account id; repeated
//                       "bob", 1002;
//   REGIONS           = 1, 7, "Plaza", "scene/plaza.scn";  # instance, region id, name, scene file
//   SCENEOBJECTS      = 11, 0, 5,           # entity id, player, value; repeated
//                       12, 1001, 6;
//   PLAYERS           = 5, 1001, "Bob",     # player id, account id (0: nobody's), name,
//                       12, 1, 3, 0,        #   level, gender, job, GM right,
//                       500, 70, 9,         #   money, game money, match id; repeated
//                       7, 0, "Ann", 3, 2, 0, 0, 10, 0, 0;
//
// Scene objects are plain game objects (type 249). Players are player
// objects in every region's scene map: type 1 under their player id, with
// the client's 78 player elements; the region's own sync rules clamp their
// values. The gamebase sends an admitted client the player data of the
// player of its account, when there is one.
//
// Labels are not case sensitive. A missing or malformed entry is refused with
// a message that names the file and the line.
#pragma once

#include <string>
#include <vector>

namespace platformserver
{
struct Account
{
    std::string sName;
    int iID = 0;
};

struct Region
{
    int iInstance = 0; // the region's stub id in the server manager
    int iID = 0;
    std::string sName;
    std::string sSceneFile;
};

struct SceneObject
{
    int iEntityID = 0; // 1..0xFFFFFF
    int iPlayer = 0;
    int iValue = 0;
};

struct ScenarioPlayer
{
    int iPlayerID = 0;  // 1..0xFFFFFF, the entity id too
    int iAccountID = 0; // 0: no account plays it
    std::string sName;  // 1..1023 bytes
    int iLevel = 0;     // 0..65535 (the player data's width)
    int iGender = 0;    // 0..65535
    int iJob = 0;
    int iGMRight = 0;
    int iMoney = 0;
    int iGameMoney = 0;
    int iMatchID = 0;
};

struct Scenario
{
    int iMasterLoginPort = 0;
    int iServerManagerPort = 0;
    int iServerManagerID = 1;
    int iGamebaseID = 1;
    int iCommunityID = 1;
    int iWorldTime = 0;
    std::vector<Account> kAccounts;
    std::vector<Region> kRegions;
    std::vector<SceneObject> kSceneObjects;
    std::vector<ScenarioPlayer> kPlayers;
};

// Reads a scenario file; on failure sError is "<file>:<line>: <what>" (line 0
// when the file itself cannot be read).
bool LoadScenario(const std::string& sPath, Scenario& kOut, std::string& sError);
// The same for text that stands for a file named sName.
bool ParseScenario(const std::string& sText, const std::string& sName, Scenario& kOut, std::string& sError);
} // namespace platformserver
