// The region's bank against client stages with their bank systems, over
// 127.0.0.1: balances on request, a save that takes the player object's
// money, withdrawals with a wrong and a right password, a transfer between
// two players with its fee, a password change; and requests sent past the
// client's checks that the bank refuses with the client's codes.
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Bank.h"
#include "Items.h"
#include "Matches.h"
#include "Players.h"
#include "Server.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "tables/FeatureTables.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "features/BankWindow.h"
#include "features/CtBankSystem.h"

#include "Score/VSvEnScoreInfo.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using Nx::bank::CtBankSystem;

namespace
{
// The fixture base supplies m_pServer, Start, Round and RoundsUntil; this file plugs its client
// stages in through DropPeers and StepPeers.
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

// Ann's player row carries 500 money and 70 game money, the amounts the save and the
// PlayerObject(5) checks start from. Each BANKS row gives account, money, game money and a
// password digest, so Ann starts with 300 and 20 and Bob with 100 and 0.
const char* const kScenario = "SERVERMANAGERID = 3;\n"
                              "GAMEBASEID = 9;\n"
                              "COMMUNITYID = 4;\n"
                              "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003;\n"
                              "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                              "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 70, 9,\n"
                              "          6, 1002, \"Bob\", 12, 0, 0, 0, 50, 0, 9,\n"
                              // Cid has no bank account.
                              "          7, 1003, \"Cid\", 12, 0, 0, 0, 50, 0, 9;\n"
                              // "Plum-Tree-77" and "bob"
                              "BANKS = 1001, 300, 20, \"3c8b02c94f248d4d9d544bd703e9f968\",\n"
                              "        1002, 100, 0, \"9f9d51bc70ef21ca5c14f307980a29d8\";\n";

// The message boxes (by content) a player sees, and the bank window.
class BankUI : public QuietClientUI, public Nx::IBankWindow
{
public:
    // Keeps only the content. With the text table built in SetUp that content is "T" plus the text
    // id, so the tests compare ids. Returns the box's index as its handle.
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        m_kBoxes.push_back(kBox.sContent);
        return int(m_kBoxes.size()) - 1;
    }
    // Hands itself over as the bank window, so balance updates reach SetBankInfo.
    Nx::IBankWindow* GetUIBank() override { return this; }
    void EnableButton(int, bool) override {}
    // Counts calls instead of storing the values. The tests read balances from CtBankSystem and
    // use this count only to know that an answer arrived.
    void SetBankInfo(uint32_t, uint32_t) override { ++m_iBalances; }

    std::vector<std::string> m_kBoxes;
    int m_iBalances = 0;
};

// The client's view of its player: values generous enough that the
// client's own checks pass and the server's decide.
class MainPlayer : public Nx::Player
{
public:
    explicit MainPlayer(const std::string& sName) : Nx::Player(nullptr), m_sName(sName) {}
    int GetLevel() const override { return 99; }
    int GetGMRight() const override { return 99; }
    int GetMoney() const override { return 1000000; }
    int GetGameMoney() const override { return 1000000; }
    void GetPlayerName(std::string& s) const override { s = m_sName; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}

private:
    std::string m_sName;
};

// Member order matters: kUI, kStage and kPlayer are declared before kBank, so they are built
// before kBank's constructor receives pointers to them, and kBank is destroyed first. The
// destructor body runs before any member is destroyed, so kBank is unregistered while both it and
// kStage still exist.
struct Client
{
    Client(int iPort, const std::string& sName, const Nx::CtTextTable* pTexts, const Nx::BankTable* pTable)
        : kStage(iPort), kPlayer(sName), kBank(&kUI, pTexts, pTable, [this] { return &kPlayer; })
    {
        kBank.SetRoomPanels(&kUI);
        kStage.RegisterSystem(&kBank);
    }
    ~Client() { kStage.UnregisterSystem(&kBank); }
    BankUI kUI;
    RegionStage kStage;
    MainPlayer kPlayer;
    CtBankSystem kBank;
};

