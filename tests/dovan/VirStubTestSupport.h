// Shared by the virtual stub tests and benchmark: a virtual stub class of any
// type that notes when it found a carrier and when its connect requests went
// out, its two managers, and test connections over both manager kinds.
#pragma once

#include "Distributed/TDsConnection.h"
#include "Distributed/TDsVirConnection.h"
#include "Distributed/TDsVirStub.h"
#include "Utility/TUtConfig.h"

#include "StubTestSupport.h"

#include <string>
#include <vector>

// Wraps the base stub's connect steps without changing their results, recording rounds from the
// shared counter so tests can check when requests and attachment happened.
class TestVirStub : public TDsVirStub
{
public:
    explicit TestVirStub(int iType) : m_iType(iType) {}
    const char* GetStubName() const override { return "TestVirStub"; }
    int GetStubType() const override { return m_iType; }
    // Records only when the base call reports success, so m_kConnectRounds counts requests that
    // went out, not attempts.
    bool _ConnectLink(bool bLinkOption, float fTimeOut) override
    {
        const bool bSent = TDsVirStub::_ConnectLink(bLinkOption, fTimeOut);
        if (bSent)
            m_kConnectRounds.push_back(Round());
        return bSent;
    }
    void _TryToConnect(int iTime, float fElapsed) override
    {
        // The carrier is sampled before and after the base call so the attachment is credited to
        // the round it happened in. The m_iAttachRound < 0 check keeps the first such round even
        // if the carrier is lost and found again.
        const bool bHadCarrier = GetCarrier() != nullptr;
        TDsVirStub::_TryToConnect(iTime, fElapsed);
        if (!bHadCarrier && GetCarrier() && m_iAttachRound < 0)
            m_iAttachRound = Round();
    }
    // The round the test is in.
    static int& Round()
    {
        // A function-local static shared by every TestVirStub and by the fixtures, which reset it
        // in SetUp and advance it once per round.
        static int s_iRound = 0;
        return s_iRound;
    }

    int m_iType;
    // -1 until the first carrier has been found.
    int m_iAttachRound = -1;
    // The rounds in which a 500 went out.
    std::vector<int> m_kConnectRounds;
};

template <class Base> class TestVirStubManager : public Base
{
public:
    // Null goes to the base manager and the type given here is reported, so one template serves
    // connector and acceptor managers of any stub type.
    explicit TestVirStubManager(int iStubType) : Base(nullptr), m_iStubType(iStubType) {}
    int GetStubType() const override { return m_iStubType; }
    TDsStub* _NewStub() override
    {
        // Each new stub is registered with this manager before it is returned; this-> is needed
        // because AddStub lives in the dependent base.
        TestVirStub* pStub = new TestVirStub(m_iStubType);
        this->AddStub(pStub);
        return pStub;
    }

    int m_iStubType;
};

typedef TestVirStubManager<TDsConnectorVirStubManager> TestVirConnector;
typedef TestVirStubManager<TDsAcceptorVirStubManager> TestVirAcceptor;

// Addresses from "<NAME>ADDRESS" and "<NAME>PORT" of the configuration;
// the managers' links come from the process-wide layer, or over stand-ins
// with bRig.
class TestStdConnection : public TDsStdConnection
{
public:
    TestStdConnection(const char* pcName, int iStubType, int iClassID, bool bRig = false)
        : m_sName(pcName), m_iStubType(iStubType), m_iClassID(iClassID), m_bRig(bRig)
    {
    }
    int GetClassID() const override { return m_iClassID; }
    TUtString GetName() const override { return m_sName; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        // m_bRig is passed on to both the acceptor and the connector manager.
        return new TestAcceptor(m_iStubType, nullptr, TDSLINKPROTOCOL_TCP, m_bRig);
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TestConnector(m_iStubType, nullptr, TDSLINKPROTOCOL_TCP, m_bRig);
    }
    bool _InsertAcceptInfo(AcceptInfo& kInfo, const TUtConfiguration& kConfig) override
    {
        TUtString sHost, sPort;
        // If either key is missing the accept info stays unset, yet the method still returns true.
        // The port text goes through atoi, so "0" gives port 0 and non-numeric text does too.
        if (kConfig.GetValue(m_sName + "ADDRESS", sHost) && kConfig.GetValue(m_sName + "PORT", sPort))
            kInfo.SetAddr(
                TDsAddress(sHost.GetBuffer(), atoi(sPort.GetBuffer()), TDsAddress::UNASSIGNED_PORT));
        return true;
    }
    // The same lookup as above, but the address is added to the connect list instead of set as the
    // one accept address.
    bool _InsertConnectInfo(ConnectInfo& kInfo, const TUtConfiguration& kConfig) override
    {
        TUtString sHost, sPort;
        if (kConfig.GetValue(m_sName + "ADDRESS", sHost) && kConfig.GetValue(m_sName + "PORT", sPort))
            kInfo.Insert(TDsAddress(sHost.GetBuffer(), atoi(sPort.GetBuffer()), TDsAddress::UNASSIGNED_PORT));
        return true;
    }
    // The static_casts rely on the managers having been made by the _Create methods above.
    TestAcceptor* Acceptor() const { return static_cast<TestAcceptor*>(GetAcceptorManager(false)); }
    TestConnector* Connector() const { return static_cast<TestConnector*>(GetConnectorManager(false)); }

    TUtString m_sName;
    int m_iStubType;
    int m_iClassID;
    bool m_bRig;
};

// Its addresses are filled in directly, as the middleware does.
class TestVirConnection : public TDsVirConnection
{
public:
    TestVirConnection(const char* pcName, int iStubType, int iClassID)
        : m_sName(pcName), m_iStubType(iStubType), m_iClassID(iClassID)
    {
    }
    int GetClassID() const override { return m_iClassID; }
    TUtString GetName() const override { return m_sName; }
    // Both virtual managers use the connection's stub type; the class id is kept separately.
    TDsAcceptorVirStubManager* _CreateAcceptorManager() override { return new TestVirAcceptor(m_iStubType); }
    TDsConnectorVirStubManager* _CreateConnectorManager() override
    {
        return new TestVirConnector(m_iStubType);
    }
    // Neither reads the configuration, and both report success, so Init never fails on missing
    // keys.
    bool _InsertAcceptInfo(AcceptInfo&, const TUtConfiguration&) override { return true; }
    bool _InsertConnectInfo(ConnectInfo&, const TUtConfiguration&) override { return true; }

    TUtString m_sName;
    int m_iStubType;
    int m_iClassID;
};

// Every report, title and text, while the object lives.
class ReportLines
{
public:
    // The previous hook is saved in the initialiser and the shared list is cleared, so each
    // instance starts empty and earlier reports are dropped.
    ReportLines() : m_pfnOld(TUtSetReportHook(&Hook)) { Lines().clear(); }
    // Restores the saved hook; the lines stay until the next ReportLines clears them.
    ~ReportLines() { TUtSetReportHook(m_pfnOld); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_kLines;
        return s_kLines;
    }
    int Count(const std::string& s) const
    {
        // Counts lines that contain s anywhere, each line at most once: with "A|x" and "B|xx",
        // Count("x") is 2.
        int n = 0;
        for (const std::string& sLine : Lines())
            n += sLine.find(s) != std::string::npos;
        return n;
    }

private:
    static void Hook(int, int, const char* pcTitle, const char* pcText)
    {
        // A null title or text is stored as empty, so every line has the form title|text; the two
        // leading ints are ignored.
        Lines().push_back(std::string(pcTitle ? pcTitle : "") + "|" + (pcText ? pcText : ""));
    }
    TUtReportHook m_pfnOld;
};
