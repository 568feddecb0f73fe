// The player facade over a real entity, the three player kinds and the score
// records, with recording doubles for the stages and the room panels, and
// the program's client with a recording UI for the panels' refresh order.
#include "stages/CtClient.h"
#include "stages/CtStage.h"
#include "player/NetEntity.h"
#include "player/Player.h"
#include "player/PlayerKinds.h"
#include "base/Settings.h"

#include "ClientRecorders.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using ClientTest::RecordingHost;
using ClientTest::RecordingLobbyStage;
using ClientTest::RecordingRegionStage;
using Nx::CtLobbyPlayer;
using Nx::CtMainPlayer;
using Nx::CtPlayer;
using Nx::NetEntity;

TEST(PlayerFacadeTest, VipEffectSetsKindThenLengthAndAdds)
{
    NetEntity entity(1);
    CtPlayer player(nullptr, &entity);
    // Writes kind 2 to buff slot 0 and the length 600 to that slot's frame.
    player.SetVIPTimeLen(600, 2);
    EXPECT_EQ(player.GetBuff(0), 2);
    EXPECT_EQ(player.GetBuffFrame(0), 600);
    EXPECT_EQ(player.GetVIPTimeLen(2), 600);
    // Asking with another kind reads 0: the length belongs to the kind stored in the slot.
    EXPECT_EQ(player.GetVIPTimeLen(3), 0);
    EXPECT_TRUE(player.IsVIP(2));
    player.AddVIPTimeLen(100, 2);
    // Same kind adds: 600 + 100 = 700.
    EXPECT_EQ(player.GetVIPTimeLen(2), 700);
    // Another kind starts from 0 and replaces the old one.
    player.AddVIPTimeLen(100, 3);
    EXPECT_EQ(player.GetBuff(0), 3);
    EXPECT_EQ(player.GetVIPTimeLen(3), 100);
    EXPECT_EQ(player.GetVIPTimeLen(2), 0);
    // A sum past the int range stops at its bound instead of wrapping.
    player.SetVIPTimeLen(INT_MAX - 1, 3);
    player.AddVIPTimeLen(100, 3);
    EXPECT_EQ(player.GetVIPTimeLen(3), INT_MAX);
}

TEST(PlayerFacadeTest, EachEffectUsesItsSlot)
{
    // One effect: its slot and its set, add, get and test members.
    struct Effect
    {
        int iSlot;
        void (Nx::Player::*pfnSet)(int, int);
        void (Nx::Player::*pfnAdd)(int, int);
        int (Nx::Player::*pfnGet)(int) const;
        bool (Nx::Player::*pfnIs)(int) const;
    };
    // Slots 0 to 4 in order: VIP, pig head, no-entry, shut-up, god-bless.
    const Effect effects[] = {
        {0, &Nx::Player::SetVIPTimeLen, &Nx::Player::AddVIPTimeLen, &Nx::Player::GetVIPTimeLen,
         &Nx::Player::IsVIP},
        {1, &Nx::Player::SetBufferPigTimeLen, &Nx::Player::AddBufferPigTimeLen,
         &Nx::Player::GetBufferPigTimeLen, &Nx::Player::IsBuffPig},
        {2, &Nx::Player::SetBufferNoentryTimeLen, &Nx::Player::AddBufferNoentryTimeLen,
         &Nx::Player::GetBufferNoentryTimeLen, &Nx::Player::IsBufferNoentry},
        {3, &Nx::Player::SetBufferShutupTimeLen, &Nx::Player::AddBufferShutupTimeLen,
         &Nx::Player::GetBufferShutupTimeLen, &Nx::Player::IsBufferShutup},
        {4, &Nx::Player::SetBufferGodblessTimeLen, &Nx::Player::AddBufferGodblessTimeLen,
         &Nx::Player::GetBufferGodblessTimeLen, &Nx::Player::IsBufferGodbless},
    };
    for (const Effect& e : effects)
    {
        NetEntity entity(1);
        CtPlayer player(nullptr, &entity);
        (player.*e.pfnSet)(40, 6);
        (player.*e.pfnAdd)(2, 6);
        EXPECT_EQ(entity.GetBuff(e.iSlot), 6) << e.iSlot;
        // 40 + 2 = 42 frames under kind 6.
        EXPECT_EQ(entity.GetBuffFrame(e.iSlot), 42) << e.iSlot;
        EXPECT_EQ((player.*e.pfnGet)(6), 42) << e.iSlot;
        EXPECT_TRUE((player.*e.pfnIs)(6)) << e.iSlot;
        (player.*e.pfnSet)(-1, 6);
        EXPECT_FALSE((player.*e.pfnIs)(6)) << e.iSlot;
        // Over all 16 slots, kind plus frame is 6 + (-1) = 5 in the effect's slot and 0 elsewhere,
        // so no setter touches another slot.
        for (int iOther = 0; iOther < 16; ++iOther)
        {
            const int iExpected = iOther == e.iSlot ? 6 + (-1) : 0;
            EXPECT_EQ(entity.GetBuff(iOther) + entity.GetBuffFrame(iOther), iExpected) << e.iSlot;
        }
    }
}