class BankRoadTest : public RoadFixture
{
protected:
    virtual const char* ScenarioText() const { return kScenario; }
    // Clearing the list destroys each Client and so unregisters its bank system from its stage.
    void DropPeers() override { m_kClients.clear(); }
    // Advances every client stage with the fixture's round count and time step, so the clients
    // move in step with the server.
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kClients)
            p->kStage.Step(m_iCount, fDt);
    }
    // Both helpers read region 0, where the clients land. FindPlayer's result is dereferenced
    // directly, so the id must belong to a scenario player in that region.
    BankService& Bank() { return m_pServer->GetRegion(0).GetBank(); }
    ServerPlayerObject& PlayerObject(int iPlayerID) { return *m_pServer->GetRegion(0).FindPlayer(iPlayerID); }

    // Connects a new client through the master login port and waits until the server's bank shows
    // the account online and the client has a region stub. EXPECT is used because ASSERT cannot
    // return from a function that returns a reference. Each Client sits behind a unique_ptr, so
    // the reference stays valid as later joins grow m_kClients.
    Client& Join(int iAccountID, const std::string& sName)
    {
        m_kClients.push_back(
            std::make_unique<Client>(m_pServer->GetMasterLoginPort(), sName, &m_kTexts, &m_kTable));
        Client& c = *m_kClients.back();
        EXPECT_TRUE(c.kStage.Initialize());
        EXPECT_TRUE(c.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(
            RoundsUntil([&] { return Bank().IsOnline(iAccountID) && c.kStage.GetRegionStub() != nullptr; }));
        return c;
    }
    // Runs until the client saw one more box; that box.
    std::string NextBox(Client& c)
    {
        // If the wait runs out, the failed EXPECT is recorded and an empty string comes back, so
        // the caller's comparison with a text id fails as well.
        const size_t uBefore = c.kUI.m_kBoxes.size();
        EXPECT_TRUE(RoundsUntil([&] { return c.kUI.m_kBoxes.size() > uBefore; }));
        return c.kUI.m_kBoxes.size() > uBefore ? c.kUI.m_kBoxes.back() : std::string();
    }
    // Twenty rounds with no condition, for places where pending traffic must finish but there is
    // nothing specific to wait for.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            Round();
    }

    void SetUp() override
    {
        RoadFixture::SetUp();
        // Each text says its id.
        std::string sTexts = "Table: 0\nDimension: 2,32,2\nRawData:\n";
        for (int iID : {10905, 10906, 10907, 10908, 10909, 10910, 10911, 10912, 20092, 10918, 10919,
                        10920, 10921, 10922, 10923, 10924, 10925, 10926, 10936, 10938, 10939, 10940,
                        10941, 10942, 10943, 10944, 10945, 10946, 10951, 10952, 10953, 10954})
            sTexts += "\"" + std::to_string(iID) + "\",\"T" + std::to_string(iID) + "\",\n";
        // Commas separate every cell, across the lines too: none after the last.
        sTexts.resize(sTexts.size() - 2);
        const std::string sPath = m_kFolder / "text.tab";
        ASSERT_TRUE(dvtest::PutFile(sPath, sTexts));
        // On failure the message shows the first collected report's title and text, if there is
        // one.
        ASSERT_TRUE(m_kTexts.LoadTable(sPath.c_str(), 0))
            << (m_reports.Count() ? m_reports.All()[0].sTitle + m_reports.All()[0].sText : std::string());
        ASSERT_TRUE(m_kTable.LoadTable(DV_SOURCE_DIR "/data/table/bank.tab", 0));
        std::string sError;
        // ScenarioText is virtual, so PurseRoadTest can swap the scenario and reuse this SetUp
        // unchanged.
        ASSERT_TRUE(ParseScenario(ScenarioText(), "bank.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        // Clients may only join once the server reports ready.
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }

    // Collects the reports filed during a test; the first test scans them for passwords and
    // digests and requires at least one report.
    FileReports m_reports;
    dvtest::ScratchFolder m_kFolder{"dv_bankroad"};
    Nx::CtTextTable m_kTexts;
    Nx::BankTable m_kTable;
    // Declared after the tables its clients point to, so on destruction the clients go first.
    std::vector<std::unique_ptr<Client>> m_kClients;
};
} // namespace

