// The relation service against client stages with their friend systems, all
// over 127.0.0.1: a friend request answered at once, the friendship filed
// on the asker's side, the lists, a friend leaving, a delete; requests
// sent past the client's checks that change nobody's list; players whose
// ids are not their accounts'; a request to a player who is not there, to
// one nobody plays, and to one in the lobby, who is asked in his room;
// requests that end once whatever the order (asked twice, asked as his room
// opens, either player leaving, both asking each other, already friends);
// the black list refusing a request, from the scenario or added in play.
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Relation.h"
#include "Server.h"

#include "testkit/RoadFixture.h"

#include "base/ClientUI.h"
#include "features/CtFriendSystem.h"
#include "features/FriendPanels.h"
#include "player/PlayerMsgs.h"
#include "tables/ClientTables.h"

#include "testkit/FileReports.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using namespace Nx::relation;

namespace
{
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

const std::string kFriendRoadScenario = "SERVERMANAGERID = 3;\n"
                                        "GAMEBASEID = 9;\n"
                                        "COMMUNITYID = 4;\n"
                                        "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003, dan, 1004;\n"
                                        "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                        "FRIENDDETAILS = 1002, 1, 2, 3, 40, -5, 1, 8, 1;\n";
// Alice's black list, unless a test gives its own.
const std::string kCidOnAlicesBlackList = "BLACKLIST = 1001, 1003;\n";
const int K = RELATION_KEY_BASE;

// The notices, prompts and friend rows a player sees.
class SeenUI : public QuietClientUI, public Nx::IFriendPanel, public Nx::ISystemPromptPanel
{
public:
    void ShowUpperFadeMsg(const char* pcText) override { m_kSeen.push_back(std::string("fade ") + pcText); }
    Nx::IFriendPanel* GetUIFriend() override { return this; }
    Nx::ISystemPromptPanel* GetUISystemPrompt() override { return this; }

    void AddFriendItem(Nx::CtFriend* pFriend) override { m_kSeen.push_back("row " + pFriend->m_strName); }
    void RemoveFriendItem(int iPlayerID) override
    {
        m_kSeen.push_back("no row " + std::to_string(iPlayerID));
    }
    void RefreshFriendItems() override { m_kSeen.push_back("refresh"); }
    void AddPrompt(const std::string& a, const std::string&) override { m_kSeen.push_back("prompt " + a); }

    bool Saw(const std::string& s) const { return Count(s) > 0; }
    int Count(const std::string& s) const
    {
        int n = 0;
        for (const std::string& t : m_kSeen)
            n += t == s ? 1 : 0;
        return n;
    }

    std::vector<std::string> m_kSeen;
};

// A player: a stage with a friend system (or none, to leave requests
// unanswered) and what it saw.
struct Player
{
    Player(int iMasterLoginPort, bool bFriends, const Nx::CtTextTable* pTexts)
        : kStage(iMasterLoginPort), bFriends(bFriends), pTexts(pTexts)
    {
        Hear(true);
    }
    ~Player() { Hear(false); }
    // The friend system is a room's, a new one in each room: the lobby has
    // none to hear anything.
    void Hear(bool bHear)
    {
        if (!bFriends || bHear == (pFriends != nullptr))
            return;
        if (!bHear)
        {
            kStage.UnregisterSystem(pFriends.get());
            pFriends.reset();
            return;
        }
        pFriends = std::make_unique<SCtFriendSystem>(&kUI, pTexts);
        pFriends->SetRoomPanels(&kUI);
        kStage.RegisterSystem(pFriends.get());
    }
    SeenUI kUI;
    RegionStage kStage;
    std::unique_ptr<SCtFriendSystem> pFriends;
    const bool bFriends;
    const Nx::CtTextTable* pTexts;
    // Not stepped: what reaches it waits, what it sends goes out when it is
    // stepped again, in the order sent.
    bool bPaused = false;
};

class FriendRoadTest : public RoadFixture
{
protected:
    void DropPeers() override { m_kPlayers.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& pPlayer : m_kPlayers)
            if (!pPlayer->bPaused)
                pPlayer->kStage.Step(m_iCount, fDt);
    }
    RelationService& Relations() { return m_pServer->GetCommunity().GetRelations(); }
    void StartServer(const std::string& sMore = std::string(),
                     const std::string& sBlack = kCidOnAlicesBlackList)
    {
        std::string sError;
        ASSERT_TRUE(ParseScenario(kFriendRoadScenario + sBlack + sMore, "friends.cfg", m_kScenario, sError))
            << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }

    // Logs in and waits until the relation service has the player online.
    Player& Join(int iAccountID, bool bFriends = true, const Nx::CtTextTable* pTexts = nullptr)
    {
        m_kPlayers.push_back(std::make_unique<Player>(m_pServer->GetMasterLoginPort(), bFriends, pTexts));
        Player& kPlayer = *m_kPlayers.back();
        EXPECT_TRUE(kPlayer.kStage.Initialize());
        EXPECT_TRUE(kPlayer.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil([&] { return Relations().IsOnline(iAccountID); }));
        EXPECT_EQ(iAccountID, kPlayer.kStage.GetAccountID());
        return kPlayer;
    }
    void Leave(Player& kPlayer)
    {
        for (auto it = m_kPlayers.begin(); it != m_kPlayers.end(); ++it)
            if (it->get() == &kPlayer)
            {
                std::vector<std::string>& kPast = m_kSeenBefore[kPlayer.kStage.GetAccountID()];
                kPast.insert(kPast.end(), kPlayer.kUI.m_kSeen.begin(), kPlayer.kUI.m_kSeen.end());
                m_kPlayers.erase(it);
                return;
            }
    }
    // How often the account's players, those that left included, saw it.
    int SeenBy(int iAccountID, const std::string& s) const
    {
        int n = 0;
        auto it = m_kSeenBefore.find(iAccountID);
        for (size_t i = 0; it != m_kSeenBefore.end() && i < it->second.size(); ++i)
            n += it->second[i] == s ? 1 : 0;
        for (const auto& pPlayer : m_kPlayers)
            n += pPlayer->kStage.GetAccountID() == iAccountID ? pPlayer->kUI.Count(s) : 0;
        return n;
    }

    bool Logged(const std::string& s) const
    {
        for (const FileReport& r : m_reports.All())
            if (r.sText.find(s) != std::string::npos)
                return true;
        return false;
    }

    FileReports m_reports;
    std::vector<std::unique_ptr<Player>> m_kPlayers;
    std::map<int, std::vector<std::string>> m_kSeenBefore;
};
} // namespace

TEST_F(FriendRoadTest, TwoPlayersBecomeFriendsSeeEachOtherGoAndPart)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    Player& kAlice = Join(1001);
    Player& kBob = Join(1002);
    SCtFriendSystem& kA = *kAlice.pFriends;

    // Alice asks; Bob's client accepts at once and tells Bob.
    ASSERT_TRUE(kA.AddFriend(1002, "bob"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(1002 + K) != nullptr; }));
    Nx::CtFriend* pBob = kA.FindFriend(1002 + K);
    EXPECT_EQ(1002, pBob->m_iID);
    EXPECT_EQ("bob", pBob->m_strName);
    EXPECT_TRUE(kAlice.kUI.Saw("row bob"));
    EXPECT_TRUE(kBob.kUI.Saw("fade alice"));
    EXPECT_TRUE(kBob.kUI.Saw("prompt alice"));
    EXPECT_TRUE(Relations().IsFriend(1001, 1002));
    EXPECT_FALSE(Relations().IsFriend(1002, 1001));

    // The lists: the friend with the values its scenario gives, online.
    ASSERT_TRUE(kA.GetFriendList());
    ASSERT_TRUE(kA.GetBlackList());
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindBlack(1003 + K) != nullptr; }));
    pBob = kA.FindFriend(1002 + K);
    ASSERT_NE(nullptr, pBob);
    EXPECT_EQ(40, pBob->m_iDetail4);
    EXPECT_EQ(-5, pBob->m_cDetail5);
    EXPECT_TRUE(pBob->m_bOnline);
    EXPECT_EQ(1, pBob->m_iSex);
    EXPECT_TRUE(pBob->m_bMark);
    EXPECT_EQ(1, kA.GetFriendCount());

    // Bob goes: Alice hears he is offline.
    Leave(kBob);
    ASSERT_TRUE(RoundsUntil([&] { return !kA.FindFriend(1002 + K)->m_bOnline; }));
    EXPECT_FALSE(Relations().IsOnline(1002));

    // Alice deletes him.
    ASSERT_TRUE(kA.DelFriend(1002, "bob"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(1002 + K) == nullptr; }));
    EXPECT_TRUE(kAlice.kUI.Saw("no row 1002"));
    EXPECT_FALSE(Relations().IsFriend(1001, 1002));
}

