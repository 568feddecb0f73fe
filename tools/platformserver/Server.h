// The local platform server: five middleware applications in one process on
// one loop, on 127.0.0.1 only, as far as a client's connect road needs them.
//
// - Master login (class 240): answers a connected client at once, standing in
//   for the login exchange: the stub runs under a free scenario account, and
//   the client gets its identity and the server manager's address with a
//   fresh login code. When the scenario turns the login exchange on, it
//   checks the client's login and answers with a result, the gamebase list
//   and, for a listed selection, the server manager's address (Scenario.h);
//   every login is recorded (the password too, for the tests; it is never
//   logged).
// - Server manager (class 223 for clients, a class of its own per back-end
//   kind): checks the client's login code, answers its own id and the
//   gamebase id, and relays messages between clients and back-ends.
// - Gamebase, region and community: each reaches the server manager by a
//   standard link, announces its id, and accepts clients by a virtual
//   acceptor on that link. The gamebase hands out client ids and the region
//   and community addresses; the region owns the scene map with its objects
//   and an empty score map.
//
// A login of an account in use ends the old session: its stubs are told
// reason 8 and closed, and the new login goes on.
// A wrong login code is refused with reason 5, a wrong client id or server
// identity with reason 13: the request is sent and the stub closes a second
// later, so that the request leaves before the link does.
#pragma once

#include "App/VSvApp.h"
#include "Items.h"
#include "Market.h"
#include "Connections/VSvConnections.h"
#include "Entities/VSvGameEntity.h"
#include "Players.h"
#include "Scenario.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VSvEnScoreMap;
class VSvMsgIdentityInfo;

namespace platformserver
{
enum
{
    // The back-ends' links to the server manager: a connection class each.
    GAMEBASE_LINK_CLASS = 201,
    REGION_LINK_CLASS = 202,
    COMMUNITY_LINK_CLASS = 203,
    // How the server manager knows its back-ends.
    GAMEBASE_STUB = VSV_GAMEBASE_SERVER_STUB,
    COMMUNITY_STUB = VSV_COMMUNITY_SERVER_STUB,
    REGION_STUB = VSV_REGION_STUB,
    // Refusal reasons.
    REASON_LOGIN_CODE = 5,
    REASON_NO_ACCOUNT = 6,
    REASON_DUPLICATE = 8,
    REASON_INVALID = 13,
    // The scene map's entity type, and the score map's key parts.
    SCENE_MAP_TYPE = 250,
    SCORE_MAP_TYPE = 245,
    SCORE_MAP_ID = 1,
};

// Where a back-end accepts clients: its stub in the server manager, on the
// virtual channel type class << 8.
TDsVirAddress BackendAddress(int iStubType, int iStubID, int iClassID);

// What the applications share: the accounts in use, the login codes handed
// out, the clients the gamebase admitted and each account's purse.
class Directory
{
public:
    explicit Directory(const Scenario& kScenario);

    // What each account owns, whichever region it is in.
    Purses& GetPurses() { return m_kPurses; }
    const Purses& GetPurses() const { return m_kPurses; }

    // A scenario account that is not in use, now in use; 0 when none is left.
    int TakeAccount();
    // That account, now in use; false when it is in use already.
    bool UseAccount(int iAccountID);
    void ReleaseAccount(int iAccountID);
    // Logged in now (its login link stands), wherever its client is.
    bool InUse(int iAccountID) const { return m_kInUse.count(iAccountID) != 0; }
    // A fresh code 1..65535 drawn with getrandom, unlike every code held.
    int IssueLoginCode(int iAccountID);
    // The code issued to the account; 0 when none was.
    int GetLoginCode(int iAccountID) const;

    struct Client
    {
        int iAccountID = 0;
        int iLoginCode = 0;
    };
    // A new client id for an account whose code was checked.
    int AddClient(int iAccountID);
    const Client* FindClient(int iClientID) const;

    // A new login of an account in use takes it over: the old session is
    // ended (by whoever set the hook: the server manager drops the client's
    // link) and the account is released for the new login.
    void SetSessionEnd(std::function<void(int iAccountID)> fnEnd) { m_fnSessionEnd = std::move(fnEnd); }
    void EndSession(int iAccountID);

    // Told of each account whose login ends (its release while in use), once
    // per login; one listener per owner, a null function removes it.
    void SetLogoutListener(const void* pOwner, std::function<void(int iAccountID)> fn);

    // Each room link a client of the account opens is a new visit, numbered
    // anew (never 0): a service tells a visit it dealt with from the next.
    void OpenRoomVisit(int iAccountID) { m_kRoomVisits[iAccountID] = ++m_iLastRoomVisit; }
    // The account's last visit; 0 when none was opened in this login.
    int GetRoomVisit(int iAccountID) const;