TEST(PlayerFacadeTest, ExperienceEffectAddsLengthAndMultiplier)
{
    NetEntity entity(1);
    CtPlayer player(nullptr, &entity);
    // The experience effect lives in slot 5; each add adds the length to the frame and the
    // multiplier to the kind: 30 + 30 = 60 frames and 2 + 2 = 4 times.
    player.AddBufferExpTimeLen(30, 2);
    player.AddBufferExpTimeLen(30, 2);
    EXPECT_EQ(player.GetBuffFrame(5), 60);
    EXPECT_EQ(player.GetBuff(5), 4);
    EXPECT_EQ(player.GetBufferExpTimes(), 4);
    // With no frames left the multiplier reads 0, though the kind still holds 4.
    player.SetBuffFrame(5, 0);
    EXPECT_EQ(player.GetBufferExpTimes(), 0);
}

TEST(PlayerFacadeTest, IconRuleFollowsPigHeadUnlessGodBlessed)
{
    NetEntity entity(1);
    CtPlayer player(nullptr, &entity);
    player.SetIcon(9);
    EXPECT_EQ(player.GetIcon(), 9);
    // A non-zero kind in slot 1 replaces the shown icon; the stored icon 9 is kept underneath.
    player.SetBuff(1, 57);
    EXPECT_EQ(player.GetIcon(), 57);
    EXPECT_EQ(player.GetStoredIcon(), 9);
    // An active god-bless shows the stored icon again; length 0 ends it and the pig head returns.
    player.SetBufferGodblessTimeLen(10, 1);
    EXPECT_EQ(player.GetIcon(), 9);
    player.SetBufferGodblessTimeLen(0, 1);
    EXPECT_EQ(player.GetIcon(), 57);
    // Clearing the pig kind brings back the stored icon.
    player.SetBuff(1, 0);
    EXPECT_EQ(player.GetIcon(), 9);
}

TEST(PlayerFacadeTest, StatusTests)
{
    struct Row
    {
        int iStatus;
        bool bFree, bLookon, bWaiting, bWaitJoin, bWaitStart, bReady, bFight, bGameOver, bInGame;
    };
    // Status 3 meets none of the tests, 6 is only ready, 7 is fight and in game, 8 is game over
    // and in game; InGame holds only for 7 and 8 here.
    const Row rows[] = {
        {0, true, false, false, false, false, false, false, false, false},
        {1, false, true, false, false, false, false, false, false, false},
        {3, false, false, false, false, false, false, false, false, false},
        {6, false, false, false, false, false, true, false, false, false},
        {7, false, false, false, false, false, false, true, false, true},
        {8, false, false, false, false, false, false, false, true, true},
    };
    for (const Row& r : rows)
    {
        NetEntity entity(1);
        CtPlayer player(nullptr, &entity);
        player.SetGameStatusType(r.iStatus);
        SCOPED_TRACE(r.iStatus);
        EXPECT_EQ(player.InFree(), r.bFree);
        EXPECT_EQ(player.IsLookon(), r.bLookon);
        EXPECT_EQ(player.InWaiting(), r.bWaiting);
        EXPECT_EQ(player.InWaitJoin(), r.bWaitJoin);
        EXPECT_EQ(player.InWaitStart(), r.bWaitStart);
        EXPECT_EQ(player.InReady(), r.bReady);
        EXPECT_EQ(player.InFight(), r.bFight);
        EXPECT_EQ(player.InGameOver(), r.bGameOver);
        EXPECT_EQ(player.InGame(), r.bInGame);
    }
}