TEST_F(FriendRoadTest, RequestsPastTheClientsChecksChangeNobodysList)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    Player& kAlice = Join(1001);
    Join(1002);
    Player& kCid = Join(1003);
    // Dan's client has no friend system: Alice's request to him stays open.
    Join(1004, false);
    SCtFriendSystem& kA = *kAlice.pFriends;
    ASSERT_TRUE(kA.AddFriend(1002, "bob"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(1002 + K) != nullptr; }));
    ASSERT_TRUE(kA.AddFriend(1004, "dan"));
    for (int i = 0; i < 20; ++i)
        Round();

    // Cid confirms the open request (the second the service issued) as if asked.
    SFriendMsgAskConfirm kForged;
    kForged.m_bAccept = true;
    kForged.m_iAskerUID = 1001 + K;
    kForged.m_iRequest = 2;
    ASSERT_TRUE(kCid.kStage.SendToCommunity(&kForged));
    // A second add of Bob, which the client itself would not send.
    SFriendMsgAdd kAgain;
    kAgain.m_iID = 1002;
    kAgain.m_strName = "bob";
    kAgain.m_cRelation = RELATION_FRIEND;
    ASSERT_TRUE(kAlice.kStage.SendToCommunity(&kAgain));
    // A delete of a player not on Alice's list.
    ASSERT_TRUE(kA.DelFriend(1003, "cid"));
    ASSERT_TRUE(RoundsUntil([&] { return Logged("friend iUID<16778219> not exist"); }));
    for (int i = 0; i < 20; ++i)
        Round();

    // The first "bob" notice was the friendship (texts are empty here), the
    // second the refusal of the second add.
    EXPECT_EQ(2, kAlice.kUI.Count("fade bob"));
    EXPECT_FALSE(Relations().IsFriend(1001, 1004));
    EXPECT_FALSE(Relations().IsFriend(1003, 1001));
    EXPECT_EQ(1u, Relations().CountFriends(1001));
    EXPECT_EQ(0u, Relations().CountFriends(1003));
    EXPECT_EQ(0u, Relations().CountFriends(1004));
    EXPECT_EQ(nullptr, kA.FindFriend(1004 + K));
    EXPECT_EQ(1, kA.GetFriendCount());
    EXPECT_TRUE(Logged("a confirmation from 1003 for request 2"));
}

// Accounts that play a player go by the player's nickname in every answer:
// the friend's row, the asker's notice and prompt, the list and the delete.
// The mail and chat services know a receiver by that name, not the account's.
TEST_F(FriendRoadTest, FriendsGoByTheirPlayersNicknames)
{
    ASSERT_NO_FATAL_FAILURE(StartServer("PLAYERS = 5, 1001, \"Ann\", 12, 2, 0, 0, 500, 70, 0,\n"
                                        "          6, 1002, \"Bobby\", 12, 1, 0, 0, 500, 70, 0;\n"));
    Player& kAlice = Join(1001);
    Player& kBob = Join(1002);
    SCtFriendSystem& kA = *kAlice.pFriends;

    ASSERT_TRUE(kA.AddFriend(6, "Bobby"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) != nullptr; }));
    EXPECT_EQ("Bobby", kA.FindFriend(6 + K)->m_strName);
    EXPECT_TRUE(kAlice.kUI.Saw("row Bobby"));
    EXPECT_TRUE(kBob.kUI.Saw("fade Ann"));
    EXPECT_TRUE(kBob.kUI.Saw("prompt Ann"));
    EXPECT_FALSE(kBob.kUI.Saw("fade alice"));

    // The list names him the same after a delete and a second add. (Accounts
    // that play nobody keep their own names: the tests above.)
    ASSERT_TRUE(kA.DelFriend(6, "Bobby"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) == nullptr; }));
    ASSERT_TRUE(kA.AddFriend(6, "Bobby"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) != nullptr; }));
    ASSERT_TRUE(kA.GetFriendList());
    ASSERT_TRUE(RoundsUntil([&] { return kA.GetFriendCount() == 1 && kA.FindFriend(6 + K)->m_bOnline; }));
    EXPECT_EQ("Bobby", kA.FindFriend(6 + K)->m_strName);
}

