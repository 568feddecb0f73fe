// The five server connections: class ids, names and the stubs of each side,
// the configured addresses of the direct connections with their reports,
// and the virtual connections' refusal to read a configuration.
#include "Connections/VSvConnections.h"

#include "Distributed/TDsApp.h"
#include "Utility/TUtConfig.h"

#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
class ConnectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // CalibrateOnce runs before the application is built. The death test below, which has no
        // fixture, calls it itself.
        CalibrateOnce();
        m_pApp = std::make_unique<TDsApp>();
    }

    // This collects the reports raised while the fixture lives. Tests clear it just before the
    // call they check, so that All()[0] is that call's first report.
    FileReports m_reports;
    // Each test gets a new application, so the stub manager count checked at the end of a test
    // starts from that test's own connections.
    std::unique_ptr<TDsApp> m_pApp;
};

// There is one row per connection class. Exactly one of makeStd and makeVir is set, and the loop
// chooses the standard or the virtual checks by which of them is non-null.
struct ConnectionCase
{
    std::function<std::unique_ptr<TDsStdConnection>()> makeStd;
    std::function<std::unique_ptr<TDsVirConnection>()> makeVir;
    // The class id must also be the connection type reported by the managers of both sides.
    int iClassID;
    const char* pcName;
    // These are the stub types expected from the acceptor manager and the connector manager.
    int iAcceptStubType;
    int iConnectStubType;
};

// Std and Vir wrap construction in a factory, so each loop iteration gets a new connection. That
// connection is destroyed through its unique_ptr when the iteration ends.
template <class C> std::function<std::unique_ptr<TDsStdConnection>()> Std()
{
    return [] { return std::unique_ptr<TDsStdConnection>(new C); };
}
template <class C> std::function<std::unique_ptr<TDsVirConnection>()> Vir()
{
    return [] { return std::unique_ptr<TDsVirConnection>(new C); };
}

// The two standard connections share accept stub type 237 and the three virtual ones share 244.
// Every connect stub type is different.
const ConnectionCase kCases[] = {
    {Std<VSvServerManagerFromClientConnection>(), nullptr, 223, "VSvServerManagerFromClientConnection", 237,
     229},
    {Std<VSvMasterLoginFromClientConnection>(), nullptr, 240, "VSvMasterLoginFromClientConnection", 237, 241},
    {nullptr, Vir<VSvGamebaseFromClientVirConnection>(), 231, "VSvGamebaseFromClientVirConnection", 244, 243},
    {nullptr, Vir<VSvRegionFromClientVirConnection>(), 232, "VSvRegionFromClientVirConnection", 244, 245},
    {nullptr, Vir<VSvCommunityFromClientVirConnection>(), 234, "VSvCommunityFromClientVirConnection", 244,
     247},
};

// Initialises a connection in a mode and answers the stub type of the
// manager it registered, which must carry the class id as connection type.
template <class Connection> int SideStubType(Connection& kCon, int iMode, TDsApp* pApp, int iClassID)
{
    // Init in a mode registers that side's manager with the application. The FindStubManager check
    // below depends on this.
    EXPECT_TRUE(kCon.Init(iMode, pApp));
    // In accept mode the acceptor manager is read; in any other mode the connector manager is
    // read. Both getters are given false.
    TDsStubManager* pManager = iMode == TDS_CON_ACCEPT
                                   ? static_cast<TDsStubManager*>(kCon.GetAcceptorManager(false))
                                   : static_cast<TDsStubManager*>(kCon.GetConnectorManager(false));
    EXPECT_TRUE(pManager);
    // Returning 0 after the failed expectation lets the caller's comparison fail instead of
    // dereferencing null.
    if (!pManager)
        return 0;
    EXPECT_EQ(pManager->GetConnectionType(), iClassID);
    // The application must map the manager's stub type back to this very manager.
    EXPECT_EQ(pApp->FindStubManager(pManager->GetStubType()), pManager);
    return pManager->GetStubType();
}
} // namespace