TEST(PlayerFacadeTest, OnlineFlagAndForwarding)
{
    NetEntity entity(1);
    CtPlayer player(nullptr, &entity);
    player.SetOnline(false);
    // The flag is stored on the entity as 0 or 1.
    EXPECT_EQ(entity.GetOnline(), 0);
    player.SetOnline(true);
    EXPECT_EQ(entity.GetOnline(), 1);
    EXPECT_TRUE(player.IsOnline());
    player.setJob(12);
    player.SetDeskID(4);
    player.SetPlayerName("Carol");
    player.SetBaseValue(8);
    std::string sName;
    player.GetPlayerName(sName);
    EXPECT_EQ(entity.getJob(), 12);
    EXPECT_EQ(player.GetDeskID(), 4);
    EXPECT_EQ(sName, "Carol");
    // SetBaseValue writes through to the entity's element 3.
    EXPECT_EQ(entity.GetElement3(), 8);
    EXPECT_EQ(player.GetNetEntity(), &entity);
    // Clamping is the entity's.
    player.SetLevel(500);
    EXPECT_EQ(player.GetLevel(), 99);
}

TEST(PlayerFacadeTest, PlayerWithoutEntityAnswersNeutrally)
{
    // Without an entity every setter is ignored and every getter answers zero; the status reads as
    // free.
    CtPlayer player(nullptr, nullptr);
    player.SetLevel(5);
    player.SetState(3);
    player.SetBuff(0, 3);
    player.SetVIPTimeLen(100, 3);
    player.AddBufferExpTimeLen(10, 1);
    std::string sName = "stale";
    player.GetPlayerName(sName);
    // The out-string is overwritten with an empty name, not left as it was.
    EXPECT_EQ(sName, "");
    EXPECT_EQ(player.GetLevel(), 0);
    EXPECT_EQ(player.GetEntityID(), 0);
    EXPECT_EQ(player.GetUID(), 0);
    EXPECT_EQ(player.GetIcon(), 0);
    EXPECT_FALSE(player.IsVIP(3));
    EXPECT_FALSE(player.IsOnline());
    EXPECT_TRUE(player.InFree());
}

TEST(PlayerKindsTest, LinkIsSetByThePlayerAndClearedWhenItGoes)
{
    NetEntity entity(1);
    {
        // Constructing the player links the entity to it; the destructor at the block's end clears
        // the link.
        CtPlayer player(nullptr, &entity);
        EXPECT_EQ(entity.GetPlayer(), &player);
    }
    EXPECT_EQ(entity.GetPlayer(), nullptr);

    // The other way round: a player whose entity went answers neutrally.
    auto pEntity = std::make_unique<NetEntity>(1);
    CtPlayer player(nullptr, pEntity.get());
    pEntity->SetLevel(40);
    EXPECT_EQ(player.GetLevel(), 40);
    // Destroying the entity clears the player's pointer, after which its level reads 0.
    pEntity.reset();
    EXPECT_EQ(player.GetNetEntity(), nullptr);
    EXPECT_EQ(player.GetLevel(), 0);
}

namespace
{
// What a change of one element on a player of a kind reaches, with the
// current stage either the region stage or another (lobby) stage.
std::vector<std::string> ChangeOn(bool bMain, bool bInRegion, int iIndex)
{
    // The region stage writes into the host's own list, so its change entries interleave with the
    // panel calls in the order they happen.
    RecordingHost host;
    RecordingRegionStage region(host.calls);
    RecordingLobbyStage lobby;
    // pStage selects which stage counts as current for the change.
    host.pStage = bInRegion ? static_cast<VSvCtClient*>(&region) : static_cast<VSvCtClient*>(&lobby);
    NetEntity entity(1);
    // Built only to link the player to the entity; it stays alive until the calls are returned.
    std::unique_ptr<CtPlayer> pPlayer(bMain ? new CtMainPlayer(nullptr, &entity)
                                            : new CtPlayer(nullptr, &entity));
    // Announcing an element with its current value is enough to run the change handling.
    entity.OnSyncElementChanged(iIndex, entity.GetElementAt(iIndex));
    return host.calls;
}
} // namespace