// Players whose ids are not their accounts' (the README's recipe plays
// player 5 on account 1001) are named by player id in every message: the
// chat, the room and the friend window key them so. An account id names
// nobody on the wire.
TEST_F(FriendRoadTest, FriendsAreNamedByPlayerIdWhereTheAccountsDiffer)
{
    ASSERT_NO_FATAL_FAILURE(StartServer("PLAYERS = 5, 1001, \"Alice\", 12, 2, 0, 0, 500, 70, 0,\n"
                                        "          6, 1002, \"Bob\", 12, 1, 0, 0, 500, 70, 0;\n"
                                        "FRIENDS = 1002, 1001;\n"));
    Player& kAlice = Join(1001);
    Player& kBob = Join(1002);
    SCtFriendSystem& kA = *kAlice.pFriends;
    SCtFriendSystem& kB = *kBob.pFriends;

    // Bob's list from the scenario: Alice as player 5, online. Her black
    // list names cid, who plays nobody, by his account's id.
    ASSERT_TRUE(kB.GetFriendList());
    ASSERT_TRUE(kA.GetBlackList());
    ASSERT_TRUE(RoundsUntil([&] { return kB.FindFriend(5 + K) != nullptr && kA.FindBlack(1003 + K); }));
    EXPECT_EQ(5, kB.FindFriend(5 + K)->m_iID);
    EXPECT_TRUE(kB.FindFriend(5 + K)->m_bOnline);
    // No details line: her level is her player's.
    EXPECT_EQ(12, kB.FindFriend(5 + K)->m_iDetail4);
    EXPECT_EQ(nullptr, kB.FindFriend(1001 + K));

    // Alice asks player 6; his client accepts (as asker 5) and the service
    // takes that answer: she files him under his player id.
    ASSERT_TRUE(kA.AddFriend(6, "Bob"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) != nullptr; }));
    EXPECT_EQ(6, kA.FindFriend(6 + K)->m_iID);
    // His state follows the confirmation: online before any list is asked.
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K)->m_bOnline; }));
    EXPECT_TRUE(kAlice.kUI.Saw("row Bob"));
    EXPECT_TRUE(kBob.kUI.Saw("fade Alice"));
    EXPECT_TRUE(Relations().IsFriend(1001, 1002));
    EXPECT_FALSE(Logged("for request"));

    // Bob leaves and comes back: Alice's record of player 6 follows.
    Leave(kBob);
    ASSERT_TRUE(RoundsUntil([&] { return !kA.FindFriend(6 + K)->m_bOnline; }));
    Player& kBack = Join(1002);
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K)->m_bOnline; }));

    // An account's id is nobody's player id: Alice is not asked, Bob stays.
    const int iRows = kAlice.kUI.Count("row Bob");
    ASSERT_TRUE(kBack.pFriends->AddFriend(1001, "alice"));
    ASSERT_TRUE(kA.DelFriend(1002, "Bob"));
    ASSERT_TRUE(RoundsUntil([&] { return Logged("friend iUID<16778218> not exist"); }));
    EXPECT_FALSE(kAlice.kUI.Saw("prompt Bob"));
    EXPECT_TRUE(Relations().IsFriend(1001, 1002));

    // The delete by player id takes him off her list.
    ASSERT_TRUE(kA.DelFriend(6, "Bob"));
    ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) == nullptr; }));
    EXPECT_TRUE(kAlice.kUI.Saw("no row 6"));
    EXPECT_FALSE(Relations().IsFriend(1001, 1002));
    EXPECT_EQ(iRows, kAlice.kUI.Count("row Bob"));
}

// A request to a player who is not connected, or whom nobody plays (the
// sample room's second player), asks nobody: the asker's client tells a
// failed add by the player's nickname (the install's texts), never that
// the other player declined, and nothing is filed.
TEST_F(FriendRoadTest, ARequestToAnAbsentPlayerFailsWithoutADecline)
{
    Nx::CtTextTable kTexts;
    ASSERT_TRUE(kTexts.LoadTable(DV_SOURCE_DIR "/data/table/text", 0));
    ASSERT_NO_FATAL_FAILURE(StartServer("PLAYERS = 5, 1001, \"Alice\", 12, 2, 0, 0, 500, 70, 0,\n"
                                        "          6, 1002, \"Bob\", 12, 1, 0, 0, 500, 70, 0,\n"
                                        "          7, 0, \"Ann\", 3, 2, 0, 0, 10, 0, 0;\n"));
    Player& kAlice = Join(1001, true, &kTexts);
    SCtFriendSystem& kA = *kAlice.pFriends;
    const struct
    {
        int iPlayerID;
        const char* pcName;
    } kCases[] = {{6, "Bob"}, {7, "Ann"}};
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(k.pcName);
        const std::string sName = k.pcName;
        const std::string sFailed = std::string(kTexts.GetText(2064).GetBuffer()) + sName +
                                    std::string(kTexts.GetText(2065).GetBuffer());
        const std::string sDeclined = sName + std::string(kTexts.GetText(2067).GetBuffer());
        ASSERT_NE(sFailed, sName);

        ASSERT_TRUE(kA.AddFriend(k.iPlayerID, sName));
        ASSERT_TRUE(RoundsUntil(
            [&] { return kAlice.kUI.Count("fade " + sFailed) + kAlice.kUI.Count("fade " + sDeclined) > 0; }))
            << "no notice of the add";
        for (int i = 0; i < 10; ++i)
            Round();
        EXPECT_EQ(1, kAlice.kUI.Count("fade " + sFailed));
        EXPECT_EQ(0, kAlice.kUI.Count("fade " + sDeclined)) << sName << " never saw the request";
        EXPECT_EQ(nullptr, kA.FindFriend(k.iPlayerID + K));
    }
    EXPECT_EQ(0u, Relations().CountFriends(1001));
}

namespace
{
// The install's texts of the friend system, as the players read them.
struct FriendTexts
{
    FriendTexts() { bLoaded = kTable.LoadTable(DV_SOURCE_DIR "/data/table/text", 0); }
    std::string Text(int iID) const { return kTable.GetText(iID).GetBuffer(); }
    // "玩家<name>..." of the confirmation's notice.
    std::string Of(const char* pcName, int iID) const { return "fade " + Text(2064) + pcName + Text(iID); }
    std::string Asks(const char* pcName) const { return "prompt " + std::string(pcName) + Text(3030); }