TEST_F(ConnectionsTest, ClassIdsNamesAndTheStubsOfEachSide)
{
    // Five cases in two modes give ten separate connections, each initialised once.
    for (const ConnectionCase& c : kCases)
    {
        SCOPED_TRACE(c.pcName);
        for (int iMode : {int(TDS_CON_ACCEPT), int(TDS_CON_CONNECT)})
        {
            const int iExpected = iMode == TDS_CON_ACCEPT ? c.iAcceptStubType : c.iConnectStubType;
            // The standard path expects connection kind 0. Its continue skips the virtual-stub
            // checks that follow.
            if (c.makeStd)
            {
                auto pCon = c.makeStd();
                EXPECT_EQ(pCon->GetClassID(), c.iClassID);
                EXPECT_STREQ(pCon->GetName().GetBuffer(), c.pcName);
                EXPECT_EQ(pCon->GetConnectionKind(), 0);
                EXPECT_EQ(SideStubType(*pCon, iMode, m_pApp.get(), c.iClassID), iExpected);
                continue;
            }
            // The virtual path expects kind 1. It also checks that the manager it registered can
            // make stubs.
            auto pCon = c.makeVir();
            EXPECT_EQ(pCon->GetClassID(), c.iClassID);
            EXPECT_STREQ(pCon->GetName().GetBuffer(), c.pcName);
            EXPECT_EQ(pCon->GetConnectionKind(), 1);
            EXPECT_EQ(SideStubType(*pCon, iMode, m_pApp.get(), c.iClassID), iExpected);
            // A virtual manager makes stubs of its class on demand.
            TDsVirStubManager* pManager =
                iMode == TDS_CON_ACCEPT ? static_cast<TDsVirStubManager*>(pCon->GetAcceptorManager(false))
                                        : static_cast<TDsVirStubManager*>(pCon->GetConnectorManager(false));
            TDsVirStub* pStub = pManager->CreateStub();
            ASSERT_TRUE(pStub);
            // A created stub must carry the manager's stub type and the name VSvGetStubTypeName
            // gives for it, and GetVSvStub must recognise it.
            EXPECT_EQ(pStub->GetStubType(), iExpected);
            EXPECT_STREQ(pStub->GetStubName(), VSvGetStubTypeName(iExpected));
            EXPECT_TRUE(VSvStub::GetVSvStub(pStub));
        }
    }
    // Every manager left the application with its connection.
    EXPECT_EQ(m_pApp->GetStubManagerCount(), 0);
}

