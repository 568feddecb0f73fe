// The match system's prop actions on another player: one table of requests
// on a hand-driven clock (the kick interval runs across the rows), each row
// with the action table's kick row, the actor's and the target's state and
// what is shown or sent; the bytes of a sent action; and the requests
// without a main player or a region stub.
#include "FeatureTestSupport.h"
#include "MatchTestSupport.h"

#include "features/CtMatchSystem.h"
#include "features/MatchMsg.h"
#include "StreamBytes.h"

#include "platform/Clock.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx;
using ClientTest::Calls;

namespace
{
const int kActorID = 1001;
const int kTargetID = 2002;
const int kAbsentID = 3003;
// The target sits at match 40, desk 3, seat 2.
const char* const kKickSent = "send action 0 2002 1 0 40 3 2";

// A player of the room with its seat.
class SeatedActionPlayer : public ClientTest::MatchTestPlayer
{
public:
    using MatchTestPlayer::MatchTestPlayer;
    int GetMatchID() const override { return 40; }
    int GetDeskID() const override { return 3; }
    int GetSeatID() const override { return 2; }
};

// The kick row: gold alternative, gold price, prop-and-gold flag; an empty
// row leaves row 1 out.
struct KickRow
{
    const char* pcSwitch;
    const char* pcPrice;
    const char* pcFlag;
};

enum ActionKind
{
    KICK,
    NOENTRY,
    NOSPEAK,
    PIG,
    GENERIC,
};

class MatchActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace ClientTest;
        ASSERT_TRUE(MakeMatchTables(
            m_kDir / "table", {{40, {{MATCH_COL_REGION, "600"}, {MATCH_COL_PARENT, "0"}}}}, {{40, {}}}));
        m_kTarget.SetPlayerID(kTargetID);
        m_kHost.pMain = &m_kActor;
        m_kHost.kRoomPlayers[kActorID] = &m_kActor;
        m_kHost.kRoomPlayers[kTargetID] = &m_kTarget;
        m_pSystem.reset(new CtMatchSystem(&m_kHost));
        m_pSystem->SetFeatureHost(&m_kHost);
    }

    // The action table: the kick row as given, cards 3 to 5 and action 9.
    void LoadActions(const KickRow& kKick)
    {
        std::vector<std::vector<std::string>> kRows;
        if (kKick.pcSwitch != nullptr)
            kRows.push_back({"1", "2001,1", kKick.pcSwitch, kKick.pcPrice, kKick.pcFlag});
        kRows.push_back({"3", "2003,1", "0", "0", "false"});
        kRows.push_back({"4", "2004,1", "0", "0", "false"});
        kRows.push_back({"5", "2005,1", "0", "0", "false"});
        kRows.push_back({"9", "2009,2", "0", "0", "false"});
        ASSERT_TRUE(ClientTest::WriteRows(m_kDir / "table/action.tab", kRows, 5));
        m_pTables.reset(new CtTableCenter());
        ASSERT_TRUE(m_pTables->Load((m_kDir / "table").c_str(), 0));
        m_kHost.pTables = m_pTables.get();
    }
    void Request(ActionKind eKind, int iTarget, int iAction)
    {
        switch (eKind)
        {
        case KICK:
            return m_pSystem->KickPlayerRequest(iTarget);
        case NOENTRY:
            return m_pSystem->PlayerNoentryRequest(iTarget);
        case NOSPEAK:
            return m_pSystem->PlayerNospeakRequest(iTarget);
        case PIG:
            return m_pSystem->PlayerPigRequest(iTarget);
        case GENERIC:
            return m_pSystem->ActionRequest(iAction, iTarget);
        }
    }
    Calls Take() { return ClientTest::TakeMatchCalls(m_kCalls); }

    dvtest::ScratchFolder m_kDir{"match_actions"};
    std::unique_ptr<CtTableCenter> m_pTables;
    Calls m_kCalls;
    ClientTest::MatchTestHost m_kHost{m_kCalls};
    SeatedActionPlayer m_kActor{kActorID};
    SeatedActionPlayer m_kTarget{kTargetID};
    std::unique_ptr<CtMatchSystem> m_pSystem;
};
} // namespace

