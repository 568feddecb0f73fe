// The player system's messages (golden bits), the lobby's player centre fed
// through the stage's factory, and the region's player system over real
// entities, with recording stages and host.
#include "player/NetEntity.h"
#include "player/PlayerKinds.h"
#include "player/PlayerMsgs.h"
#include "player/PlayerSystem.h"

#include "PlayerTestSupport.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Entities/VSvEnSyncSystem.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"

#include "testkit/FileReports.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ClientTest::RecordingHost;
using ClientTest::RecordingLobbyStage;
using ClientTest::RecordingRegionStage;
using Nx::PlayerData;

namespace
{
// Returns true when any collected report holds sText as a substring of its text or of its title,
// so a test can match part of a message without its full wording.
bool Reported(const FileReports& reports, const std::string& sText)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sText) != std::string::npos || r.sTitle.find(sText) != std::string::npos)
            return true;
    return false;
}

// Every field gets a distinct value, so a wrong golden byte or getter points at one field; iMoney
// is negative so the signed 32-bit path is covered.
PlayerData Bob()
{
    PlayerData kData;
    kData.iPlayerID = 5;
    kData.sName = "Bob";
    kData.iLevel = 12;
    kData.iGender = 1;
    kData.iReserved = 9;
    kData.iResourceID = 0x01020304;
    kData.iIcon = 6;
    kData.iShow = 7;
    kData.iMode = 8;
    kData.iSkin = 10;
    kData.iMoney = -500;
    kData.iGameMoney = 70;
    kData.iExp = 1234;
    return kData;
}