TEST_F(ConnectionsTest, AnAddressWithoutItsPortIsRefusedAndNothingIsAppended)
{
    // A null pcAddressKey means no address is set. Since no case sets a port key, every case
    // misses at least one flag.
    struct Case
    {
        std::function<std::unique_ptr<TDsStdConnection>()> make;
        int iMode;
        const char* pcAddressKey;
        const char* pcTitle;
        const char* pcText;
    } const kMissing[] = {
        {Std<VSvServerManagerFromClientConnection>(), TDS_CON_CONNECT, "SERVERMANAGERCONNECTADDRESS",
         "VSvServerManagerFromClientConnection::_NewConnectInfo() error !",
         "Can't retrieve ServerManagerConnectPort flag !"},
        {Std<VSvMasterLoginFromClientConnection>(), TDS_CON_CONNECT, "MASTERLOGINSERVERCONNECTADDRESS",
         "VSvMasterLoginFromClientConnection::RetrieveConnectorInfo() error !",
         "Can't retrieve MasterLoginServerConnectPort flag !"},
        {Std<VSvServerManagerFromClientConnection>(), TDS_CON_ACCEPT, "CLIENTACCEPTADDRESS",
         "VSvServerManagerFromClientConnection::_NewAcceptInfo() error !",
         "Can't retrieve ClientAcceptPort flag !"},
        {Std<VSvMasterLoginFromClientConnection>(), TDS_CON_ACCEPT, "CLIENTACCEPTADDRESS",
         "VSvMasterLoginFromClientConnection::RetrieveAcceptorInfo() error !",
         "Can't retrieve ClientAcceptPort flag !"},
        // Without the address the port is not looked at.
        {Std<VSvServerManagerFromClientConnection>(), TDS_CON_CONNECT, nullptr,
         "VSvServerManagerFromClientConnection::_NewConnectInfo() error !",
         "Can't retrieve ServerManagerConnectAddress flag !"},
        {Std<VSvMasterLoginFromClientConnection>(), TDS_CON_CONNECT, nullptr,
         "VSvMasterLoginFromClientConnection::RetrieveConnectorInfo() error !",
         "Can't retrieve MasterLoginServerConnectAddress flag !"},
    };
    for (const Case& c : kMissing)
    {
        SCOPED_TRACE(c.pcText);
        auto pCon = c.make();
        // Init comes first, so that retrieval works on the side chosen by iMode.
        ASSERT_TRUE(pCon->Init(c.iMode, m_pApp.get()));
        // A new configuration per case holds at most the one address key.
        TUtConfiguration kConfig(true);
        if (c.pcAddressKey)
            kConfig.SetValue(c.pcAddressKey, "127.0.0.1");
        m_reports.Clear();
        EXPECT_FALSE(pCon->RetrieveConnecionInfo(kConfig));
        // There are two reports at least: the specific missing-flag report, then the generic
        // insert failure. ASSERT stops the case before reading past the end.
        ASSERT_GE(m_reports.Count(), 2u);
        const FileReport& kFirst = m_reports.All()[0];
        EXPECT_EQ(kFirst.sTitle, c.pcTitle);
        EXPECT_EQ(kFirst.sText, c.pcText);
        EXPECT_EQ(kFirst.iMode, TUT_REPORT_MODE_SHOW);
        EXPECT_EQ(m_reports.All()[1].sText,
                  c.iMode == TDS_CON_CONNECT ? "_InsertConnectInfo() fail !" : "_InsertAcceptInfo() fail !");
        // In both modes a refusal leaves the connect list empty and the accept address at its
        // default.
        EXPECT_EQ(pCon->GetConnectInfo()->Count(), 0);
        EXPECT_TRUE(TDsIsDefaultAcceptAddr(pCon->GetAcceptInfo()->GetAddr()));
    }
}

// An address prints as "host:ip:port" with the ip left out when it is the host.
TEST_F(ConnectionsTest, EachRetrievalAppendsAndTheLogShowsTheFirstAddress)
{
    VSvServerManagerFromClientConnection kCon;
    // A single connector retrieves twice from one configuration whose values change between the
    // calls.
    ASSERT_TRUE(kCon.Init(TDS_CON_CONNECT, m_pApp.get()));
    TUtConfiguration kConfig(true);
    kConfig.SetValue("SERVERMANAGERCONNECTADDRESS", "127.0.0.1");
    kConfig.SetValue("SERVERMANAGERCONNECTPORT", "7000");
    ASSERT_TRUE(kCon.RetrieveConnecionInfo(kConfig));
    EXPECT_EQ(m_reports.LastText(), "   Retrieve ServerManager Connect Address at 127.0.0.1::7000");
    kConfig.SetValue("SERVERMANAGERCONNECTADDRESS", "127.0.0.2");
    kConfig.SetValue("SERVERMANAGERCONNECTPORT", "7001");
    ASSERT_TRUE(kCon.RetrieveConnecionInfo(kConfig));
    EXPECT_EQ(m_reports.LastText(), "   Retrieve ServerManager Connect Address at 127.0.0.1::7000");
    const std::vector<TDsAddress>& kAddrs = kCon.GetConnectInfo()->GetAddrs();
    ASSERT_EQ(kAddrs.size(), 2u);
    EXPECT_EQ(kAddrs[1].GetHost(), "127.0.0.2");
    EXPECT_EQ(kAddrs[1].GetPort(), 7001);
    // Only one port is configured, so the second port stays UNASSIGNED_PORT.
    EXPECT_EQ(kAddrs[1].GetSecondPort(), int(TDsAddress::UNASSIGNED_PORT));

    // The master login's line, and an accept address that replaces the one held.
    VSvMasterLoginFromClientConnection kLogin;
    ASSERT_TRUE(kLogin.Init(TDS_CON_CONNECT, m_pApp.get()));
    kConfig.SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.3");
    kConfig.SetValue("MASTERLOGINSERVERCONNECTPORT", "7002");
    ASSERT_TRUE(kLogin.RetrieveConnecionInfo(kConfig));
    EXPECT_EQ(m_reports.LastText(), "   Retrieve MasterLogin Server Connect Address at 127.0.0.3::7002");
    // The accept side keeps a single address. The second retrieval with port 7004 replaces 7003,
    // and the log shows the new port.
    VSvMasterLoginFromClientConnection kAcceptor;
    ASSERT_TRUE(kAcceptor.Init(TDS_CON_ACCEPT, m_pApp.get()));
    kConfig.SetValue("CLIENTACCEPTADDRESS", "127.0.0.4");
    kConfig.SetValue("CLIENTACCEPTPORT", "7003");
    ASSERT_TRUE(kAcceptor.RetrieveConnecionInfo(kConfig));
    kConfig.SetValue("CLIENTACCEPTPORT", "7004");
    ASSERT_TRUE(kAcceptor.RetrieveConnecionInfo(kConfig));
    EXPECT_EQ(m_reports.LastText(), "   Retrieve Client Accept Address at 127.0.0.4::7004");
    EXPECT_EQ(kAcceptor.GetAcceptInfo()->GetAddr().GetPort(), 7004);
}