TEST_F(MatchActionsTest, EachRequestChecksWhatTheClientSeesThenSendsOrShowsWhy)
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    const KickRow kPropOrGold{"1", "100", "false"};
    const KickRow kPropOnly{"0", "100", "false"};
    const KickRow kPropAndGold{"1", "100", "true"};
    const KickRow kNoRow{nullptr, nullptr, nullptr};
    const int F = GAME_STATUS_FREE;
    const int R = GAME_STATUS_READY;
    const int G = GAME_STATUS_FIGHT;
    struct Case
    {
        const char* pcWhat;
        double dAfter; // seconds since the previous row
        ActionKind eKind;
        int iTarget;
        KickRow kKick;
        int iActorVIP;
        int iMoney;
        bool bProps; // the actor holds every row's props
        int iTargetStatus;
        int iTargetVIP;
        Calls kExpected;
        int iAction = 0;
    };
    const Case kCases[] = {
        // The interval: 3 s after a kick sent, then 8 s after it.
        {"a kick with the prop", 10, KICK, kTargetID, kPropOrGold, 0, 0, true, F, 0, {kKickSent}},
        {"3 s later",
         3,
         KICK,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         F,
         0,
         {"ui fade 踢人不能太频繁，请5秒后再踢"}},
        {"8 s after the first", 5, KICK, kTargetID, kPropOrGold, 0, 0, true, F, 0, {kKickSent}},
        // A VIP actor needs neither prop nor gold, and the interval holds.
        {"a VIP actor, no prop", 10, KICK, kTargetID, kPropAndGold, 1, 0, false, F, 0, {kKickSent}},
        {"a VIP actor 7.5 s later",
         7.5,
         KICK,
         kTargetID,
         kPropAndGold,
         1,
         0,
         false,
         F,
         0,
         {"ui fade 踢人不能太频繁，请1秒后再踢"}},
        {"a VIP actor without a kick row", 10, KICK, kTargetID, kNoRow, 1, 0, false, F, 0, {kKickSent}},
        // Gold stands in for the prop when the row allows it.
        {"no prop, 99 gold of 100",
         10,
         KICK,
         kTargetID,
         kPropOrGold,
         0,
         99,
         false,
         F,
         0,
         {"ui fade 您既没有踢人道具，也没有足够的金币，不能踢人"}},
        {"no prop, 100 gold", 10, KICK, kTargetID, kPropOrGold, 0, 100, false, F, 0, {kKickSent}},
        {"no prop, gold not allowed",
         10,
         KICK,
         kTargetID,
         kPropOnly,
         0,
         1000,
         false,
         F,
         0,
         {"ui fade 您没有踢人道具，不能踢人"}},
        {"the prop, no gold needed", 10, KICK, kTargetID, kPropOnly, 0, 0, true, F, 0, {kKickSent}},
        // With the flag both are needed.
        {"flag: no prop",
         10,
         KICK,
         kTargetID,
         kPropAndGold,
         0,
         100,
         false,
         F,
         0,
         {"ui fade 您没有踢人道具了，不能踢人"}},
        {"flag: the prop, 99 gold",
         10,
         KICK,
         kTargetID,
         kPropAndGold,
         0,
         99,
         true,
         F,
         0,
         {"ui fade 您金币太少了，不能踢人"}},
        {"flag: the prop and 100 gold", 10, KICK, kTargetID, kPropAndGold, 0, 100, true, F, 0, {kKickSent}},
        {"no kick row", 10, KICK, kTargetID, kNoRow, 0, 100, true, F, 0, {}},
        // The target's state.
        {"a target in a game",
         10,
         KICK,
         kTargetID,
         kPropOrGold,
         1,
         0,
         true,
         G,
         0,
         {"ui fade 玩家在游戏中，不能踢了"}},
        {"a VIP target ready",
         10,
         KICK,
         kTargetID,
         kPropOrGold,
         1,
         0,
         true,
         R,
         1,
         {"ui fade 对方是会员，且已经点开始了，不能踢！"}},
        {"a VIP target free", 10, KICK, kTargetID, kPropOrGold, 0, 0, true, F, 1, {kKickSent}},
        {"a non-VIP target ready", 10, KICK, kTargetID, kPropOrGold, 0, 0, true, R, 0, {kKickSent}},
        // The cards.
        {"no-entry on a target in a game",
         0,
         NOENTRY,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         G,
         0,
         {"ui fade 玩家正在游戏中，无法使用道具"}},
        {"no-entry", 0, NOENTRY, kTargetID, kPropOrGold, 0, 0, true, F, 0, {"send action 0 2002 3 0 40 3 2"}},
        {"no-entry without the card",
         0,
         NOENTRY,
         kTargetID,
         kPropOrGold,
         0,
         0,
         false,
         F,
         0,
         {"ui fade 您没有禁入卡了，请购买后再使用"}},
        {"no-speak on a target in a game",
         0,
         NOSPEAK,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         G,
         0,
         {"send action 0 2002 4 0 40 3 2"}},
        {"no-speak without the card",
         0,
         NOSPEAK,
         kTargetID,
         kPropOrGold,
         0,
         0,
         false,
         F,
         0,
         {"ui fade 您没有禁言卡了，请购买后再使用"}},
        {"pig head on a target in a game",
         0,
         PIG,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         G,
         0,
         {"send action 0 2002 5 0 40 3 2"}},
        {"pig head without the card",
         0,
         PIG,
         kTargetID,
         kPropOrGold,
         0,
         0,
         false,
         F,
         0,
         {"ui fade 您没有猪头卡了，请购买后再使用"}},
        // Any row of the table.
        {"action 9",
         0,
         GENERIC,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         G,
         0,
         {"send action 0 2002 9 0 40 3 2"},
         9},
        {"action 9 without its props",
         0,
         GENERIC,
         kTargetID,
         kPropOrGold,
         0,
         0,
         false,
         F,
         0,
         {"ui fade 您没有相应道具了，请购买后再使用"},
         9},
        {"an unknown action",
         0,
         GENERIC,
         kTargetID,
         kPropOrGold,
         0,
         0,
         true,
         F,
         0,
         {"ui fade 非法动作类型！"},
         7},
        // A target not in the room: nothing at all, whatever the request.
        {"kick an absent target", 10, KICK, kAbsentID, kPropOrGold, 0, 0, true, F, 0, {}},
        {"no-entry on an absent target", 0, NOENTRY, kAbsentID, kPropOrGold, 0, 0, true, F, 0, {}},
        {"an unknown action on an absent target",
         0,
         GENERIC,
         kAbsentID,
         kPropOrGold,
         0,
         0,
         true,
         F,
         0,
         {},
         7},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        LoadActions(c.kKick);
        kClock.AdvanceSeconds(c.dAfter);
        m_kActor.iVIP = c.iActorVIP;
        m_kActor.SetGameMoney(c.iMoney);
        m_kHost.kItems.clear();
        if (c.bProps)
            m_kHost.kItems = {{2001, 1}, {2003, 1}, {2004, 1}, {2005, 1}, {2009, 2}};
        m_kTarget.iStatus = c.iTargetStatus;
        m_kTarget.iVIP = c.iTargetVIP;
        Take();
        Request(c.eKind, c.iTarget, c.iAction);
        EXPECT_EQ(c.kExpected, Take());
    }
}