TEST(PlayerKindsTest, ChangesReachPanelsAndRegionStage)
{
    typedef std::vector<std::string> Calls;
    struct Case
    {
        const char* pcWhat;
        bool bMain, bInRegion;
        int iIndex;
        Calls expected;
    };
    // "changed:i/e" holds the index and the element's id. Main money and game money refresh money
    // first and then the region hears; in the lobby only the main player's money refreshes;
    // another player's money never refreshes panels.
    const Case cases[] = {
        {"main money in region", true, true, Nx::PLAYER_INDEX_MONEY, {"money", "changed:18/44"}},
        {"main game money in region", true, true, Nx::PLAYER_INDEX_GAME_MONEY, {"money", "changed:37/25"}},
        {"main level in region", true, true, Nx::PLAYER_INDEX_LEVEL, {"changed:14/8"}},
        {"other money in region", false, true, Nx::PLAYER_INDEX_MONEY, {"changed:18/44"}},
        {"other buff frame in region", false, true, 77, {"changed:77/76"}},
        {"main money in lobby", true, false, Nx::PLAYER_INDEX_MONEY, {"money"}},
        {"main level in lobby", true, false, Nx::PLAYER_INDEX_LEVEL, {}},
        {"other money in lobby", false, false, Nx::PLAYER_INDEX_MONEY, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeOn(c.bMain, c.bInRegion, c.iIndex), c.expected) << c.pcWhat;
}

namespace
{
// Stages of the program's client: only the region one hears of player
// changes, and it records them in the client's call list.
class PlainStage : public Nx::CtStage
{
public:
    explicit PlainStage(int iCode) : Nx::CtStage(iCode) {}
    TUtString GetAppName() override { return "plain"; }
    bool Initialize() override { return true; }
};

class RegionEventsStage : public PlainStage, public Nx::RegionPlayerEvents
{
public:
    // Registers as the region stage and records each change into the shared call list.
    explicit RegionEventsStage(ClientTest::Calls& rCalls) : PlainStage(Nx::STAGE_REGION), m_rCalls(rCalls) {}
    void OnPlayerCreated(Nx::Player*) override {}
    void OnPlayerRemoved(Nx::Player*) override {}
    void OnPlayerAttributeChanged(Nx::Player*, int iIndex, TScElement* pElement) override
    {
        // Records the index and the element's own id, for example changed:18/44.
        m_rCalls.push_back("changed:" + std::to_string(iIndex) + "/" +
                           std::to_string(pElement->GetElementID()));
    }

private:
    ClientTest::Calls& m_rCalls;
};

// The program's client (gClient) on recording engine objects and UI, in
// the lobby or the region stage: the players reach its UI through the
// client's own host.
class PlayerKindsInClient : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both singletons are reset first, so settings from earlier tests do not leak in.
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        Option::Instance().single = false;
        // The engine records into m_kCalls, the same list the region stage writes, so panel
        // refreshes and stage events share one order.
        m_pClient = std::make_unique<Nx::CtClient>(
            std::unique_ptr<Nx::ClientEngine>(new ClientTest::RecordingEngine(m_kCalls)));
        ASSERT_TRUE(m_pClient->Initialize());
        // Player code reaches the UI through gClient, so it must point at this client for the
        // test.
        gClient = m_pClient.get();
        // With these makers a stage switch builds the stages above instead of the program's own.
        Nx::RegisterStageMaker(Nx::STAGE_LOBBY, [] { return std::make_unique<PlainStage>(Nx::STAGE_LOBBY); });
        Nx::RegisterStageMaker(Nx::STAGE_REGION,
                               [this] { return std::make_unique<RegionEventsStage>(m_kCalls); });
    }
    void TearDown() override
    {
        // The client goes before gClient is cleared, and the makers are removed, so later tests
        // see neither; WithoutClientChangesGoNowhere asserts gClient is null.
        m_pClient.reset();
        gClient = nullptr;
        Nx::RegisterStageMaker(Nx::STAGE_LOBBY, nullptr);
        Nx::RegisterStageMaker(Nx::STAGE_REGION, nullptr);
        Option::Instance().Reset();
    }
    void SwitchTo(int iCode)
    {
        m_pClient->SetNextStage(iCode);
        // The switch takes effect on a frame tick, driven here by one timer call of 1/60 s.
        m_pClient->OnTimer(m_pClient->GetFrameTimer(), 1, 1.0f / 60);
        ASSERT_EQ(m_pClient->GetCurrentStageType(), iCode);
    }

    ClientTest::Calls m_kCalls;
    std::unique_ptr<Nx::CtClient> m_pClient;
};
} // namespace

