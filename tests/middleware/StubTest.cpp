// The middleware stubs: the stub-type table against the classes, the mix-in
// reached from a core stub, related stubs and their dump, the disconnect
// reasons, and a disconnect request between two applications on 127.0.0.1.
#include "Stubs/VSvStub.h"

#include "testkit/DebugOutCapture.h"

#include "MwLoopback.h"
#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
template <class Stub> std::unique_ptr<TDsStub> Make()
{
    // The stub is returned through the base pointer, so the table checks see every class only
    // through the TDsStub interface.
    return std::make_unique<Stub>();
}

// A stub with an id, as its manager would leave it.
template <class Stub> std::unique_ptr<Stub> WithID(int iID)
{
    // This sets the ids a manager would set. GetStubKey then pairs the stub type with iID, so a
    // server manager with id 3 has the key (229, 3).
    auto pStub = std::make_unique<Stub>();
    pStub->SetStubInnerID(TUtIntTypeIntID(1, iID));
    pStub->SetStubID(iID);
    return pStub;
}

// A core standard stub without the mix-in.
class BareStdStub : public TDsStdStub
{
public:
    const char* GetStubName() const override { return "BareStdStub"; }
    int GetStubType() const override { return 9; }
};
} // namespace

TEST(StubTest, EveryClassMatchesItsRowOfTheStubTypeTable)
{
    int iCount = 0;
    const VSvStubTypeInfo* pTable = VSvGetStubTypeTable(iCount);
    // There are 25 rows, strictly ascending from 226 to 251, with 242 missing. The range holds 26
    // types, so every other type in it has a row.
    ASSERT_EQ(25, iCount);
    std::set<int> kTypes;
    for (int i = 0; i < iCount; ++i)
    {
        kTypes.insert(pTable[i].iType);
        EXPECT_STREQ(pTable[i].pcName, VSvGetStubTypeName(pTable[i].iType));
        if (i > 0)
        {
            EXPECT_LT(pTable[i - 1].iType, pTable[i].iType);
        }
    }
    EXPECT_EQ(226, *kTypes.begin());
    EXPECT_EQ(251, *kTypes.rbegin());
    EXPECT_EQ(0u, kTypes.count(242));
    EXPECT_EQ(nullptr, VSvGetStubTypeName(242));
    EXPECT_EQ(nullptr, VSvGetStubTypeName(225));
    EXPECT_EQ(nullptr, VSvGetStubTypeName(252));
    EXPECT_STREQ("VSvVirCellServerStub", VSvGetStubTypeName(251));
    EXPECT_STREQ("VSvMonitorStub", VSvGetStubTypeName(228));

    // There is one class for each row with a nonzero iClsType, which the count below checks.
    const std::unique_ptr<TDsStub> kClasses[] = {
        Make<VSvStdStub>(),
        Make<VSvVirStub>(),
        Make<VSvServerManagerStub>(),
        Make<VSvClientStub>(),
        Make<VSvMasterLoginServerStub>(),
        Make<VSvVirGamebaseServerStub>(),
        Make<VSvVirClientStub>(),
        Make<VSvVirRegionStub>(),
        Make<VSvVirCommunityServerStub>(),
    };
    int iClassRows = 0;
    for (int i = 0; i < iCount; ++i)
        iClassRows += pTable[i].iClsType != 0;
    EXPECT_EQ(int(std::size(kClasses)), iClassRows);
    for (const auto& pStub : kClasses)
    {
        const char* pcName = VSvGetStubTypeName(pStub->GetStubType());
        ASSERT_TRUE(pcName) << pStub->GetStubType();
        EXPECT_STREQ(pcName, pStub->GetStubName());
        for (int i = 0; i < iCount; ++i)
            if (pTable[i].iType == pStub->GetStubType())
            {
                EXPECT_EQ(pTable[i].iClsType, pStub->ClsType()) << pcName;
            }
        // The mix-in found from the base pointer must point back to the same stub, and a new stub
        // has an echo time of 0.
        VSvStub* pMixIn = VSvStub::GetVSvStub(pStub.get());
        ASSERT_TRUE(pMixIn) << pcName;
        EXPECT_EQ(pStub.get(), pMixIn->GetTheStub());
        EXPECT_EQ(0u, pMixIn->GetEchoTime());
    }
    VSvVirRegionStub kRegion;
    EXPECT_STREQ("VSvVirRegionStub", kRegion.GetStubName());
    EXPECT_EQ(245, kRegion.GetStubType());
    EXPECT_EQ(2, kRegion.ClsType());
    // GetVSvStub gives the same address as a static_cast to VSvStub, that is, the adjusted base
    // pointer.
    EXPECT_EQ(static_cast<VSvStub*>(&kRegion), VSvStub::GetVSvStub(&kRegion));
    VSvServerManagerStub kManager;
    EXPECT_EQ(1, kManager.ClsType());
    EXPECT_EQ(static_cast<VSvStub*>(&kManager), VSvStub::GetVSvStub(&kManager));
}