    // The no-speak flag a no-speak card sets: every chat service refuses
    // the account's lines from then on.
    void Mute(int iAccountID) { m_kMuted.insert(iAccountID); }
    bool IsMuted(int iAccountID) const { return m_kMuted.count(iAccountID) != 0; }

private:
    Purses m_kPurses;
    std::set<int> m_kMuted;
    std::vector<int> m_kAccounts;
    std::set<int> m_kInUse;
    std::map<int, int> m_kLoginCodes;
    std::map<int, Client> m_kClients;
    int m_iNextClientID = 1;
    std::function<void(int)> m_fnSessionEnd;
    std::map<const void*, std::function<void(int)>> m_kLogoutListeners;
    std::map<int, int> m_kRoomVisits;
    int m_iLastRoomVisit = 0;
};

// The part every application of the server shares: its name, its step and
// the refusal of a peer.
class ServerApp : public VSvApp
{
public:
    ServerApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory);
    TUtString GetAppName() override { return m_sName.c_str(); }

    // One round: the sync step, then the system loop (network, stubs).
    void Step(float fDt);
    // Sends the disconnect request with the reason and closes the stub a
    // second later; the refusal is logged and counted.
    void Refuse(TDsStub* pStub, int iReason, const char* pcWhy);
    int GetRefusalCount() const { return m_iRefusals; }

protected:
    const Scenario& m_kScenario;
    Directory& m_kDirectory;

private:
    std::string m_sName;
    int m_iRefusals = 0;
};

// What a client sent in the login exchange, and what it got.
struct LoginRecord
{
    std::string sAccount;
    std::string sPassword;
    uint32_t uVersion = 0;
    std::string sMachineID;
    int iResult = -1;   // -1: none sent
    int iSelected = -1; // the gamebase id of the selection; -1: none came
    bool bSelectionListed = false;
};

class MasterLoginApp : public ServerApp
{
    TDS_DECLARE_MSG_MAP(MasterLoginApp, ServerApp)
public:
    MasterLoginApp(const Scenario& kScenario, Directory& kDirectory);
    ~MasterLoginApp() override;
    // Listens on 127.0.0.1 and the scenario's port.
    bool Listen(std::string& sError);
    int GetPort() const;
    // Where clients are sent next.
    void SetServerManagerPort(int iPort) { m_iServerManagerPort = iPort; }

    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnRecvLogin(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvSelectGamebase(TDsMsg* pMsg, TDsStub* pStub);

    // Every login of the exchange, in arrival order.
    const std::vector<LoginRecord>& GetLogins() const { return m_kLogins; }
    // The stubs of clients connected now.
    std::vector<TDsStub*> GetClientStubs();

protected:
    void RegisterMsgFunctions() override;
    // The stand-in for the login exchange: the stub runs under a free
    // account, which gets its identity and the server manager's address.
    virtual void OnClientLogin(TDsStub* pStub);

private:
    // The result a login gets, and its account (null when unknown).
    int _Check(const LoginRecord& kLogin, const Account*& pAccount) const;
    void _SendServerManager(TDsStub* pStub, int iAccountID);
    // A new login takes the account over from its old session.
    void _EndOldSession(int iAccountID);

    VSvMasterLoginFromClientConnection m_kClients;
    int m_iServerManagerPort = 0;
    std::vector<LoginRecord> m_kLogins;
    // The record of each client stub's login (by the stub).
    std::map<TDsStub*, size_t> m_kLoginOf;
    // Stubs of logins a new login of their account ended.
    std::set<TDsStub*> m_kEnded;
};

// A standard connection whose addresses the server sets itself.
class LinkConnection : public TDsStdConnection
{
public:
    bool _InsertAcceptInfo(AcceptInfo&, const TUtConfiguration&) override { return false; }
    bool _InsertConnectInfo(ConnectInfo&, const TUtConfiguration&) override { return false; }
};

class ServerManagerApp : public ServerApp
{
    TDS_DECLARE_MSG_MAP(ServerManagerApp, ServerApp)
public:
    ServerManagerApp(const Scenario& kScenario, Directory& kDirectory);
    ~ServerManagerApp() override;
    // The clients' port from the scenario, each back-end kind a free port;
    // all on 127.0.0.1.
    bool Listen(std::string& sError);
    int GetPort() const;
    // The port the back-ends of a link class connect to.
    int GetLinkPort(int iClassID) const;
    // Every back-end of the scenario runs here.
    bool AllBackendsRouted();

