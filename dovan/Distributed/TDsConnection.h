// A connection describes and owns one kind of peer link of an application:
// whether it accepts peers or connects to them, the addresses, and the stub
// manager that does the work. The template runs over a connecting and an
// accepting manager class and an address class; TDsStdConnection is the one
// over transport links, TDsVirConnection the one over virtual stubs.
//
// Calling order: construct, Init (mode, application), RetrieveConnecionInfo
// (or fill the infos directly), Go. From then on the application's system
// loop runs the manager.
#pragma once

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsVirAddress.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"

#include <vector>

class TUtConfiguration;

enum
{
    TDS_CON_UNDEFINED = 0,
    TDS_CON_ACCEPT = 1,
    TDS_CON_CONNECT = 2,
};

// The address an accepting connection listens on.
template <class Addr> class TDsConAcceptInfo
{
public:
    virtual ~TDsConAcceptInfo() = default;
    Addr GetAddr() const { return m_Addr; }
    void SetAddr(const Addr& addr) { m_Addr = addr; }

private:
    Addr m_Addr;
};

// The addresses a connecting connection connects to, in insertion order.
template <class Addr> class TDsConConnectInfo
{
public:
    virtual ~TDsConConnectInfo() = default;
    void Insert(const Addr& addr) { m_kAddrs.push_back(addr); }
    void Clear() { m_kAddrs.clear(); }
    int Count() const { return int(m_kAddrs.size()); }
    const std::vector<Addr>& GetAddrs() const { return m_kAddrs; }

private:
    std::vector<Addr> m_kAddrs;
};

// An accept address still at its default: nothing was read.
inline bool TDsIsDefaultAcceptAddr(const TDsAddress& addr)
{
    return addr.Equal(TDsAddress(), true);
}
inline bool TDsIsDefaultAcceptAddr(const TDsVirAddress& addr)
{
    return addr == TDsVirAddress();
}

template <class ConnectorManager, class AcceptorManager, class Addr> class TDsConnectionT
{
public:
    typedef TDsConAcceptInfo<Addr> AcceptInfo;
    typedef TDsConConnectInfo<Addr> ConnectInfo;

    TDsConnectionT() = default;
    TDsConnectionT(const TDsConnectionT&) = delete;
    TDsConnectionT& operator=(const TDsConnectionT&) = delete;
    // Every stub of the connection goes with its manager.
    virtual ~TDsConnectionT() { ReleaseStubManagers(); }

    // Creates and registers the manager of the mode unless it exists already.
    virtual bool Init(int eConnectionMode, TDsApp* pApp)
    {
        TUT_ASSERT(pApp);
        TUT_ASSERT(eConnectionMode != TDS_CON_UNDEFINED);
        m_pApp = pApp;
        m_eMode = eConnectionMode;
        if (_CheckInit(false))
            return true;
        ReleaseStubManagers();
        TDsStubManager* pManager = nullptr;
        if (m_eMode == TDS_CON_ACCEPT)
            pManager = m_pAcceptor = _CreateAcceptorManager();
        else if (m_eMode == TDS_CON_CONNECT)
            pManager = m_pConnector = _CreateConnectorManager();
        else
            TUtAssert("0");
        TUT_ASSERT(pManager);
        pManager->SetRunEnabled(false);
        pManager->SetConnectionType(GetClassID());
        pManager->SetMsgFactory(m_pApp->GetMsgFactory());
        pManager->SetMsgReceiver(m_pApp, false);
        m_pApp->RegisterStubManager(pManager);
        return true;
    }
    // 0 over transport links, 1 over virtual stubs.
    virtual int GetConnectionKind() const = 0;
    virtual bool RetrieveConnecionInfo(const TUtConfiguration& kConfig)
    {
        TUT_ASSERT(_CheckInit(false));
        const char* const pcTitle = "TDsConnectionT::RetrieveConnecionInfo() Error !";
        if (m_eMode == TDS_CON_CONNECT)
        {
            if (!_InsertConnectInfo(m_kConnectInfo, kConfig))
                return _Fail(pcTitle, "_InsertConnectInfo() fail !");
            if (m_kConnectInfo.Count() == 0)
                return _Fail(pcTitle, "No connect addr inserted !");
            return true;
        }
        if (m_eMode == TDS_CON_ACCEPT)
        {
            if (!_InsertAcceptInfo(m_kAcceptInfo, kConfig))
                return _Fail(pcTitle, "_InsertAcceptInfo() fail !");
            if (TDsIsDefaultAcceptAddr(m_kAcceptInfo.GetAddr()))
                return _Fail(pcTitle, "No accept addr inserted !");
            return true;
        }
        TUtAssert("0");
    }
    // The connection type the hand-shake compares.
    virtual int GetClassID() const = 0;
    virtual TUtString GetName() const = 0;
    // New, unregistered managers of the connection's classes.
    virtual AcceptorManager* _CreateAcceptorManager() = 0;
    virtual ConnectorManager* _CreateConnectorManager() = 0;
    virtual bool _InsertAcceptInfo(AcceptInfo& kInfo, const TUtConfiguration& kConfig) = 0;
    virtual bool _InsertConnectInfo(ConnectInfo& kInfo, const TUtConfiguration& kConfig) = 0;

    // False when the manager of the mode is missing (reported with bLog).
    bool _CheckInit(bool bLog) const
    {
        const char* pcWhat = nullptr;
        if (m_eMode == TDS_CON_ACCEPT && m_pAcceptor == nullptr)
            pcWhat = "Acceptor not initialized";
        else if (m_eMode == TDS_CON_CONNECT && m_pConnector == nullptr)
            pcWhat = "Connector not initialized";
        if (pcWhat && bLog)
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TDsConnectionT::_CheckInit() Error !",
                      "%s", pcWhat);
        return pcWhat == nullptr;
    }
    AcceptorManager* GetAcceptorManager(bool bCheck) const
    {
        return bCheck && !_CheckInit(true) ? nullptr : m_pAcceptor;
    }
    ConnectorManager* GetConnectorManager(bool bCheck) const
    {
        return bCheck && !_CheckInit(true) ? nullptr : m_pConnector;
    }
    // 0: the connector's first stub, whatever its state.
    TDsStub* GetStub(int iStubID) const
    {
        if (m_pConnector == nullptr)
            return nullptr;
        return iStubID ? m_pConnector->FindStub(iStubID) : m_pConnector->FirstStub();
    }
    void ReleaseStubManagers()
    {
        _Release(m_pAcceptor);
        _Release(m_pConnector);
    }

    TDsApp* GetApp() const { return m_pApp; }
    int GetMode() const { return m_eMode; }
    void SetDisconnectFirst(bool bFirst) { m_bDisconnectFirst = bFirst; }
    bool IsDisconnectFirst() const { return m_bDisconnectFirst; }
    AcceptInfo* GetAcceptInfo() { return &m_kAcceptInfo; }
    ConnectInfo* GetConnectInfo() { return &m_kConnectInfo; }