TEST(StubTest, ACoreStubWithoutTheMixInHasNone)
{
    BareStdStub kBare;
    EXPECT_EQ(nullptr, VSvStub::GetVSvStub(&kBare));
    // A null stub gives a null key rather than a failure.
    EXPECT_TRUE(VSvStub::GetStubKey(nullptr).IsNull());
    auto pStub = WithID<VSvServerManagerStub>(3);
    EXPECT_EQ(TUtIntTypeIntID(229, 3), VSvStub::GetStubKey(pStub.get()));
    EXPECT_EQ(TUtIntTypeIntID(229, 3), pStub->GetKey());
}

TEST(StubTest, DisconnectReasonTexts)
{
    // Codes without a text of their own, here 14, 15 and -1, all read "Undefined". The texts are
    // compared exactly as they are spelled.
    const struct
    {
        int iReason;
        const char* pcText;
    } kCases[] = {
        {0, "Disconnect.."},         {1, "ServerManager Not Found"},
        {2, "No Servive"},           {4, "Server Busy"},
        {8, "Duplicate Connection"}, {12, "Out of Quota"},
        {13, "Invalid Connection"},  {14, "Undefined"},
        {15, "Undefined"},           {-1, "Undefined"},
    };
    for (const auto& c : kCases)
        EXPECT_STREQ(c.pcText, VSvGetDisconnectReasonText(c.iReason)) << c.iReason;
}

TEST(StubTest, RelatedStubsAreKeyedByTypeAndIdAndDumpedByDepth)
{
    auto pManager = WithID<VSvServerManagerStub>(3);
    auto pRegion = WithID<VSvVirRegionStub>(7);
    auto pRegionAgain = WithID<VSvVirRegionStub>(7);
    auto pClient = WithID<VSvClientStub>(2);

    // Removing a stub that was never added returns false.
    EXPECT_FALSE(pManager->RemoveRelativeStub(pRegion.get()));
    EXPECT_EQ(nullptr, pManager->FindRelativeStub(245, 7));

    EXPECT_TRUE(pManager->AddRelativeStub(pRegion.get()));
    TUtString sText("head");
    VSvStub::DumpRelations(pManager.get(), 0, sText);
    // Each stub is written on a new line as type:id, indented two spaces per level, after whatever
    // the text already held.
    EXPECT_STREQ("head\n229:3\n  245:7", sText.GetBuffer());

    {
        DebugOutCapture kLog;
        // A second stub with the same key replaces the first. The warning is logged exactly once
        // and the count stays at 1.
        EXPECT_TRUE(pManager->AddRelativeStub(pRegionAgain.get()));
        const std::string sLog = kLog.Text();
        const std::string sWarning = "inserting an obj with duplicated key";
        EXPECT_NE(std::string::npos, sLog.find(sWarning));
        EXPECT_EQ(sLog.find(sWarning), sLog.rfind(sWarning));
    }
    EXPECT_EQ(1, pManager->GetRelativeStubCount());
    EXPECT_EQ(pRegionAgain.get(), pManager->FindRelativeStub(TUtIntTypeIntID(245, 7)));

    // Deeper levels, key order, and a relation back to the start that ends.
    pManager->AddRelativeStub(pClient.get());
    pClient->AddRelativeStub(pManager.get());
    sText = "";
    VSvStub::DumpRelations(pManager.get(), 1, sText);
    // Starting at depth 1 adds two spaces to every line. Children come in key order, 237 before
    // 245. The manager, reached again under the client, is printed once more but not expanded.
    EXPECT_STREQ("\n  229:3\n    237:2\n      229:3\n    245:7", sText.GetBuffer());

    EXPECT_TRUE(pManager->RemoveRelativeStub(pRegionAgain.get()));
    EXPECT_FALSE(pManager->RemoveRelativeStub(pRegionAgain.get()));
    EXPECT_EQ(nullptr, pManager->FindRelativeStub(245, 7));
}