TEST_F(PlayerKindsInClient, MoneyRefreshesBagMarketBankOnceThenTheRegionHears)
{
    struct Case
    {
        const char* pcWhat;
        int iStage;
        bool bMain;
        int iIndex;
        ClientTest::Calls expected;
    };
    // The three panels refresh in this order: bag, market, bank.
    const ClientTest::Calls kRefresh = {"ui item bag money", "ui market money", "ui bank money"};
    auto RefreshThen = [&kRefresh](const char* pcChange)
    {
        ClientTest::Calls kCalls = kRefresh;
        kCalls.push_back(pcChange);
        return kCalls;
    };
    const Case cases[] = {
        {"main money in region", Nx::STAGE_REGION, true, Nx::PLAYER_INDEX_MONEY,
         RefreshThen("changed:18/44")},
        {"main game money in region", Nx::STAGE_REGION, true, Nx::PLAYER_INDEX_GAME_MONEY,
         RefreshThen("changed:37/25")},
        {"main level in region", Nx::STAGE_REGION, true, Nx::PLAYER_INDEX_LEVEL, {"changed:14/8"}},
        {"other money in region", Nx::STAGE_REGION, false, Nx::PLAYER_INDEX_MONEY, {"changed:18/44"}},
        {"main money in lobby", Nx::STAGE_LOBBY, true, Nx::PLAYER_INDEX_MONEY, kRefresh},
        {"main game money in lobby", Nx::STAGE_LOBBY, true, Nx::PLAYER_INDEX_GAME_MONEY, kRefresh},
        {"main level in lobby", Nx::STAGE_LOBBY, true, Nx::PLAYER_INDEX_LEVEL, {}},
        {"other money in lobby", Nx::STAGE_LOBBY, false, Nx::PLAYER_INDEX_MONEY, {}},
    };
    for (const Case& c : cases)
    {
        // Each case switches stage first, so a case sees only its own stage.
        SwitchTo(c.iStage);
        NetEntity entity(1);
        std::unique_ptr<CtPlayer> pPlayer(c.bMain ? new CtMainPlayer(nullptr, &entity)
                                                  : new CtPlayer(nullptr, &entity));
        // Cleared after the switch and the player's creation, so only the change's calls are
        // compared.
        m_kCalls.clear();
        entity.OnSyncElementChanged(c.iIndex, entity.GetElementAt(c.iIndex));
        EXPECT_EQ(m_kCalls, c.expected) << c.pcWhat;
    }
}

TEST(PlayerKindsTest, WithoutClientChangesGoNowhere)
{
    // No host installed and no client: the client's host has no stage and no UI.
    ASSERT_EQ(gClient, nullptr);
    NetEntity entity(1);
    CtMainPlayer player(nullptr, &entity);
    // Each call must return without effect; SUCCEED marks reaching the end.
    entity.OnSyncElementChanged(Nx::PLAYER_INDEX_MONEY, entity.GetElementAt(Nx::PLAYER_INDEX_MONEY));
    entity.OnSyncNotify(3);
    entity.OnSyncActiveChanged(false);
    SUCCEED();
}