    Nx::CtTextTable kTable;
    bool bLoaded = false;
};

// What a case of requests between Alice (player 5, account 1001) and Bob
// (player 6, account 1002) leaves: what each read, was asked and files.
struct RequestOutcome
{
    int iBobAsked;     // Bob's prompts of Alice's request, over all his logins
    int iAliceAsked;   // Alice's prompts of Bob's request
    int iAliceAdded;   // "玩家Bob已成为您的好友。"
    int iAliceFailed;  // "玩家Bob添加好友失败。"
    int iAliceAlready; // "玩家Bob已经是您的好友了。"
    int iBobAdded;     // "玩家Alice已成为您的好友。"
    int iBobFailed;    // "玩家Alice添加好友失败。"
    bool bAliceListsBob;
    bool bBobListsAlice;
};

// A case: the scenario's own lines, the players' steps, what they leave.
struct RequestCase
{
    const char* pcName;
    const char* pcScenario;
    std::function<void(Player* pAlice, Player* pBob)> fnPlay;
    RequestOutcome kOutcome;
};

// Rooms entered on request, as in the sample world: a login stays in the
// lobby, without a friend system to ask, until it enters room 7.
class LobbyFriendRoadTest : public FriendRoadTest
{
protected:
    void StartLobbyServer(const std::string& sMore = std::string())
    {
        StartServer("PLAYERS = 5, 1001, \"Alice\", 12, 2, 0, 0, 500, 70, 0,\n"
                    "          6, 1002, \"Bob\", 12, 1, 0, 0, 500, 70, 0;\n"
                    "ENTERRESULTS = 7, 0;\n" +
                        sMore,
                    std::string());
    }
    // A new server, nobody on it and nothing seen yet.
    void RestartLobbyServer(const std::string& sMore)
    {
        DropPeers();
        for (int i = 0; i < 3 && m_pServer; ++i)
            Round();
        m_pServer.reset();
        m_kScenario = Scenario();
        m_kSeenBefore.clear();
        m_reports.Clear();
        StartLobbyServer(sMore);
    }
    // Logged in, in the lobby.
    Player& LogIn(const Nx::CtTextTable* pTexts = nullptr)
    {
        m_kPlayers.push_back(std::make_unique<Player>(m_pServer->GetMasterLoginPort(), true, pTexts));
        Player& kPlayer = *m_kPlayers.back();
        kPlayer.Hear(false);
        EXPECT_TRUE(kPlayer.kStage.Initialize());
        EXPECT_TRUE(kPlayer.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil(
            [&]
            {
                TDsStub* pStub = kPlayer.kStage.GetGamebaseStub();
                return pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING;
            }));
        return kPlayer;
    }
    // Into room 7; its friend system comes with it and asks for the list,
    // as a room does when the player's own figure comes in (unless bList is
    // false: the room's link is up, its list not asked yet).
    void EnterRoom(Player& kPlayer, int iPlayerID, bool bList = true)
    {
        const int iAccountID = kPlayer.kStage.GetAccountID();
        Nx::SPRMSG_ENTER_REGION kEnter;
        kEnter.m_iPlayerID = iPlayerID;
        kEnter.m_iRegionID = 7;
        kEnter.m_iAccountID = iAccountID;
        ASSERT_TRUE(kPlayer.kStage.SendToGamebase(&kEnter));
        ASSERT_TRUE(RoundsUntil(
            [&] { return Relations().IsOnline(iAccountID) && m_pServer->RegionOfClient(iAccountID); }));
        kPlayer.Hear(true);
        // Its messages are known once a step has initialised it.
        ASSERT_TRUE(RoundsUntil([&] { return kPlayer.pFriends->IsInitialized(); }));
        if (!bList)
            return;
        // Asked for, and answered: what it asks has been asked.
        const int iLists = kPlayer.kUI.Count("refresh");
        ASSERT_TRUE(kPlayer.pFriends->GetFriendList());
        ASSERT_TRUE(RoundsUntil([&] { return kPlayer.kUI.Count("refresh") > iLists; }));
    }
    // A new server with the scenario's lines: Alice logged in and in the
    // room, Bob logged in, in the room too with bBobInRoom.
    void BothLoggedIn(const std::string& sScenario, bool bBobInRoom, Player*& pAlice, Player*& pBob)
    {
        ASSERT_TRUE(m_kTexts.bLoaded);
        ASSERT_NO_FATAL_FAILURE(RestartLobbyServer(sScenario));
        pAlice = &LogIn(&m_kTexts.kTable);
        ASSERT_EQ(1001, pAlice->kStage.GetAccountID());
        ASSERT_NO_FATAL_FAILURE(EnterRoom(*pAlice, 5));
        pBob = &LogIn(&m_kTexts.kTable);
        ASSERT_EQ(1002, pBob->kStage.GetAccountID());
        if (bBobInRoom)
        {
            ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
        }
    }
    void Rounds(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Round();
    }
    // The player asked stops stepping; the asker asks (so many times), and
    // the asks reach the player's link unread, until the test resumes him.
    void AskWhilePaused(Player& kAsker, int iPlayerID, const char* pcName, Player& kAsked, int iTimes = 1)
    {
        kAsked.bPaused = true;
        for (int i = 0; i < iTimes; ++i)
            ASSERT_TRUE(kAsker.pFriends->AddFriend(iPlayerID, pcName));
        Rounds(20);
    }
    // The case on a new server: its steps, then what they leave.
    void Run(const RequestCase& kCase, bool bBobInRoom)
    {
        SCOPED_TRACE(kCase.pcName);
        Player* pAlice = nullptr;
        Player* pBob = nullptr;
        ASSERT_NO_FATAL_FAILURE(BothLoggedIn(kCase.pcScenario, bBobInRoom, pAlice, pBob));
        ASSERT_NO_FATAL_FAILURE(kCase.fnPlay(pAlice, pBob));
        ExpectOutcome(kCase.kOutcome);
    }
    // An add the player's client would not send (a listed friend), or could
    // not (a black add from the lobby).
    static bool SendAdd(Player& kPlayer, int iPlayerID, const char* pcName, int iRelation)
    {
        SFriendMsgAdd kAdd;
        kAdd.m_iID = iPlayerID;
        kAdd.m_strName = pcName;
        kAdd.m_cRelation = int8_t(iRelation);
        return kPlayer.kStage.SendToCommunity(&kAdd);
    }
    // What a second ask or a late answer would bring has time to come; then
    // what each read, saw and files, and nothing left open or refused.
    void ExpectOutcome(const RequestOutcome& e)
    {
        Rounds(40);
        const FriendTexts& k = m_kTexts;
        EXPECT_EQ(e.iBobAsked, SeenBy(1002, k.Asks("Alice")));
        EXPECT_EQ(e.iAliceAsked, SeenBy(1001, k.Asks("Bob")));
        EXPECT_EQ(e.iAliceAdded, SeenBy(1001, k.Of("Bob", 2066)));
        EXPECT_EQ(e.iAliceFailed, SeenBy(1001, k.Of("Bob", 2065)));
        EXPECT_EQ(e.iAliceAlready, SeenBy(1001, k.Of("Bob", 2068)));
        EXPECT_EQ(e.iBobAdded, SeenBy(1002, k.Of("Alice", 2066)));
        EXPECT_EQ(e.iBobFailed, SeenBy(1002, k.Of("Alice", 2065)));
        EXPECT_EQ(e.bAliceListsBob, Relations().IsFriend(1001, 1002));
        EXPECT_EQ(e.bBobListsAlice, Relations().IsFriend(1002, 1001));
        EXPECT_EQ(0u, Relations().CountOpenRequestsTo(1001) + Relations().CountOpenRequestsTo(1002));
        EXPECT_FALSE(Logged("for request")) << "an answer was refused";
    }