// Appends u little-endian, lowest byte first: 0x01020304 becomes 04 03 02 01.
void Le32(std::vector<uint8_t>& out, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

// Appends only the low 16 bits, little-endian; any higher bits of u are dropped.
void Le16(std::vector<uint8_t>& out, uint32_t u)
{
    out.push_back(uint8_t(u));
    out.push_back(uint8_t(u >> 8));
}

// The wire form of a player-data message: key and body; a body cut to
// iBits payload bits when iBits >= 0.
std::vector<uint8_t> PlayerDataWire(const PlayerData& kData, int iBits = -1)
{
    Nx::SPRMSG_PLAYER_DATA kMsg;
    // The record is written into the message's own send stream first; the key is added only when
    // the whole message is serialized below.
    EXPECT_TRUE(kData.Write(*kMsg.GetSendStream()));
    kMsg.SetSendLength(iBits);
    TUtMemoryStream s(2048);
    EXPECT_TRUE(kMsg.SerializeWithKey(s));
    // Returns the bytes as a receiver would get them, key first, so Receive can push them through
    // the stage's factory.
    return Bytes(s);
}

class StageClock : public ::testing::Test
{
protected:
    // Runs once for the suite: the fast timer is calibrated while a manual clock advancing 10000
    // per read stands in for the platform clock, and the scoped source is restored when the block
    // ends.
    static void SetUpTestSuite()
    {
        plat::ManualClock kClock;
        plat::ScopedClockSource kScope(kClock);
        kClock.SetAdvancePerRead(10000);
        TUtFastTimer::Calibrate(1.0f, true);
    }
};

class PlayerCenterTest : public StageClock
{
protected:
    void SetUp() override
    {
        // Each test starts from a program that has no lobby player yet.
        delete Nx::gLobbyMainPlayer;
        Nx::gLobbyMainPlayer = nullptr;
        // The centre is registered before Initialize, which adds its message entries to the
        // stage's factory and must leave a lobby player in the global.
        m_kStage.RegisterSystem(&m_kCenter);
        ASSERT_TRUE(m_kCenter.Initialize());
        ASSERT_NE(Nx::gLobbyMainPlayer, nullptr);
        // Drops whatever Initialize reported, so each test counts only its own reports.
        m_reports.Clear();
    }
    // Only unregisters; the lobby player lives on until the next SetUp deletes it.
    void TearDown() override { m_kStage.UnregisterSystem(&m_kCenter); }

    // Through the stage's factory and dispatch, as a received message goes.
    bool Receive(const std::vector<uint8_t>& kWire)
    {
        // The stream is built over a mutable buffer, which is why the const input is copied.
        std::vector<uint8_t> kCopy(kWire);
        TUtMemoryStream in(kCopy.data(), int32_t(kCopy.size()));
        bool bError = false;
        // Decoding uses the stage's factory, so only keys the stage registered become messages; an
        // unknown or unreadable key gives null and Receive returns false.
        std::unique_ptr<TDsMsg> pMsg(TDsMsg::UnSerialize(in, *m_kStage.GetMsgFactory(), true, bError));
        if (!pMsg)
            return false;
        // Returns the stage's dispatch answer, which stays true even when the handler refuses the
        // payload, as the short-stream test shows.
        return m_kStage.HandleMsg(pMsg.get(), nullptr);
    }
    bool ReceiveResult(int iResult)
    {
        // Builds an enter-region result and sends it through the same decode-and-dispatch path as
        // any received message.
        Nx::SPRMSG_ENTER_REGION_RESULT kMsg;
        kMsg.m_iResult = iResult;
        TUtMemoryStream s(64);
        EXPECT_TRUE(kMsg.SerializeWithKey(s));
        return Receive(Bytes(s));
    }

    // Collects the UI calls the centre makes, such as closing the progress and showing a box, for
    // the enter-result test.
    RecordingHost m_kHost;
    FileReports m_reports;
    RecordingLobbyStage m_kStage;
    // Declared after the stage, so it is destroyed before the stage it was registered with.
    Nx::CtPlayerCenter m_kCenter;
};

class PlayerSystemTest : public StageClock
{
protected:
    void SetUp() override
    {
        m_kStage.RegisterSystem(&m_kSystem);
        ASSERT_TRUE(m_kSystem.Initialize());
        // Player id 5 decides which entity becomes the main player: OnCreate of entity 5 builds a
        // CtMainPlayer, any other id a plain CtPlayer.
        m_kStage.SetPlayerID(5);
    }
    void TearDown() override
    {
        // Players go before the entities, so each player unlinks from an entity that still exists.
        m_kSystem.ClearPlayers();
        m_kEntities.clear();
        m_kStage.UnregisterSystem(&m_kSystem);
    }
    Nx::NetEntity* Entity(int iID, const char* pcName = "")
    {
        // m_kEntities owns the entity, keeping it alive until TearDown; the test holds only the
        // raw pointer returned.
        auto pEntity = std::make_unique<Nx::NetEntity>(Nx::PLAYER_ENTITY_TYPE);
        pEntity->SetSyncSystem(m_kStage.GetSyncSystem());
        // The registered id becomes the player's entity id and its key inside the system.
        pEntity->Register(iID);
        pEntity->SetPlayerName(pcName);
        m_kEntities.push_back(std::move(pEntity));
        return m_kEntities.back().get();
    }
    std::vector<int> Walk()
    {
        std::vector<int> kIDs;
        // Uses the system's own cursor, so Walk moves it; a later GetNextPlayer starts from where
        // Walk left it.
        for (Nx::CtPlayer* p = m_kSystem.GetFirstPlayer(); p != nullptr; p = m_kSystem.GetNextPlayer())
            kIDs.push_back(p->GetEntityID());
        return kIDs;
    }

    std::vector<std::string> m_kCalls;
    FileReports m_reports;
    RecordingRegionStage m_kStage{m_kCalls};
    Nx::CtPlayerSystem m_kSystem;
    std::vector<std::unique_ptr<Nx::NetEntity>> m_kEntities;
};
} // namespace

