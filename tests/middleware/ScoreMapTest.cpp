// Score records and score maps: the record's wire form and texts, the map's
// id rule, and an owner map replicating to a proxy in another application
// over 127.0.0.1.
#include "Entities/VSvEnSyncSystem.h"
#include "Score/VSvEnScoreMap.h"
#include "Utility/TUtMemoryStream.h"

#include "MwLoopback.h"
#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Fields iFirst, iFirst + 1, .. in wire order.
void Fill(VSvEnScoreInfo& k, int iFirst)
{
    // Calls the nine setters in wire order, so a record filled from iFirst compares equal with
    // Values(iFirst) through Fields.
    k.SetFirstField(iFirst);
    k.SetPlayerID(iFirst + 1);
    k.SetAppID(iFirst + 2);
    k.SetAppMoney(iFirst + 3);
    k.SetScore(iFirst + 4);
    k.SetRoundCount(iFirst + 5);
    k.SetWinRound(iFirst + 6);
    k.SetLoseRound(iFirst + 7);
    k.SetStatus(iFirst + 8);
}

std::vector<int> Values(int iFirst)
{
    // FIELD_COUNT consecutive values starting at iFirst, in the same order as the getters in
    // Fields.
    std::vector<int> k;
    for (int i = 0; i < VSvEnScoreInfo::FIELD_COUNT; ++i)
        k.push_back(iFirst + i);
    return k;
}

std::vector<int> Fields(const VSvEnScoreInfo& k)
{
    return {k.GetFirstField(), k.GetPlayerID(), k.GetAppID(),     k.GetAppMoney(), k.GetScore(),
            k.GetRoundCount(), k.GetWinRound(), k.GetLoseRound(), k.GetStatus()};
}
} // namespace

TEST(ScoreInfo, NineFieldsOfThirtyTwoBitsInOrder)
{
    VSvEnScoreInfo kOut;
    Fill(kOut, -3); // a negative field travels as its 32 bits
    TUtMemoryStream s(64, true);
    s.SetCheckedMode(false);
    ASSERT_TRUE(kOut.SerializeTo(s));
    // Nine fields of 32 bits give 9 × 32 = 288 bits.
    EXPECT_EQ(288u, s.GetBitSize());
    std::string sExpected;
    for (int i = -3; i < 6; ++i)
        sExpected += Field(uint32_t(i), 32);
    EXPECT_EQ(sExpected, Bits(s));

    s.SetBitPos(0);
    VSvEnScoreInfo kIn;
    ASSERT_TRUE(kIn.SerializeFrom(s));
    EXPECT_EQ(Values(-3), Fields(kIn));

    // Six fields only: the record keeps what it had and says so.
    TUtMemoryStream kShort(24, true); // room for six fields
    kShort.SetCheckedMode(false);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(kShort.WriteInt(100 + i, 32));
    kShort.SetBitPos(0);
    // The stream holds only 192 bits, so the read fails and the record still holds -3 to 5, not
    // six new values.
    EXPECT_FALSE(kIn.SerializeFrom(kShort));
    EXPECT_EQ(Values(-3), Fields(kIn));
}

TEST(ScoreInfo, DumpShowsThePeaceRoundsAndCopiesKeepTheirMap)
{
    VSvEnScoreInfo k;
    k.SetPlayerID(42);
    k.SetRoundCount(10);
    k.SetWinRound(6);
    k.SetLoseRound(3);
    // Peace rounds are 10 − 6 − 3 = 1. The dump shows this value and leaves out the round count
    // and the first field.
    EXPECT_EQ(1, k.GetPeaceRound());
    EXPECT_EQ(" VSvEnScoreInfo: \t PlayerID= 42\t AppID= 0\t Score= 0\t AppMoney= 0\t PeaceRound= 1"
              "\t WinRound= 6\t LoseRound= 3\t Status= 0\n",
              k.DumpText());

    VSvEnScoreMap kMap;
    VSvEnScoreInfo* pInMap = new VSvEnScoreInfo();
    // The map takes the record under id 5. The assignment then copies kSeven's fields, but the
    // record keeps its map and container id.
    kMap.InsertContainer(5, pInMap);
    VSvEnScoreInfo kSeven;
    Fill(kSeven, 7);
    *pInMap = kSeven;
    EXPECT_EQ(Values(7), Fields(*pInMap));
    EXPECT_EQ(&kMap, pInMap->GetSyncMap());
    EXPECT_EQ(5, pInMap->GetContainerID());
}

TEST(ScoreMap, IdsPutTheTypeAboveSixteenBits)
{
    // 245 << 16 | 1 is 16056321, and (255, 65535) gives 0xFFFFFF, the largest id.
    EXPECT_EQ(245 << 16 | 1, VSvEnScoreMap::MakeScoreMapID(245, 1));
    EXPECT_EQ(16777215, VSvEnScoreMap::MakeScoreMapID(255, 65535));
    EXPECT_EQ(0, VSvEnScoreMap::MakeScoreMapID(0, 0));
    VSvEnScoreMap kMap;
    EXPECT_EQ(254, kMap.GetEntityType());
    EXPECT_TRUE(kMap.OwnsContainers());
}