    void OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub);

protected:
    void RegisterMsgFunctions() override;

private:
    // The account logged in again: its client's link is told "Duplicate
    // Connection" and closed, which ends its back-end stubs too.
    void _EndSession(int iAccountID);

    VSvServerManagerFromClientConnection m_kClients;
    std::vector<std::unique_ptr<LinkConnection>> m_kLinks;
};

// A back-end: its standard link to the server manager and the virtual
// acceptor that clients reach through it.
class BackendApp : public ServerApp
{
    TDS_DECLARE_MSG_MAP(BackendApp, ServerApp)
public:
    BackendApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory, int iStubType,
               int iID, int iLinkClass, int iClientClass);
    ~BackendApp() override;
    // Connects to the server manager's port and listens for clients.
    bool Go(int iServerManagerPort, std::string& sError);
    TDsVirAddress GetAddress() const { return BackendAddress(m_iStubType, m_iID, m_iClientClass); }
    int GetID() const { return m_iID; }
    TDsStub* FindClient(int iClientID);

    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub);

protected:
    void RegisterMsgFunctions() override;
    // A client's identity; the stub is a client's virtual stub.
    virtual void OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub) = 0;

    std::unique_ptr<LinkConnection> m_pLink;
    std::unique_ptr<VSvVirtualConnection> m_pClients;

private:
    int m_iStubType;
    int m_iID;
    int m_iClientClass;
};

class RoomService;
class LeaveRecorder;
class GMService;

class GamebaseApp : public BackendApp
{
public:
    GamebaseApp(const Scenario& kScenario, Directory& kDirectory);
    ~GamebaseApp() override;

    // The room states and entry requests (Rooms.h).
    RoomService& GetRooms() { return *m_pRooms; }
    // Game-master commands, petitions and chat lines to a game master (GM.h).
    GMService& GetGM() { return *m_pGM; }
    // The region's address (class 232) for the client.
    void SendRegionAddress(TDsStub* pStub, const Region& kRegion, int iClientID, int iLoginCode);
    void SendCommunityAddress(TDsStub* pStub, int iClientID, int iLoginCode);

protected:
    // {account id, server-manager id, login code}: a client id, the player
    // data of the account's player (when it has one), the room states, then
    // the region's and the community's addresses (unless they wait for an
    // entry request).
    void OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub) override;

private:
    std::unique_ptr<RoomService> m_pRooms;
    std::unique_ptr<GMService> m_pGM;
};

// The region's scene objects: the owner refuses every client's upload level
// and role switch.
class ServerGameObject : public VSvGameObjEntity
{
public:
    bool AcceptSyncLevels(TDsStub* pStub, int iSyncLevelDL, int iSyncLevelUL) override;
    bool AcceptSwitchSyncRole(TDsStub* pStub) override;
};

class BankService;
class MatchRecorder;
class ChatRegionService;

class RegionApp : public BackendApp
{
    TDS_DECLARE_MSG_MAP(RegionApp, BackendApp)
public:
    RegionApp(const Scenario& kScenario, const Region& kRegion, Directory& kDirectory);
    ~RegionApp() override;
    const Region& GetRegion() const { return m_kRegion; }
    VSvGameMapEntity* GetSceneMap() { return m_pSceneMap.get(); }
    VSvEnScoreMap* GetScoreMap() { return m_pScoreMap.get(); }
    ServerGameObject* FindObject(int iEntityID);
    ServerPlayerObject* FindPlayer(int iPlayerID);
    // The player object the account plays; null without one.
    ServerPlayerObject* FindPlayerOfAccount(int iAccountID);
    // The item side on these tables (kept by the caller); null until then.
    void EnableItems(const ItemTables& kTables);
    ItemService* GetItems() { return m_pItems.get(); }
    // The market and the rewards on these offers and tables (kept by the
    // caller), once the item side is there; null until then.
    void EnableMarket(const Offers& kOffers, const MarketTableSet& kTables);
    MarketService* GetMarket() { return m_pMarket.get(); }
    // The bank (system 9).
    BankService& GetBank() { return *m_pBank; }
    // The users who left this region (Rooms.h).
    LeaveRecorder& GetLeaves() { return *m_pLeaves; }
    // The game messages and match entries it received (Matches.h).
    MatchRecorder& GetMatches() { return *m_pMatches; }
    // The chat's desk and speaker lines (system 105).
    ChatRegionService& GetChat() { return *m_pChat; }

    void OnRecvStageReady(TDsMsg* pMsg, TDsStub* pStub);

protected:
    void RegisterMsgFunctions() override;
    // {client id, 0, login code}: the region's identity with its labels.
    void OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub) override;