TEST(PlayerMsgTest, KeysAndGoldenBodies)
{
    Nx::SPRMSG_PLAYER_DATA kData;
    Nx::SPRMSG_ENTER_REGION kEnter;
    Nx::SPRMSG_ENTER_REGION_RESULT kResult;
    Nx::SPRMSG_LEAVE_REGION kLeave;
    // The four keys are consecutive, 2050 to 2053.
    EXPECT_EQ(kData.GetKey(), 2050);
    EXPECT_EQ(kEnter.GetKey(), 2051);
    EXPECT_EQ(kResult.GetKey(), 2052);
    EXPECT_EQ(kLeave.GetKey(), 2053);
    EXPECT_STREQ(kEnter.GetClassName(), "SPRMSG_ENTER_REGION");
    EXPECT_STREQ(kLeave.GetClassName(), "SPRMSG_LEAVE_REGION");

    // Each case pairs a message with its expected bit size and its exact body bytes, without the
    // key.
    struct Case
    {
        TDsMsg* pMsg;
        uint32_t uBits;
        std::vector<uint8_t> golden;
    };
    kEnter.m_iPlayerID = 5;
    // 0x0708 goes out little-endian as 8, 7, 0, 0 and the account -1 as four 0xFF bytes.
    kEnter.m_iRegionID = 0x0708;
    kEnter.m_iAccountID = -1;
    kResult.m_iResult = 3;
    kLeave.m_iPlayerID = 5;
    // TO_LOGIN is written as the 32-bit value 2 in the golden bytes.
    kLeave.m_iDestination = Nx::SPRMSG_LEAVE_REGION::TO_LOGIN;
    const Case cases[] = {
        {&kEnter, 96, {5, 0, 0, 0, 8, 7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {&kLeave, 64, {5, 0, 0, 0, 2, 0, 0, 0}},
        {&kResult, 32, {3, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream s(64);
        s.SetCheckedMode(true);
        ASSERT_TRUE(c.pMsg->SerializeTo(s)) << c.pMsg->GetClassName();
        EXPECT_EQ(s.GetBitSize(), c.uBits) << c.pMsg->GetClassName();
        EXPECT_EQ(Bytes(s), c.golden) << c.pMsg->GetClassName();
        // And back.
        TUtMemoryStream in(s.GetBuffer(), int32_t(s.GetByteSize()));
        in.SetCheckedMode(true);
        EXPECT_TRUE(c.pMsg->SerializeFrom(in));
    }
    EXPECT_EQ(kEnter.m_iAccountID, -1);
    EXPECT_EQ(kEnter.m_iRegionID, 0x0708);
}

TEST(PlayerMsgTest, PlayerDataStreamIsGoldenAnd384BitsForBob)
{
    TUtMemoryStream s(256);
    ASSERT_TRUE(Bob().Write(s));
    // 384 = 32 (id) + 16 (length field padded) + 32 (three letters and NUL) + 3 × 16 (level,
    // gender, reserved) + 8 × 32.
    EXPECT_EQ(s.GetBitSize(), 384u);
    std::vector<uint8_t> golden;
    Le32(golden, 5);
    // An 11-bit length of 4 (with the NUL), then the bytes from the next boundary.
    golden.push_back(0x04);
    golden.push_back(0x00);
    for (char c : std::string("Bob"))
        golden.push_back(uint8_t(c));
    golden.push_back(0);
    Le16(golden, 12);
    Le16(golden, 1);
    Le16(golden, 9);
    for (uint32_t u : {0x01020304u, 6u, 7u, 8u, 10u, uint32_t(-500), 70u, 1234u})
        Le32(golden, u);
    EXPECT_EQ(Bytes(s), golden);

    // The reader is bounded by the 384 bits written, not only by the byte buffer.
    TUtMemoryStream in(s.GetBuffer(), int32_t(s.GetByteSize()), 0, s.GetBitSize());
    PlayerData kBack;
    ASSERT_TRUE(kBack.Read(in));
    EXPECT_EQ(uint32_t(in.GetPos()), 384u);
    EXPECT_EQ(kBack.sName, "Bob");
    EXPECT_EQ(kBack.iMoney, -500);
    EXPECT_EQ(kBack.iReserved, 9);
    EXPECT_EQ(kBack.iExp, 1234);

    // The bits that arrived bound the read, not the buffer behind them: a
    // record cut anywhere is refused whole and leaves the reader's values.
    for (uint32_t uBits : {0u, 32u, 43u, 79u, 80u, 128u, 383u})
    {
        // Cut points: 32 ends the id, 43 is inside the length field, 79 is one bit short of the
        // name's end at 80, 80 ends the name, 128 ends the 16-bit fields, 383 is one bit short of
        // the whole.
        TUtMemoryStream cut(s.GetBuffer(), int32_t(s.GetByteSize()), 0, uBits);
        PlayerData kKept;
        kKept.iPlayerID = 99;
        EXPECT_FALSE(kKept.Read(cut)) << uBits;
        EXPECT_EQ(kKept.iPlayerID, 99) << uBits;
        // The name stays empty because kKept started from a default record.
        EXPECT_EQ(kKept.sName, "") << uBits;
    }
}

TEST_F(PlayerCenterTest, RegistersItsTwoEntriesAndKeepsTheLobbyPlayer)
{
    TDsSerializableFactory* pFactory = m_kStage.GetMsgFactory();
    // The player data (id 2) and the enter result (id 4) of system 4.
    const int aiKeys[] = {2050, 2052};
    const int aiIDs[] = {2, 4};
    for (int i = 0; i < 2; ++i)
    {
        // Each entry must exist with type 4 and its own id, looked up by key.
        TDsSerializableFactoryEntry* pEntry = pFactory->FindEntry(aiKeys[i]);
        ASSERT_NE(pEntry, nullptr) << aiKeys[i];
        EXPECT_EQ(pEntry->GetType(), 4) << aiKeys[i];
        EXPECT_EQ(pEntry->GetID(), aiIDs[i]) << aiKeys[i];
    }
    // The enter and leave requests have no entry, so this stage's factory would not decode them.
    EXPECT_EQ(pFactory->FindEntry(2051), nullptr);
    EXPECT_EQ(pFactory->FindEntry(2053), nullptr);
    EXPECT_EQ(m_kCenter.GetName(), TUtString("PlayerSystem"));
    EXPECT_EQ(m_kCenter.GetSystemID(), 4);

    // A later lobby stage's centre finds the lobby player and keeps it.
    Nx::CtLobbyPlayer* pLobby = Nx::gLobbyMainPlayer;
    RecordingLobbyStage kLater;
    Nx::CtPlayerCenter kCenter;
    kLater.RegisterSystem(&kCenter);
    // Taken after registering but before Initialize, so the difference counts only what Initialize
    // adds.
    const int iBefore = kLater.GetMsgFactory()->GetEntryCount();
    ASSERT_TRUE(kCenter.Initialize());
    // Those two and no more.
    EXPECT_EQ(kLater.GetMsgFactory()->GetEntryCount(), iBefore + 2);
    EXPECT_EQ(Nx::gLobbyMainPlayer, pLobby);
    kLater.UnregisterSystem(&kCenter);
}

TEST_F(PlayerCenterTest, PlayerDataFillsTheLobbyPlayerAndTheOwnId)
{
    ASSERT_TRUE(Receive(PlayerDataWire(Bob())));
    Nx::CtLobbyPlayer& kLobby = *Nx::gLobbyMainPlayer;
    std::string sName;
    kLobby.GetPlayerName(sName);
    EXPECT_EQ(kLobby.GetPlayerID(), 5);
    EXPECT_EQ(sName, "Bob");
    EXPECT_EQ(kLobby.GetLevel(), 12);
    EXPECT_EQ(kLobby.GetGender(), 1);
    EXPECT_EQ(kLobby.GetResourceID(), 0x01020304);
    EXPECT_EQ(kLobby.GetIcon(), 6);
    EXPECT_EQ(kLobby.GetShow(), 7);
    EXPECT_EQ(kLobby.GetMode(), 8);
    EXPECT_EQ(kLobby.GetSkin(), 10);
    EXPECT_EQ(kLobby.GetMoney(), -500);
    EXPECT_EQ(kLobby.GetGameMoney(), 70);
    EXPECT_EQ(kLobby.GetExp(), 1234);
    // The stage's own player id is taken from the record's id.
    EXPECT_EQ(m_kStage.GetPlayerID(), 5);
    // iUpdates counts stage updates: one per record that was applied.
    EXPECT_EQ(m_kStage.iUpdates, 1);
    EXPECT_EQ(m_reports.Count(), 0u);

    // Sixteen bits arrive as 0..65535: the lobby player does not clamp.
    PlayerData kHigh = Bob();
    // 200 is kept as is, unlike the entity's clamp to 99 shown in the facade tests.
    kHigh.iLevel = 200;
    kHigh.iGender = 0xFFFF;
    ASSERT_TRUE(Receive(PlayerDataWire(kHigh)));
    EXPECT_EQ(kLobby.GetLevel(), 200);
    EXPECT_EQ(kLobby.GetGender(), 65535);
    EXPECT_EQ(m_kStage.iUpdates, 2);
}

TEST_F(PlayerCenterTest, AShortPlayerDataStreamAppliesNothing)
{
    ASSERT_TRUE(Receive(PlayerDataWire(Bob())));
    // A different record, so any partial apply would show as id 77, name Zed or level 3.
    PlayerData kOther = Bob();
    kOther.iPlayerID = 77;
    kOther.sName = "Zed";
    kOther.iLevel = 3;
    // Cuts through the id (31), the length (40), the name (60, 79), the 16-bit fields (100) and
    // the 32-bit fields (352, 383); none may change the player seeded by Bob.
    for (int iBits : {0, 31, 40, 60, 79, 100, 352, 383})
    {
        m_reports.Clear();
        // Still true: the message decodes and dispatches; the refusal shows only as an error
        // report and untouched state.
        ASSERT_TRUE(Receive(PlayerDataWire(kOther, iBits))) << iBits;
        EXPECT_EQ(Nx::gLobbyMainPlayer->GetPlayerID(), 5) << iBits;
        EXPECT_EQ(Nx::gLobbyMainPlayer->GetLevel(), 12) << iBits;
        std::string sName;
        Nx::gLobbyMainPlayer->GetPlayerName(sName);
        EXPECT_EQ(sName, "Bob") << iBits;
        EXPECT_TRUE(Reported(m_reports, "CtPlayerCenter::OnPlayerData Error !")) << iBits;
    }
    EXPECT_EQ(m_kStage.GetPlayerID(), 5);
    // Still 1 from the first full record: no cut record triggered an update.
    EXPECT_EQ(m_kStage.iUpdates, 1);
}

TEST_F(PlayerCenterTest, EnterResultsCloseTheProgressAndExplainRefusals)
{
    typedef std::vector<std::string> Calls;
    const struct
    {
        int iResult;
        Calls expected;
    } cases[] = {
        {0, {"progress"}},
        {1, {"progress"}},
        {2, {"progress", "box:房间不存在！|  提示|modal|-1|1|2"}},
        {3, {"progress", "box:房间已满！|  提示|modal|-1|1|2"}},
        {4, {"progress", "box:房间冲突！|  提示|modal|-1|1|2"}},
        {5, {"progress"}},
        {-1, {"progress"}},
    };
    for (const auto& c : cases)
    {
        // Cleared per case so each expectation sees one result's calls only.
        m_kHost.calls.clear();
        ASSERT_TRUE(ReceiveResult(c.iResult));
        EXPECT_EQ(m_kHost.calls, c.expected) << c.iResult;
    }
}

TEST_F(PlayerCenterTest, SetMainPlayerCopiesTheRegionsMainPlayer)
{
    // A null main player gives exactly one error report and no stage update.
    m_kCenter.SetMainPlayer(nullptr);
    ASSERT_EQ(m_reports.Count(), 1u);
    EXPECT_EQ(m_reports.All()[0].iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_EQ(m_reports.All()[0].sTitle, "CtPlayerCenter::SetMainPlayer() Error");
    EXPECT_EQ(m_reports.All()[0].sText, "the main player obj is null");
    EXPECT_EQ(m_kStage.iUpdates, 0);

    Nx::NetEntity entity(1);
    // A region main player over a bare entity; SetMainPlayer copies its values into the lobby
    // player.
    Nx::CtMainPlayer main(nullptr, &entity);
    main.SetPlayerID(9);
    main.SetPlayerName("Ann");
    main.SetLevel(30);
    main.SetGender(2);
    main.SetResourceID(4);
    main.SetIcon(3);
    main.SetShow(11);
    main.SetMode(2);
    main.SetSkin(13);
    main.SetMoney(1000);
    main.SetGameMoney(20);
    main.SetExp(300);
    // Puts kind 12 in the pig slot for 60 frames; the region's GetIcon then shows 12 over the
    // stored icon 3, and that is what gets copied.
    main.SetBufferPigTimeLen(60, 12);
    m_kCenter.SetMainPlayer(&main);
    Nx::CtLobbyPlayer& kLobby = *Nx::gLobbyMainPlayer;
    std::string sName;
    kLobby.GetPlayerName(sName);
    EXPECT_EQ(kLobby.GetPlayerID(), 9);
    EXPECT_EQ(sName, "Ann");
    EXPECT_EQ(kLobby.GetLevel(), 30);
    EXPECT_EQ(kLobby.GetGender(), 2);
    EXPECT_EQ(kLobby.GetResourceID(), 4);
    // The pig head's kind is what the region showed as the icon.
    EXPECT_EQ(kLobby.GetIcon(), 12);
    EXPECT_EQ(kLobby.GetShow(), 11);
    EXPECT_EQ(kLobby.GetMode(), 2);
    EXPECT_EQ(kLobby.GetSkin(), 13);
    EXPECT_EQ(kLobby.GetMoney(), 1000);
    EXPECT_EQ(kLobby.GetGameMoney(), 20);
    EXPECT_EQ(kLobby.GetExp(), 300);
    EXPECT_EQ(m_kStage.iUpdates, 1);
    // The own player id is the player data's business.
    EXPECT_EQ(m_kStage.GetPlayerID(), 0);
}

TEST_F(PlayerSystemTest, PlayersIterateInIdOrderAndTheOwnIsMain)
{
    EXPECT_EQ(m_kSystem.GetFirstPlayer(), nullptr);
    // Created out of order to show that the walk follows the id, not arrival.
    for (int iID : {7, 5, 3})
        m_kSystem.OnCreate(Entity(iID));
    EXPECT_EQ(Walk(), (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(m_kSystem.GetNextPlayer(), nullptr);
    ASSERT_NE(m_kSystem.GetMainPlayer(), nullptr);
    EXPECT_EQ(m_kSystem.GetMainPlayer()->GetEntityID(), 5);
    EXPECT_EQ(m_kSystem.GetPlayer(5), m_kSystem.GetMainPlayer());
    // Only id 5, set in SetUp, becomes a CtMainPlayer; 7 is a plain player.
    EXPECT_EQ(dynamic_cast<Nx::CtMainPlayer*>(m_kSystem.GetPlayer(7)), nullptr);
    EXPECT_EQ(m_kSystem.GetPlayer(7)->GetOwner(), &m_kSystem);
    // The stage hears each creation in call order, not in id order.
    EXPECT_EQ(m_kCalls, (std::vector<std::string>{"created:7", "created:5", "created:3"}));
}

TEST_F(PlayerSystemTest, TheOwnPlayersArrivalRefreshesTheRoomsMoney)
{
    // A room window opened before the own player came shows its money once
    // it is there; another player's arrival refreshes nothing.
    ClientTest::RecordingHost kHost;
    m_kSystem.OnCreate(Entity(7));
    EXPECT_TRUE(kHost.calls.empty());
    m_kSystem.OnCreate(Entity(5));
    // Exactly one money refresh, at the own player's arrival.
    EXPECT_EQ(kHost.calls, std::vector<std::string>{"money"});
}

TEST_F(PlayerSystemTest, NamesFindTheSmallerIdExactly)
{
    // Two players share "Twin"; the lookup returns the one with the smaller id, 4, though 9 came
    // first. Matching is case-sensitive: "twin" finds 6, "TWIN" finds none.
    m_kSystem.OnCreate(Entity(9, "Twin"));
    m_kSystem.OnCreate(Entity(4, "Twin"));
    m_kSystem.OnCreate(Entity(6, "twin"));
    ASSERT_NE(m_kSystem.FindPlayerByName("Twin"), nullptr);
    EXPECT_EQ(m_kSystem.FindPlayerByName("Twin")->GetEntityID(), 4);
    EXPECT_EQ(m_kSystem.FindPlayerByName("twin")->GetEntityID(), 6);
    EXPECT_EQ(m_kSystem.FindPlayerByName("TWIN"), nullptr);
    // A null name finds nothing rather than failing.
    EXPECT_EQ(m_kSystem.FindPlayerByName(nullptr), nullptr);
}

TEST_F(PlayerSystemTest, DestroyingTheOwnPlayerClearsTheMainPlayer)
{
    Nx::NetEntity* pOwn = Entity(5);
    m_kSystem.OnCreate(Entity(3));
    m_kSystem.OnCreate(pOwn);
    m_kSystem.OnCreate(Entity(7));
    // Creation calls are cleared so only the removal is compared.
    m_kCalls.clear();
    // The cursor stands on 5 when 5 goes: the walk goes on with 7.
    ASSERT_EQ(m_kSystem.GetFirstPlayer()->GetEntityID(), 3);
    // Removes the player from the system, clears the main player and unlinks the entity.
    m_kSystem.OnDestroy(pOwn);
    EXPECT_EQ(m_kSystem.GetPlayer(5), nullptr);
    EXPECT_EQ(m_kSystem.GetMainPlayer(), nullptr);
    EXPECT_EQ(pOwn->GetPlayer(), nullptr);
    // The next player is 7; the call after that returns null.
    ASSERT_NE(m_kSystem.GetNextPlayer(), nullptr);
    EXPECT_EQ(m_kSystem.GetNextPlayer(), nullptr);
    EXPECT_EQ(m_kCalls, std::vector<std::string>{"removed:5"});
    // An entity without a player object changes nothing.
    m_kSystem.OnDestroy(pOwn);
    m_kSystem.OnDestroy(Entity(40));
    EXPECT_EQ(m_kCalls.size(), 1u);
    // Players 3 and 7 remain.
    EXPECT_EQ(m_kSystem.GetPlayerCount(), 2);
}

TEST_F(PlayerSystemTest, ASecondCreateOfAnIdIsRefused)
{
    Nx::NetEntity* pFirst = Entity(7);
    m_kSystem.OnCreate(pFirst);
    Nx::CtPlayer* pPlayer = m_kSystem.GetPlayer(7);
    // Cleared so only the refusal's report is looked for.
    m_reports.Clear();
    Nx::NetEntity kSecond(1);
    kSecond.SetSyncSystem(nullptr);
    // The same entity is created again: the existing player is kept, the count stays 1, and a
    // report names id 7.
    m_kSystem.OnCreate(pFirst);
    EXPECT_EQ(m_kSystem.GetPlayer(7), pPlayer);
    EXPECT_EQ(m_kSystem.GetPlayerCount(), 1);
    EXPECT_TRUE(Reported(m_reports, "a player of id 7 is there already"));
    EXPECT_EQ(pFirst->GetPlayer(), pPlayer);
}

TEST_F(PlayerSystemTest, ClearPlayersDeletesEveryPlayerAndUnlinksTheEntities)
{
    Nx::NetEntity* pOwn = Entity(5);
    Nx::NetEntity* pOther = Entity(8);
    m_kSystem.OnCreate(pOwn);
    m_kSystem.OnCreate(pOther);
    ASSERT_NE(pOther->GetPlayer(), nullptr);
    // Deletes every player and clears each entity's link, the main player and the cursor.
    m_kSystem.ClearPlayers();
    EXPECT_EQ(m_kSystem.GetPlayerCount(), 0);
    EXPECT_EQ(m_kSystem.GetMainPlayer(), nullptr);
    EXPECT_EQ(m_kSystem.GetFirstPlayer(), nullptr);
    EXPECT_EQ(pOwn->GetPlayer(), nullptr);
    EXPECT_EQ(pOther->GetPlayer(), nullptr);
    // A change after the players went reaches nobody.
    pOther->OnSyncElementChanged(Nx::PLAYER_INDEX_LEVEL, pOther->GetElementAt(Nx::PLAYER_INDEX_LEVEL));
}