    // Logged out: every link closed, and the server knows.
    void LogOut(Player& kPlayer)
    {
        const int iAccountID = kPlayer.kStage.GetAccountID();
        Leave(kPlayer);
        ASSERT_TRUE(RoundsUntil(
            [&]
            { return !Relations().IsOnline(iAccountID) && !m_pServer->GetDirectory().InUse(iAccountID); }));
    }

    const FriendTexts m_kTexts;
    // Back to the lobby as the lobby stage goes: the room's friend system
    // gone, the leave, then the room's link closed; the community link stays.
    void LeaveForLobby(Player& kPlayer, int iPlayerID)
    {
        kPlayer.Hear(false);
        Nx::SPRMSG_LEAVE_REGION kLeave;
        kLeave.m_iPlayerID = iPlayerID;
        kLeave.m_iDestination = Nx::SPRMSG_LEAVE_REGION::TO_LOBBY;
        ASSERT_TRUE(kPlayer.kStage.SendToRegion(&kLeave));
        kPlayer.kStage.GetRegionStub()->Disconnect(0, 0.0f, true);
        ASSERT_TRUE(
            RoundsUntil([&] { return m_pServer->RegionOfClient(kPlayer.kStage.GetAccountID()) == nullptr; }));
    }
};
} // namespace