TEST_F(BankRoadTest, BalancesSavesWithdrawalsTransfersAndPasswords)
{
    Client& kAnn = Join(1001, "Ann");
    Client& kBob = Join(1002, "Bob");
    // The first balances come from Ann's BANKS row: 300 and 20.
    ASSERT_TRUE(kAnn.kBank.RequestBankInfo());
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kUI.m_iBalances > 0; }));
    EXPECT_EQ(300u, kAnn.kBank.GetBankMoney());
    EXPECT_EQ(20u, kAnn.kBank.GetBankGameMoney());

    // A save takes the player object's money into the bank.
    ASSERT_TRUE(kAnn.kBank.Save(100, 0));
    EXPECT_EQ("T10905", NextBox(kAnn));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kBank.GetBankMoney() == 400u; }));
    EXPECT_EQ(400, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));

    // A wrong password, then the right one.
    ASSERT_TRUE(kAnn.kBank.Withdraw(50, 0, "wrong"));
    EXPECT_EQ("T10923", NextBox(kAnn));
    EXPECT_EQ(400, Bank().FindAccount(1001)->iMoney);
    // With the right password, 50 leaves the bank (400 to 350) and reaches the player object (400
    // to 450).
    ASSERT_TRUE(kAnn.kBank.Withdraw(50, 0, "Plum-Tree-77"));
    EXPECT_EQ("T10918", NextBox(kAnn));
    EXPECT_EQ(350, Bank().FindAccount(1001)->iMoney);
    EXPECT_EQ(450, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.kBank.GetBankMoney() == 350u; }));

    // A transfer of 100 at the sample rate 0.01 costs Ann 101; Bob asks for
    // his balances and sees no box.
    ASSERT_TRUE(kBob.kBank.RequestBankInfo());
    ASSERT_TRUE(RoundsUntil([&] { return kBob.kUI.m_iBalances > 0; }));
    const int iBobBalances = kBob.kUI.m_iBalances;
    // The arithmetic: a fee of 1% of 100 is 1, so 101 comes off Ann's 350, leaving 249, while Bob
    // receives only the 100, going from 100 to 200.
    ASSERT_TRUE(kAnn.kBank.Transfer("Bob", 100, 0, "Plum-Tree-77"));
    EXPECT_EQ("T10936", NextBox(kAnn));
    EXPECT_EQ(249, Bank().FindAccount(1001)->iMoney);
    EXPECT_EQ(200, Bank().FindAccount(1002)->iMoney);
    // Bob's client gets a new balance update without asking again; the count passing iBobBalances
    // shows it.
    ASSERT_TRUE(RoundsUntil([&] { return kBob.kUI.m_iBalances > iBobBalances; }));
    EXPECT_EQ(200u, kBob.kBank.GetBankMoney());
    EXPECT_TRUE(kBob.kUI.m_kBoxes.empty());

    // A password change makes the old password fail; only digests are kept.
    ASSERT_TRUE(kAnn.kBank.ChangePassword("Plum-Tree-77", "new"));
    EXPECT_EQ("T10952", NextBox(kAnn));
    // The bank stores DigestPassword's output, so the expected value is computed the same way.
    EXPECT_EQ(CtBankSystem::DigestPassword("new"), Bank().FindAccount(1001)->sDigest);
    // The old password now fails a withdrawal, and a change that presents the old password gets
    // its own refusal text.
    ASSERT_TRUE(kAnn.kBank.Withdraw(10, 0, "Plum-Tree-77"));
    EXPECT_EQ("T10923", NextBox(kAnn));
    ASSERT_TRUE(kAnn.kBank.ChangePassword("Plum-Tree-77", "other"));
    EXPECT_EQ("T10953", NextBox(kAnn));
    // Nothing either side logged holds a password or a digest.
    for (const FileReport& r : m_reports.All())
        for (const std::string& sSecret :
             {std::string("Plum-Tree-77"), CtBankSystem::DigestPassword("Plum-Tree-77"),
              CtBankSystem::DigestPassword("new")})
            EXPECT_EQ(std::string::npos, (r.sTitle + r.sText).find(sSecret)) << r.sText;
    // Requires at least one report, so the scan above actually checked something.
    EXPECT_GT(m_reports.Count(), 0u);
}