TEST(ScoreMapDeathTest, IdsOutsideTheirBitsAreRefused)
{
    // The fast style forks and runs the statement directly in the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(VSvEnScoreMap::MakeScoreMapID(256, 1), "iType <= 0xff && iID <= 0xffff");
    EXPECT_DEATH(VSvEnScoreMap::MakeScoreMapID(1, 65536), "iType <= 0xff && iID <= 0xffff");
}

namespace
{
// Counts the records that go.
class CountedScoreInfo : public VSvEnScoreInfo
{
public:
    // The count lives in a function-local static, so the test can set it to zero and read it
    // later.
    ~CountedScoreInfo() override { ++Deleted(); }
    static int& Deleted()
    {
        static int s_i = 0;
        return s_i;
    }
};

class ProxyScoreMap : public VSvEnScoreMap
{
public:
    // The proxy builds its records as CountedScoreInfo, so records removed from the proxy are
    // counted.
    TScContainer* CreateContainer() override { return new CountedScoreInfo(); }
    const VSvEnScoreInfo* Find(int iID) const { return static_cast<VSvEnScoreInfo*>(FindContainer(iID)); }
    // Returns -1 when no record with iID exists.
    int Score(int iID) const { return Find(iID) ? Find(iID)->GetScore() : -1; }
};

class ScoreMapLoopbackTest : public MwLoopbackTest<VSvClientStub, VSvServerManagerStub>
{
protected:
    void BeforeInitialize() override
    {
        // Registered before Initialize so that both sync systems take part in the applications'
        // initialisation.
        m_pOwnerApp->RegisterSystem(&m_kOwnerSync);
        m_pClientApp->RegisterSystem(&m_kClientSync);
    }
    void BeforeTearDown() override
    {
        // The maps go before the managers are torn down.
        m_pProxy.reset();
        m_pOwner.reset();
    }
    void AfterRound(int iCount, float fElapsed) override
    {
        // Each round, both sync systems process after both applications' systems have run.
        m_kOwnerSync.SyncProcess(iCount, fElapsed);
        m_kClientSync.SyncProcess(iCount, fElapsed);
    }

    VSvEnSyncSystem m_kOwnerSync{0.2f};
    VSvEnSyncSystem m_kClientSync{0.2f};
    std::unique_ptr<VSvEnScoreMap> m_pOwner = std::make_unique<VSvEnScoreMap>();
    std::unique_ptr<ProxyScoreMap> m_pProxy = std::make_unique<ProxyScoreMap>();
};
} // namespace

TEST_F(ScoreMapLoopbackTest, AMatchProxyFollowsTheServersRecords)
{
    // Type 245, number 1, which gives map id 16056321.
    const int iID = VSvEnScoreMap::MakeScoreMapID(245, 1);
    m_pOwner->SetSyncSystem(&m_kOwnerSync);
    m_pOwner->Register(iID);
    for (int iPlayer : {11, 12})
    {
        VSvEnScoreInfo* p = new VSvEnScoreInfo();
        Fill(*p, iPlayer * 10);
        m_pOwner->InsertContainer(iPlayer, p);
    }
    m_pProxy->SetSyncSystem(&m_kClientSync);
    m_pProxy->Register(iID);
    // The client's sync system finds the proxy under type 254 and that map id.
    EXPECT_EQ(m_pProxy.get(), m_kClientSync.FindMapEntity(254, 245 << 16 | 1));
    // Connects through the client's stub, then runs rounds until the proxy is connected and holds
    // both records with the owner's values.
    ASSERT_TRUE(m_pProxy->Connect(VSvStub::GetStubKey(m_pClientStub), 0.0f));
    ASSERT_TRUE(RoundsUntil([&] { return m_pProxy->GetConnectionState() == CON_STATE_CONNECTED; }));
    ASSERT_EQ(2, m_pProxy->GetContainerCount());
    EXPECT_EQ(Values(110), Fields(*m_pProxy->Find(11)));
    EXPECT_EQ(Values(120), Fields(*m_pProxy->Find(12)));

    // An update, an insert and an erase on the server.
    CountedScoreInfo::Deleted() = 0;
    static_cast<VSvEnScoreInfo*>(m_pOwner->FindContainer(11))->SetScore(999);
    // Marks record 11 as changed after setting its score, so that the new score reaches the proxy.
    m_pOwner->FindContainer(11)->Changed();
    VSvEnScoreInfo* pNew = new VSvEnScoreInfo();
    Fill(*pNew, 130);
    m_pOwner->InsertContainer(13, pNew);
    m_pOwner->EraseContainer(12);
    ASSERT_TRUE(
        RoundsUntil([&] { return m_pProxy->Score(11) == 999 && m_pProxy->Find(13) && !m_pProxy->Find(12); }));
    EXPECT_EQ(Values(130), Fields(*m_pProxy->Find(13)));
    EXPECT_EQ(2, m_pProxy->GetContainerCount());
    // Exactly one record was deleted: the erased record 12, not the updated record 11.
    EXPECT_EQ(1, CountedScoreInfo::Deleted()); // the erased record, and only it
}