// Alice in the room asks Bob while he is in the lobby, first before he has
// been in any room, then after he went back from one (his community link
// still up). His lobby has no friend system: the request waits, unrefused,
// and reaches him when his room's friend system is there. Asked twice, he
// is asked once.
TEST_F(LobbyFriendRoadTest, ARequestToAPlayerInTheLobbyReachesHimInHisRoom)
{
    ASSERT_NO_FATAL_FAILURE(StartLobbyServer());
    Player& kAlice = LogIn();
    ASSERT_NO_FATAL_FAILURE(EnterRoom(kAlice, 5));
    Player& kBob = LogIn();
    SCtFriendSystem& kA = *kAlice.pFriends;

    for (int iCase = 0; iCase < 2; ++iCase)
    {
        SCOPED_TRACE(iCase == 0 ? "never in a room" : "back from the room");
        if (iCase == 1)
        {
            ASSERT_NO_FATAL_FAILURE(LeaveForLobby(kBob, 6));
            ASSERT_TRUE(kA.DelFriend(6, "Bob"));
            ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) == nullptr; }));
            ASSERT_TRUE(Relations().IsOnline(1002)) << "the community link went with the room";
        }
        const int iPrompts = kBob.kUI.Count("prompt Alice");
        const size_t uFades = kAlice.kUI.m_kSeen.size();
        ASSERT_TRUE(kA.AddFriend(6, "Bob"));
        ASSERT_TRUE(kA.AddFriend(6, "Bob"));
        for (int i = 0; i < 30; ++i)
            Round();
        EXPECT_EQ(1u, Relations().CountOpenRequestsTo(1002));
        EXPECT_EQ(uFades, kAlice.kUI.m_kSeen.size())
            << "Alice was told something: " << kAlice.kUI.m_kSeen.back();
        EXPECT_EQ(iPrompts, kBob.kUI.Count("prompt Alice"));

        ASSERT_NO_FATAL_FAILURE(EnterRoom(kBob, 6));
        ASSERT_TRUE(RoundsUntil([&] { return kA.FindFriend(6 + K) != nullptr; }))
            << "Bob's room never heard the request";
        EXPECT_EQ(iPrompts + 1, kBob.kUI.Count("prompt Alice"));
        EXPECT_TRUE(Relations().IsFriend(1001, 1002));
        EXPECT_EQ(0u, Relations().CountOpenRequestsTo(1002));
        EXPECT_TRUE(kAlice.kUI.Saw("fade Bob"));
    }
}

// Every friend request ends exactly once, however the players' steps fall:
// the asker hears one outcome, the player asked sees the request at most
// once in a room, no answer of his is refused, and nothing stays open.
TEST_F(LobbyFriendRoadTest, EveryRequestEndsOnceWhateverTheOrder)
{
    const FriendTexts& k = m_kTexts;
    // Alice is in the room, Bob in the lobby when a case starts.
    const RequestCase kCases[] = {
        {"a second ask before his room answered",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
             ASSERT_NO_FATAL_FAILURE(AskWhilePaused(*pAlice, 6, "Bob", *pBob, 2));
             pBob->bPaused = false;
             ASSERT_TRUE(RoundsUntil([&] { return Relations().IsFriend(1001, 1002); }));
         },
         {1, 0, 1, 0, 0, 0, 0, true, false}},
        {"asked again as his room opens",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_TRUE(pAlice->pFriends->AddFriend(6, "Bob"));
             Rounds(10);
             // His room's link is up, its list not asked yet: she asks again
             // and then his room asks for its list.
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6, false));
             ASSERT_NO_FATAL_FAILURE(AskWhilePaused(*pAlice, 6, "Bob", *pBob));
             ASSERT_TRUE(pBob->pFriends->GetFriendList());
             pBob->bPaused = false;
             ASSERT_TRUE(RoundsUntil([&] { return Relations().IsFriend(1001, 1002); }));
         },
         {1, 0, 1, 0, 0, 0, 0, true, false}},
        {"the player asked logs out in the lobby",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_TRUE(pAlice->pFriends->AddFriend(6, "Bob"));
             Rounds(10);
             ASSERT_NO_FATAL_FAILURE(LogOut(*pBob));
             RoundsUntil([&] { return SeenBy(1001, k.Of("Bob", 2065)) > 0; }, 100);
             // Asked again while he is away: refused at once.
             ASSERT_TRUE(pAlice->pFriends->AddFriend(6, "Bob"));
             RoundsUntil([&] { return SeenBy(1001, k.Of("Bob", 2065)) > 1; }, 100);
             // Back, in his room: nothing stale is asked.
             Player& kBack = LogIn(&k.kTable);
             ASSERT_EQ(1002, kBack.kStage.GetAccountID());
             ASSERT_NO_FATAL_FAILURE(EnterRoom(kBack, 6));
         },
         {0, 0, 0, 2, 0, 0, 0, false, false}},
        {"the player asked leaves his room unanswered and logs out",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
             ASSERT_NO_FATAL_FAILURE(AskWhilePaused(*pAlice, 6, "Bob", *pBob));
             ASSERT_NO_FATAL_FAILURE(LogOut(*pBob));
             RoundsUntil([&] { return SeenBy(1001, k.Of("Bob", 2065)) > 0; }, 100);
             Player& kBack = LogIn(&k.kTable);
             ASSERT_NO_FATAL_FAILURE(EnterRoom(kBack, 6));
         },
         {0, 0, 0, 1, 0, 0, 0, false, false}},
        {"the asker logs out",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_TRUE(pAlice->pFriends->AddFriend(6, "Bob"));
             Rounds(10);
             ASSERT_NO_FATAL_FAILURE(LogOut(*pAlice));
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
         },
         {0, 0, 0, 0, 0, 0, 0, false, false}},
        {"both ask each other",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             // Her request reaches his room; before his client answers it he
             // asks her: asking back takes it, and both are friends.
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
             ASSERT_NO_FATAL_FAILURE(AskWhilePaused(*pAlice, 6, "Bob", *pBob));
             ASSERT_TRUE(pBob->pFriends->AddFriend(5, "Alice"));
             pBob->bPaused = false;
             ASSERT_TRUE(RoundsUntil(
                 [&] { return Relations().IsFriend(1001, 1002) && Relations().IsFriend(1002, 1001); }));
         },
         {1, 0, 1, 0, 0, 1, 0, true, true}},
        {"already her friend",
         "FRIENDS = 1001, 1002;\n",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pBob, 6));
             // Her client knows him from its list and would not ask: the add
             // goes past it.
             ASSERT_TRUE(SendAdd(*pAlice, 6, "Bob", RELATION_FRIEND));
             ASSERT_TRUE(RoundsUntil([&] { return SeenBy(1001, k.Of("Bob", 2068)) > 0; }));
         },
         {0, 0, 0, 0, 1, 0, 0, true, false}},
    };
    for (const RequestCase& kCase : kCases)
        ASSERT_NO_FATAL_FAILURE(Run(kCase, false));
}