TEST(StubDeathTest, AMixInWithoutItsStubCannotSend)
{
    // A mix-in built without a stub stops on its check of m_pTheStub before sending or querying.
    VSvStub kLoose(nullptr);
    EXPECT_DEATH(kLoose.SendDisconnectReq(8, 0.0f), "m_pTheStub");
    EXPECT_DEATH(kLoose.QueryRemoteAddress(), "m_pTheStub");
}

namespace
{
// The fixture links a client stub and a server manager stub through the loopback.
class StubLoopbackTest : public MwLoopbackTest<VSvClientStub, VSvServerManagerStub>
{
};
} // namespace

TEST_F(StubLoopbackTest, ADelayedDisconnectRequestArrivesAndTheStubGoesLater)
{
    FileReports kReports;
    VSvStub* pMixIn = VSvStub::GetVSvStub(m_pClientStub);
    ASSERT_TRUE(pMixIn);
    // Reason 8, "Duplicate Connection", is sent with a delay of 2 s. The report line carries the
    // stub's id after 229.
    pMixIn->SendDisconnectReq(8, 2.0f);
    const std::string sLine =
        "Disconnect Stub(229:" + std::to_string(m_pClientStub->StubID()) + ") for Duplicate Connection";
    ASSERT_TRUE(Reported(kReports, sLine));
    for (const FileReport& r : kReports.All())
        if (r.sText == sLine)
        {
            EXPECT_EQ("VSvStub::SendDisconnectReq ", r.sTitle);
        }

    ASSERT_TRUE(RoundsUntil([this] { return !m_pOwnerApp->m_kDisconnectReqs.empty(); }));
    ASSERT_EQ(1u, m_pOwnerApp->m_kDisconnectReqs.size());
    EXPECT_EQ(8, m_pOwnerApp->m_kDisconnectReqs[0].iReason);
    EXPECT_EQ(0, m_pOwnerApp->m_kDisconnectReqs[0].iID);
    EXPECT_EQ(OwnerStub(), m_pOwnerApp->m_kDisconnectReqs[0].pStub);

    // The sender's stub stays up until 2 s have run out, then goes with reason 4.
    const int iSent = m_iCount;
    // The key is taken now because the later disconnect is reported only by its key.
    const TUtIntTypeIntID kKey = pMixIn->GetKey();
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pClientStub->StubState());
    ASSERT_TRUE(RoundsUntil([this] { return !m_pClientApp->m_kDisconnects.empty(); }));
    // Each round counts as 0.05 s, so the disconnect must come after 38 to 44 rounds, that is, 1.9
    // to 2.2 s.
    EXPECT_GE((m_iCount - iSent) * 0.05, 1.9);
    EXPECT_LE((m_iCount - iSent) * 0.05, 2.2);
    EXPECT_EQ(4, m_pClientApp->m_kDisconnects[0].first);
    EXPECT_EQ(kKey, m_pClientApp->m_kDisconnects[0].second);
}

TEST_F(StubLoopbackTest, WithoutADelayTheLinkClosesBeforeTheRequestLeaves)
{
    const TUtIntTypeIntID kKey = VSvStub::GetStubKey(m_pClientStub);
    // With no delay, the link closes inside the call. The client app has its disconnect, with
    // reason 0, before SendDisconnectReq returns, and the owner never receives the request.
    VSvStub::GetVSvStub(m_pClientStub)->SendDisconnectReq(13, 0.0f);
    ASSERT_EQ(1u, m_pClientApp->m_kDisconnects.size());
    EXPECT_EQ(0, m_pClientApp->m_kDisconnects[0].first);
    EXPECT_EQ(kKey, m_pClientApp->m_kDisconnects[0].second);
    // The stub is gone, so the fixture's pointer is cleared.
    m_pClientStub = nullptr;
    ASSERT_TRUE(RoundsUntil([this] { return !m_pOwnerApp->m_kDisconnects.empty(); }));
    EXPECT_TRUE(m_pOwnerApp->m_kDisconnectReqs.empty());
}