TEST_F(BankRoadTest, RequestsPastTheClientsChecksMoveNothing)
{
    Client& kAnn = Join(1001, "Ann");
    Join(1002, "Bob");
    Settle();
    // Each case builds a raw request as the client's bank system would, but with values that
    // system would refuse to send, and names the refusal text expected back. The password fields
    // hold digests, the form the bank stores.
    struct Case
    {
        const char* pcWhat;
        std::function<TDsMsg*()> make;
        const char* pcBox;
    };
    const Case kCases[] = {
        {"a save above the player's money",
         []
         {
             auto* p = new Nx::BANKMSG_CC_SAVE();
             // 501 is one more than Ann's 500 on the player object.
             p->m_uMoney = 501;
             return p;
         },
         "T10906"},
        {"a withdrawal above the bank balance",
         []
         {
             auto* p = new Nx::BANKMSG_CC_WITHDRAW();
             // 301 is one more than her bank balance of 300.
             p->m_uMoney = 301;
             p->m_strPassword = CtBankSystem::DigestPassword("Plum-Tree-77");
             return p;
         },
         "T10919"},
        {"a transfer to oneself",
         []
         {
             auto* p = new Nx::BANKMSG_CC_TRANSFER();
             p->m_strReceiver = "Ann";
             p->m_uMoney = 100;
             p->m_strPassword = CtBankSystem::DigestPassword("Plum-Tree-77");
             return p;
         },
         "T10942"},
        {"a transfer to nobody",
         []
         {
             auto* p = new Nx::BANKMSG_CC_TRANSFER();
             p->m_strReceiver = "Zed";
             p->m_uMoney = 100;
             p->m_strPassword = CtBankSystem::DigestPassword("Plum-Tree-77");
             return p;
         },
         "T10941"},
        {"a save of a negative amount",
         []
         {
             auto* p = new Nx::BANKMSG_CC_SAVE();
             // Read as a signed 32-bit value this is -256, a negative amount.
             p->m_uMoney = 0xFFFFFF00u;
             return p;
         },
         "T10908"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // The message stays owned here and is deleted when this iteration ends.
        std::unique_ptr<TDsMsg> pMsg(c.make());
        ASSERT_TRUE(kAnn.kStage.SendToRegion(pMsg.get()));
        EXPECT_EQ(c.pcBox, NextBox(kAnn));
        // After every refusal the balances are still the scenario's: Ann 300 in the bank and 500
        // on the player, Bob 100 in the bank.
        EXPECT_EQ(300, Bank().FindAccount(1001)->iMoney);
        EXPECT_EQ(100, Bank().FindAccount(1002)->iMoney);
        EXPECT_EQ(500, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_MONEY));
    }
}