TEST(PlayerKindsTest, ScoreRecordsAreKeptOnePerApp)
{
    CtPlayer player(nullptr, nullptr);
    // Before any set the lookup answers null.
    EXPECT_EQ(player.GetAppScoreItem(12), nullptr);
    Nx::AppScoreItem first;
    first.iAppID = 12;
    first.iScore = 10;
    // The first record carries out flag 1 and best score 99; after the second set both read 0.
    first.iBestScore = 99;
    first.cOut = 1;
    player.SetAppScoreItem(first);
    Nx::AppScoreItem* pHeld = player.GetAppScoreItem(12);
    ASSERT_NE(pHeld, nullptr);
    Nx::AppScoreItem second;
    second.iKey = 4;
    second.iAppID = 12;
    second.iPlayerID = 5;
    second.iScore = 20;
    second.iWinRound = 3;
    second.cUserAppStatus = Nx::APPUSERSTATUS_RUNNING;
    second.iTax = 7;
    // Same app id 12: the held record is updated in place, its pointer unchanged, and the count
    // stays 1.
    player.SetAppScoreItem(second);
    EXPECT_EQ(player.GetAppScoreItemCount(), 1);
    EXPECT_EQ(player.GetAppScoreItem(12), pHeld);
    EXPECT_EQ(pHeld->iKey, 4);
    EXPECT_EQ(pHeld->iPlayerID, 5);
    EXPECT_EQ(pHeld->iScore, 20);
    EXPECT_EQ(pHeld->iWinRound, 3);
    EXPECT_EQ(pHeld->cUserAppStatus, Nx::APPUSERSTATUS_RUNNING);
    EXPECT_EQ(pHeld->iTax, 7);
    // Neither the out flag nor the best score is copied.
    EXPECT_EQ(pHeld->cOut, 0);
    EXPECT_EQ(pHeld->iBestScore, 0);
    second.iAppID = 13;
    // A different app id adds a second record.
    player.SetAppScoreItem(second);
    EXPECT_EQ(player.GetAppScoreItemCount(), 2);
}

TEST(PlayerKindsTest, AppScoreItemStartsNew)
{
    const Nx::AppScoreItem item;
    // The key starts at -1; every other field is checked as a zero sum.
    EXPECT_EQ(item.iKey, -1);
    EXPECT_EQ(item.iPlayerID + item.iAppID + item.iReserved + item.iScore + item.iAppMoney + item.iWinRound +
                  item.iLoseRound + item.iPeaceRound + item.iOnLineTimeLen + item.iPlayTimeLen + item.iTax +
                  item.iBestScore + item.cUserAppStatus + item.cOut,
              0);
}

TEST(PlayerKindsTest, LobbyPlayerKeepsPlainMembers)
{
    CtLobbyPlayer player;
    // A lobby player has no entity at all.
    EXPECT_EQ(player.GetNetEntity(), nullptr);
    struct Member
    {
        void (Nx::Player::*pfnSet)(int);
        int (Nx::Player::*pfnGet)() const;
    };
    const Member members[] = {
        {&Nx::Player::SetPlayerID, &Nx::Player::GetPlayerID},
        {&Nx::Player::SetLevel, &Nx::Player::GetLevel},
        {&Nx::Player::SetGender, &Nx::Player::GetGender},
        {&Nx::Player::SetResourceID, &Nx::Player::GetResourceID},
        {&Nx::Player::SetIcon, &Nx::Player::GetIcon},
        {&Nx::Player::SetShow, &Nx::Player::GetShow},
        {&Nx::Player::SetMode, &Nx::Player::GetMode},
        {&Nx::Player::SetSkin, &Nx::Player::GetSkin},
        {&Nx::Player::SetMoney, &Nx::Player::GetMoney},
        {&Nx::Player::SetGameMoney, &Nx::Player::GetGameMoney},
        {&Nx::Player::SetExp, &Nx::Player::GetExp},
    };
    // Called through the base so the lobby player's overrides are what is tested.
    Nx::Player& asPlayer = player;
    int iValue = -5;
    // Each getter starts at 0 and returns exactly what was set, negatives included.
    for (const Member& m : members)
    {
        EXPECT_EQ((asPlayer.*m.pfnGet)(), 0);
        (asPlayer.*m.pfnSet)(iValue);
        EXPECT_EQ((asPlayer.*m.pfnGet)(), iValue);
        iValue += 300;
    }
    // Money is the ninth member: -5 + 8 × 300 = 2395.
    EXPECT_EQ(player.GetMoney(), -5 + 8 * 300);
    player.SetMoney(-5);
    EXPECT_EQ(player.GetMoney(), -5);
    player.SetLevel(200);
    // No clamp here: 200 is kept, unlike the entity's 99.
    EXPECT_EQ(player.GetLevel(), 200);
    std::string sName = "stale";
    player.GetPlayerName(sName);
    EXPECT_EQ(sName, "");
    player.SetPlayerName("Bob");
    // Unlike the entity-less CtPlayer, the lobby player keeps a name.
    player.GetPlayerName(sName);
    EXPECT_EQ(sName, "Bob");
    // What it does not keep needs an entity it does not have.
    player.SetCharisma(5);
    EXPECT_EQ(player.GetCharisma(), 0);
    EXPECT_FALSE(player.IsVIP(1));
}