TEST_F(ConnectionsTest, PortTextsAreReadAsIntegersThatMustFitSixteenBits)
{
    // Worked cases: "0x1F90" reads as hex, which is 8080. "8080abc" stops at the letters, giving
    // 8080. "abc" and "" give 0 and are accepted. "+7" gives 7. 65535 is the top of sixteen bits,
    // and 65536, -1 and 0x7FFFFFFF are refused.
    struct Case
    {
        const char* pcPort;
        int iPort; // -1: refused
    } const kPorts[] = {
        {"8080", 8080}, {"0x1F90", 8080}, {"8080abc", 8080}, {"abc", 0}, {"", 0},
        {"+7", 7},      {"65535", 65535}, {"65536", -1},     {"-1", -1}, {"0x7FFFFFFF", -1},
    };
    for (const Case& c : kPorts)
    {
        SCOPED_TRACE(c.pcPort);
        // A new connection per case means the address count is exactly 0 or 1 afterwards.
        VSvServerManagerFromClientConnection kCon;
        ASSERT_TRUE(kCon.Init(TDS_CON_CONNECT, m_pApp.get()));
        TUtConfiguration kConfig(true);
        kConfig.SetValue("SERVERMANAGERCONNECTADDRESS", "127.0.0.1");
        kConfig.SetValue("SERVERMANAGERCONNECTPORT", c.pcPort);
        // The return value is true exactly for the cases whose expected port is non-negative.
        EXPECT_EQ(kCon.RetrieveConnecionInfo(kConfig), c.iPort >= 0);
        if (c.iPort < 0)
        {
            EXPECT_EQ(kCon.GetConnectInfo()->Count(), 0);
            // A refused port adds no address and raises a report containing "is not a port !".
            EXPECT_TRUE(Reported(m_reports, "is not a port !"));
            continue;
        }
        ASSERT_EQ(kCon.GetConnectInfo()->Count(), 1);
        EXPECT_EQ(kCon.GetConnectInfo()->GetAddrs()[0].GetPort(), c.iPort);
    }
}

// Even with a complete accept address and port in the configuration, a virtual connection dies
// when asked to retrieve, in connect mode and in accept mode. The matched message contains the
// quoted "0".
TEST(ConnectionsDeathTest, AVirtualConnectionHasNoConfiguredAddresses)
{
    CalibrateOnce();
    TDsApp kApp;
    TUtConfiguration kConfig(true);
    kConfig.SetValue("CLIENTACCEPTADDRESS", "127.0.0.1");
    kConfig.SetValue("CLIENTACCEPTPORT", "7000");
    EXPECT_DEATH(
        {
            VSvRegionFromClientVirConnection kCon;
            kCon.Init(TDS_CON_CONNECT, &kApp);
            kCon.RetrieveConnecionInfo(kConfig);
        },
        "\"0\"");
    EXPECT_DEATH(
        {
            VSvGamebaseFromClientVirConnection kCon;
            kCon.Init(TDS_CON_ACCEPT, &kApp);
            kCon.RetrieveConnecionInfo(kConfig);
        },
        "\"0\"");
}