// A player without a bank account still gets an answer to each request (the
// client's button waits for it): the request's general failure, and empty
// balances.
TEST_F(BankRoadTest, RequestsOfAPlayerWithoutABankAccountGetTheGeneralFailure)
{
    Join(1001, "Ann");
    Join(1002, "Bob");
    Client& kCid = Join(1003, "Cid");
    Settle();
    // Confirms the premise: account 1003 has no BANKS row.
    ASSERT_EQ(nullptr, Bank().FindAccount(1003));
    const std::string sDigest = CtBankSystem::DigestPassword("Plum-Tree-77");
    struct Case
    {
        const char* pcWhat;
        std::function<TDsMsg*()> make;
        const char* pcBox;
    };
    const Case kCases[] = {
        {"a save",
         []
         {
             auto* p = new Nx::BANKMSG_CC_SAVE();
             p->m_uMoney = 10;
             return p;
         },
         "T10912"},
        {"a withdrawal",
         [&]
         {
             auto* p = new Nx::BANKMSG_CC_WITHDRAW();
             p->m_uMoney = 10;
             p->m_strPassword = sDigest;
             return p;
         },
         "T10926"},
        {"a transfer",
         [&]
         {
             auto* p = new Nx::BANKMSG_CC_TRANSFER();
             p->m_strReceiver = "Ann";
             p->m_uMoney = 100;
             p->m_strPassword = sDigest;
             return p;
         },
         "T10946"},
        {"a password change",
         [&]
         {
             auto* p = new Nx::BANKMSG_CC_CHANGEPSW();
             p->m_strOld = sDigest;
             p->m_strNew = sDigest;
             return p;
         },
         "T10954"},
    };
    // The makers that capture sDigest by reference are called inside this loop, while sDigest is
    // still in scope.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        std::unique_ptr<TDsMsg> pMsg(c.make());
        ASSERT_TRUE(kCid.kStage.SendToRegion(pMsg.get()));
        EXPECT_EQ(c.pcBox, NextBox(kCid));
        // No request creates an account for Cid, and none moves Ann's bank money or Cid's 50 on
        // the player object.
        EXPECT_EQ(nullptr, Bank().FindAccount(1003));
        EXPECT_EQ(300, Bank().FindAccount(1001)->iMoney);
        EXPECT_EQ(50, PlayerObject(7).GetInt(Nx::PLAYER_INDEX_MONEY));
    }
    ASSERT_TRUE(kCid.kBank.RequestBankInfo());
    ASSERT_TRUE(RoundsUntil([&] { return kCid.kUI.m_iBalances > 0; }, 200));
    // The balance answer for an account-less player still arrives, with both values 0.
    EXPECT_EQ(0u, kCid.kBank.GetBankMoney());
    EXPECT_EQ(0u, kCid.kBank.GetBankGameMoney());
}

namespace
{
// Two regions; Ann's client lands in the first. She holds a horn (1001),
// keeps 300 and 20 in the bank and has a record of app 1.
const char* const kTwoRegions = "SERVERMANAGERID = 3;\n"
                                "GAMEBASEID = 9;\n"
                                "COMMUNITYID = 4;\n"
                                "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\",\n"
                                "          8, 9, \"Hall\", \"scene/hall.scn\";\n"
                                "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 70, 9,\n"
                                "          6, 1002, \"Bob\", 12, 0, 0, 0, 50, 0, 9;\n"
                                "BANKS = 1001, 300, 20, \"3c8b02c94f248d4d9d544bd703e9f968\",\n"
                                "        1002, 100, 0, \"9f9d51bc70ef21ca5c14f307980a29d8\";\n"
                                "ITEMBAGS = 1001, 0, 8;\n"
                                "ITEMS = 1001, 0, 0, 1001, 1;\n"
                                "SCORES = 1001, 1, 500, 20, 10, 6, 3, 0;\n";

// Only the scenario changes. SetUp, Join and the helpers come from BankRoadTest, and clients still
// land in region 0.
class PurseRoadTest : public BankRoadTest
{
protected:
    const char* ScenarioText() const override { return kTwoRegions; }
};
} // namespace