protected:
    // The stub Go's connects set up for an address it has a stub for already.
    TDsStubChoice GetStubChoice() const
    {
        return m_bDisconnectFirst ? TDsStubChoice::REUSE_DISCONNECTED : TDsStubChoice::REUSE;
    }
    // The shared body of Go: every connect address through connectOne, or the
    // accept address through listen. With bRunOnFailure the acceptor runs
    // whatever listen answered.
    template <class ConnectOne, class ListenOne>
    bool _Go(ConnectOne connectOne, ListenOne listen, bool bLog, bool bRunOnFailure)
    {
        TUT_ASSERT(_CheckInit(false));
        if (m_pConnector)
        {
            for (const Addr& addr : m_kConnectInfo.GetAddrs())
            {
                connectOne(addr);
                if (bLog)
                    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "",
                              "Connection:'%s'...go! (connect to %s)", GetName().GetBuffer(),
                              addr.ToString().GetBuffer());
            }
            m_pConnector->SetRunEnabled(true);
            return true;
        }
        if (m_pAcceptor == nullptr)
            return false;
        const Addr addr = m_kAcceptInfo.GetAddr();
        const bool bListening = listen(addr);
        if (bLog && bListening)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "Connection:'%s'...go! (accept at %s)",
                      GetName().GetBuffer(), addr.ToString().GetBuffer());
        else if (bLog)
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TDsConnectionT::Go() error !\n",
                      "Connection:'%s' has fail to accept at %s!", GetName().GetBuffer(),
                      addr.ToString().GetBuffer());
        m_pAcceptor->SetRunEnabled(bListening || bRunOnFailure);
        return bListening;
    }

private:
    bool _Fail(const char* pcTitle, const char* pcText) const
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
        return false;
    }
    template <class Manager> void _Release(Manager*& pManager)
    {
        if (pManager == nullptr)
            return;
        if (m_pApp && pManager->GetParentApp())
            m_pApp->UnregisterStubManager(pManager);
        delete pManager;
        pManager = nullptr;
    }

    TDsApp* m_pApp = nullptr;
    AcceptorManager* m_pAcceptor = nullptr;
    ConnectorManager* m_pConnector = nullptr;
    int m_eMode = TDS_CON_UNDEFINED;
    bool m_bDisconnectFirst = false;
    AcceptInfo m_kAcceptInfo;
    ConnectInfo m_kConnectInfo;
};

// Go's choices by name, so a call says what it asks for instead of passing a
// row of booleans.
struct TDsGoOptions
{
    bool bReconnect = false;    // connect again after the link is lost
    bool bRetryConnect = false; // try again after a refused connect
    bool bLog = true;           // log each address as it starts
    bool bLinkOption = false;   // the link's option flag for its connects

    // What the connects ask of their stubs.
    TDsConnectOptions ConnectOptions() const
    {
        TDsConnectOptions kConnect;
        kConnect.bReconnect = bReconnect;
        kConnect.bRetryConnect = bRetryConnect;
        kConnect.bLinkOption = bLinkOption;
        return kConnect;
    }
};

// The connection over transport links; derived classes give the class id,
// the name, the manager classes and the reading of their addresses.
class TDsStdConnection
    : public TDsConnectionT<TDsConnectorStdStubManager, TDsAcceptorStdStubManager, TDsAddress>
{
public:
    int GetConnectionKind() const override { return 0; }
    // Connects to every address, or listens on the accept address; true when started.
    virtual bool Go(const TDsGoOptions& kOptions)
    {
        TDsConnectorStdStubManager* pConnector = GetConnectorManager(false);
        TDsAcceptorStdStubManager* pAcceptor = GetAcceptorManager(false);
        if (pConnector == nullptr && pAcceptor && TDsIsDefaultAcceptAddr(GetAcceptInfo()->GetAddr()))
            TUtAssert("GetAcceptInfo()->GetAddr() != TDsAddress()");
        const TDsConnectOptions kConnect = kOptions.ConnectOptions();
        return _Go([&](const TDsAddress& addr) { pConnector->Connect(addr, kConnect, GetStubChoice()); },
                   [&](const TDsAddress& addr) { return pAcceptor->Listen(addr, false); }, kOptions.bLog,
                   false);
    }
    // The same choices in the options' order.
    bool Go(bool bReconnect, bool bRetryConnect, bool bLog, bool bLinkOption)
    {
        return Go(TDsGoOptions{bReconnect, bRetryConnect, bLog, bLinkOption});
    }
};