TEST_F(MatchActionsTest, WithoutItemsOrMainPlayerOrStubNothingIsHeldOrSent)
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    FileReports kReports;
    LoadActions({"1", "100", "false"});
    // Without an item system no prop is held: gold pays the kick, a card is
    // refused.
    m_kHost.bItems = false;
    m_kHost.kItems = {{2001, 1}, {2004, 1}};
    m_kActor.SetGameMoney(100);
    m_pSystem->KickPlayerRequest(kTargetID);
    m_pSystem->PlayerNospeakRequest(kTargetID);
    EXPECT_EQ((Calls{kKickSent, "ui fade 您没有禁言卡了，请购买后再使用"}), Take());

    // A script may ask before the room has the user's player, or after
    // the region went: logged, nothing sent, the program goes on.
    m_kHost.bItems = true;
    m_kHost.pMain = nullptr;
    m_pSystem->PlayerNospeakRequest(kTargetID);
    m_pSystem->ActionRequest(9, kTargetID);
    EXPECT_EQ(Calls{}, Take());
    EXPECT_TRUE(ClientTest::Reported(kReports, "player: no main player"));
    m_kHost.pMain = &m_kActor;
    m_kHost.bStub = false;
    m_pSystem->PlayerNospeakRequest(kTargetID);
    EXPECT_EQ(Calls{}, Take());
    EXPECT_TRUE(ClientTest::Reported(kReports, "pStub: no region stub; action 4 on 2002"));
    // A kick that could not go starts no interval.
    kClock.AdvanceSeconds(10);
    m_pSystem->KickPlayerRequest(kTargetID);
    m_kHost.bStub = true;
    m_pSystem->KickPlayerRequest(kTargetID);
    EXPECT_EQ(Calls{kKickSent}, Take());
}

// A player in no match (match id 0) is no target for any request: the
// message's own check says so in one line, and no other reason is claimed.
TEST_F(MatchActionsTest, AnActionOnAPlayerInNoMatchLogsThatReasonOnce)
{
    const int kLooseID = 4004;
    LoadActions({"1", "100", "false"});
    ClientTest::MatchTestPlayer kLoose(kLooseID);
    m_kHost.kRoomPlayers[kLooseID] = &kLoose;
    m_kHost.kItems = {{2001, 1}, {2003, 1}, {2004, 1}, {2005, 1}, {2009, 2}};
    m_kActor.SetGameMoney(100);
    for (ActionKind eKind : {KICK, NOENTRY, NOSPEAK, PIG, GENERIC})
    {
        SCOPED_TRACE(int(eKind));
        FileReports kReports;
        Take();
        Request(eKind, kLooseID, 9);
        EXPECT_EQ(Calls{}, Take());
        std::vector<std::string> vecLines;
        for (const FileReport& r : kReports.All())
            vecLines.push_back(r.sTitle + " | " + r.sText);
        EXPECT_EQ((std::vector<std::string>{"Match message warning | m_iMatchID>0: a SMCMSG_MATCH_ACTION of "
                                            "match id 0; not sent"}),
                  vecLines);
    }
    // The refused kick started no interval: a seated target is kicked at once.
    m_pSystem->KickPlayerRequest(kTargetID);
    EXPECT_EQ(Calls{kKickSent}, Take());
}

TEST(MatchActionMsg, AnActionIs192UntypedBitsInItsFieldOrder)
{
    SMCMSG_MATCH_ACTION kMsg;
    kMsg.m_iTargetID = 2002;
    kMsg.m_iAction = 1;
    kMsg.m_iMatchID = 40;
    kMsg.m_iDeskID = 3;
    kMsg.m_iSeatID = 2;
    TUtMemoryStream s(256);
    s.SetCheckedMode(true);
    ASSERT_TRUE(kMsg.SerializeTo(s));
    EXPECT_EQ(192, s.GetPos());
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xD2, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00}),
              Bytes(s));
}