// An account owns one purse: money, game money, the bank, the bags and the
// score records changed through one region's objects are what every
// region's objects read, whichever region the client is in.
TEST_F(PurseRoadTest, WhatOneRegionChangesIsWhatEveryRegionReads)
{
    ASSERT_EQ(2u, m_pServer->GetRegionCount());
    Client& kAnn = Join(1001, "Ann");
    ASSERT_TRUE(m_pServer->GetRegion(0).GetBank().IsOnline(1001));
    RegionApp& kFirst = m_pServer->GetRegion(0);
    RegionApp& kSecond = m_pServer->GetRegion(1);
    // iScore is -1 when no score record is found.
    struct Holdings
    {
        int iMoney, iGameMoney, iBank, iBankGame, iHorns, iAmulets, iScore;
    };
    struct Step
    {
        const char* pcWhat;
        std::function<void()> act;
        Holdings kThen;
    };
    // Steps run in order on one server, so each expected row is the state after every step so far.
    // For example, the save of 100 and 5 takes money from 500 to 400 and game money from 70 to 65,
    // and the bank from 300 to 400 and from 20 to 25. Horns go from 1 to 4 after the grant of 3,
    // then to 2 after 2 are taken.
    const std::vector<Step> kSteps = {
        {"nothing yet", [] {}, {500, 70, 300, 20, 1, 0, 500}},
        {"a save by the client in the first region",
         [&]
         {
             ASSERT_TRUE(kAnn.kBank.Save(100, 5));
             EXPECT_EQ("T10905", NextBox(kAnn));
         },
         {400, 65, 400, 25, 1, 0, 500}},
        {"game money set on the second region's player",
         [&] { kSecond.FindPlayer(5)->SetInt(Nx::PLAYER_INDEX_GAME_MONEY, 55); },
         {400, 55, 400, 25, 1, 0, 500}},
        {"money set on the first region's player",
         [&] { kFirst.FindPlayer(5)->SetInt(Nx::PLAYER_INDEX_MONEY, 390); },
         {390, 55, 400, 25, 1, 0, 500}},
        {"horns granted by the second region",
         [&] { ASSERT_TRUE(kSecond.GetItems()->Grant(1001, 1001, 3)); },
         {390, 55, 400, 25, 4, 0, 500}},
        {"horns taken by the first region",
         [&] { ASSERT_TRUE(kFirst.GetItems()->Take(1001, 1001, 2)); },
         {390, 55, 400, 25, 2, 0, 500}},
        {"amulets granted by the server, once",
         [&] { ASSERT_TRUE(m_pServer->GrantItem(1001, 1003, 2)); },
         {390, 55, 400, 25, 2, 2, 500}},
        {"the score record erased by the second region",
         [&] { ASSERT_TRUE(kSecond.GetMatches().EraseScore(1001, 1)); },
         {390, 55, 400, 25, 2, 2, -1}},
    };
    for (const Step& kStep : kSteps)
    {
        SCOPED_TRACE(kStep.pcWhat);
        // An ASSERT inside a step's lambda only returns from the lambda, so
        // ASSERT_NO_FATAL_FAILURE is what stops the loop when one fails.
        ASSERT_NO_FATAL_FAILURE(kStep.act());
        // Gives the change time to spread between the regions before either region is read.
        Settle();
        // Both regions are checked after every step, whichever region made the change.
        for (RegionApp* pRegion : {&kFirst, &kSecond})
        {
            SCOPED_TRACE(pRegion->GetRegion().sName);
            const Holdings& k = kStep.kThen;
            ServerPlayerObject* pAnn = pRegion->FindPlayer(5);
            ASSERT_NE(nullptr, pAnn);
            EXPECT_EQ(k.iMoney, pAnn->GetInt(Nx::PLAYER_INDEX_MONEY));
            EXPECT_EQ(k.iGameMoney, pAnn->GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
            const BankService::Account* pBank = pRegion->GetBank().FindAccount(1001);
            ASSERT_NE(nullptr, pBank);
            EXPECT_EQ(k.iBank, pBank->iMoney);
            EXPECT_EQ(k.iBankGame, pBank->iGameMoney);
            EXPECT_EQ(uint32_t(k.iHorns), pRegion->GetItems()->CountOf(1001, 1001));
            EXPECT_EQ(uint32_t(k.iAmulets), pRegion->GetItems()->CountOf(1001, 1003));
            const VSvEnScoreInfo* pScore = pRegion->GetMatches().FindScore(1001, 1);
            EXPECT_EQ(k.iScore, pScore ? pScore->GetScore() : -1);
        }
    }
    // Bob's purse is his own.
    EXPECT_EQ(50, kSecond.FindPlayer(6)->GetInt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ(100, kSecond.GetBank().FindAccount(1002)->iMoney);
}