// A friend request from a player on the asked player's black list is refused
// without asking her, whether the scenario lists him or she added him in
// play, also while his request waits or is on her screen; he reads a failed
// add. Her black list does not stop her own requests.
TEST_F(LobbyFriendRoadTest, ABlackListRefusesTheRequestsOfThePlayersOnIt)
{
    const FriendTexts& k = m_kTexts;
    // Both are in the room when a case starts.
    auto BobAsks = [&](Player* pBob) { ASSERT_TRUE(pBob->pFriends->AddFriend(5, "Alice")); };
    auto BobHearsFailed = [&] { RoundsUntil([&] { return SeenBy(1002, k.Of("Alice", 2065)) > 0; }, 200); };
    auto BlackInPlay = [&](Player* pAlice)
    {
        ASSERT_TRUE(pAlice->pFriends->AddBlack(6, "Bob"));
        ASSERT_TRUE(RoundsUntil([&] { return Relations().IsBlack(1001, 1002); }));
    };
    const RequestCase kCases[] = {
        {"on her black list from the scenario",
         "BLACKLIST = 1001, 1002;\n",
         [&](Player*, Player* pBob)
         {
             BobAsks(pBob);
             BobHearsFailed();
         },
         {0, 0, 0, 0, 0, 0, 1, false, false}},
        {"added to it in play",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(BlackInPlay(pAlice));
             BobAsks(pBob);
             BobHearsFailed();
         },
         {0, 0, 0, 0, 0, 0, 1, false, false}},
        {"added to it while his request waits for her room",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(LeaveForLobby(*pAlice, 5));
             BobAsks(pBob);
             Rounds(20);
             ASSERT_EQ(1u, Relations().CountOpenRequestsTo(1001));
             // A black add that comes while his request waits (her lobby has
             // the community's link, but no friend system: past the client).
             ASSERT_TRUE(SendAdd(*pAlice, 6, "Bob", RELATION_BLACK));
             BobHearsFailed();
             ASSERT_NO_FATAL_FAILURE(EnterRoom(*pAlice, 5));
         },
         {0, 0, 0, 0, 0, 0, 1, false, false}},
        {"added to it while his request is on her screen",
         "",
         [&](Player* pAlice, Player* pBob)
         {
             ASSERT_NO_FATAL_FAILURE(AskWhilePaused(*pBob, 5, "Alice", *pAlice));
             ASSERT_TRUE(pAlice->pFriends->AddBlack(6, "Bob"));
             pAlice->bPaused = false;
             ASSERT_TRUE(RoundsUntil([&] { return Relations().IsBlack(1001, 1002); }));
             BobHearsFailed();
         },
         // She saw it before her black add went out; her answer came too late.
         {0, 1, 0, 0, 0, 0, 1, false, false}},
        {"she asks a player on her own black list",
         "BLACKLIST = 1001, 1002;\n",
         [&](Player* pAlice, Player*)
         {
             ASSERT_TRUE(pAlice->pFriends->AddFriend(6, "Bob"));
             ASSERT_TRUE(RoundsUntil([&] { return Relations().IsFriend(1001, 1002); }));
         },
         {1, 0, 1, 0, 0, 0, 0, true, false}},
    };
    for (const RequestCase& kCase : kCases)
    {
        ASSERT_NO_FATAL_FAILURE(Run(kCase, true));
        EXPECT_TRUE(Relations().IsBlack(1001, 1002)) << kCase.pcName;
        EXPECT_FALSE(Relations().IsBlack(1002, 1001)) << kCase.pcName;
    }
}