private:
    Region m_kRegion;
    std::unique_ptr<VSvGameMapEntity> m_pSceneMap;
    std::unique_ptr<VSvEnScoreMap> m_pScoreMap;
    std::vector<std::unique_ptr<ServerGameObject>> m_kObjects;
    std::vector<std::unique_ptr<ServerPlayerObject>> m_kPlayers;
    std::unique_ptr<ItemService> m_pItems;
    std::unique_ptr<MarketService> m_pMarket;
    std::unique_ptr<BankService> m_pBank;
    std::unique_ptr<LeaveRecorder> m_pLeaves;
    std::unique_ptr<MatchRecorder> m_pMatches;
    std::unique_ptr<ChatRegionService> m_pChat;
};

class RelationService;
class ChatCommunityService;
class MailService;

class CommunityApp : public BackendApp
{
public:
    CommunityApp(const Scenario& kScenario, Directory& kDirectory);
    ~CommunityApp() override;
    // The relation service (system 106): friend and black lists.
    RelationService& GetRelations() { return *m_pRelations; }
    // The chat's relay (system 105): private and channel lines.
    ChatCommunityService& GetChat() { return *m_pChat; }
    // The market's goods list (system 7); null without goods in the scenario.
    GoodsListService* GetGoodsList() { return m_pGoodsList.get(); }
    // The mailboxes (system 108).
    MailService& GetMail() { return *m_pMail; }

protected:
    // {client id}.
    void OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub) override;

private:
    std::unique_ptr<RelationService> m_pRelations;
    std::unique_ptr<ChatCommunityService> m_pChat;
    std::unique_ptr<GoodsListService> m_pGoodsList;
    std::unique_ptr<MailService> m_pMail;
};

// The five applications (a region application per scenario region).
class Server
{
public:
    ~Server();
    // One round of every application.
    void Step(float fDt);
    // Every back-end runs in the server manager.
    bool IsReady();

    int GetMasterLoginPort() const { return m_pMasterLogin->GetPort(); }
    int GetServerManagerPort() const { return m_pServerManager->GetPort(); }
    const Scenario& GetScenario() const { return m_kScenario; }
    Directory& GetDirectory() { return *m_pDirectory; }
    MasterLoginApp& GetMasterLogin() { return *m_pMasterLogin; }
    ServerManagerApp& GetServerManager() { return *m_pServerManager; }
    GamebaseApp& GetGamebase() { return *m_pGamebase; }
    RegionApp& GetRegion(size_t i) { return *m_kRegions[i]; }
    size_t GetRegionCount() const { return m_kRegions.size(); }
    CommunityApp& GetCommunity() { return *m_pCommunity; }
    // The item information of the item side; null without bags.
    const ItemTables* GetItemTables() const { return m_pItemTables.get(); }
    // Grants the item once, through the region of the account's client (it
    // hears of it), else the first region; false when it was not taken.
    bool GrantItem(int iAccountID, uint32_t uTID, uint32_t uCount);
    // Grants the reward as GrantItem does; false when it was not taken.
    bool GrantReward(int iAccountID, int iRewardID, uint32_t uValue);
    // The region where a client of the account runs; null when none does.
    RegionApp* RegionOfClient(int iAccountID);

private:
    friend std::unique_ptr<Server> Start(const Scenario& kScenario, std::string& sError);
    explicit Server(const Scenario& kScenario);

    Scenario m_kScenario;
    std::unique_ptr<Directory> m_pDirectory;
    std::unique_ptr<ServerManagerApp> m_pServerManager;
    std::unique_ptr<MasterLoginApp> m_pMasterLogin;
    std::unique_ptr<GamebaseApp> m_pGamebase;
    std::vector<std::unique_ptr<RegionApp>> m_kRegions;
    std::unique_ptr<CommunityApp> m_pCommunity;
    std::unique_ptr<ItemTables> m_pItemTables;
    std::unique_ptr<MarketTableSet> m_pMarketTables;
    Offers m_kOffers;
};

// With item bags in the scenario: the install's item and match tables
// ("table/") into kTables and every record checked against them. 0 when
// ready (or without bags), 2 for a record the tables refuse (sError names
// the scenario's file and line), 3 when the tables do not load.
int PrepareItems(const Scenario& kScenario, ItemTables& kTables, std::string& sError);

// Builds the applications, listens and starts the back-ends' links; null with
// the reason when a port cannot be had. The network layer must be started.
std::unique_ptr<Server> Start(const Scenario& kScenario, std::string& sError);
} // namespace platformserver
