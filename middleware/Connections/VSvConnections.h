// The five connections through which a middleware application reaches its
// servers. Each fixes a connection class id (the connection type both ends
// compare in the hand-shake, and the address kind of a server-address
// message), the stub manager of each side and so the stub class each side
// gets, and where its addresses come from. One class serves both ends of a
// link: the server end accepts with client stubs, the client end connects
// with a stub of the server's role.
//
// The master-login and server-manager connections are direct: their
// addresses come from configuration keys, with no defaults. The gamebase,
// region and community connections ride on the server-manager connection;
// the application inserts their destinations, never the configuration.
#pragma once

#include "Distributed/TDsConnection.h"
#include "Distributed/TDsVirConnection.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtString.h"

class TUtConfiguration;

enum
{
    VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION = 223,
    VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION = 231,
    VSV_REGION_FROM_CLIENT_VIR_CONNECTION = 232,
    VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION = 234,
    VSV_MASTER_LOGIN_FROM_CLIENT_CONNECTION = 240,
};

// The type of a stub class, asked once of a throw-away instance.
template <class Stub> int VSvStubTypeOf()
{
    static const int s_iType = Stub().GetStubType();
    return s_iType;
}

// Stub managers over one stub class each: the stub type and new stubs of
// that class. The standard ones start without factory and receiver (the
// connection's Init supplies them) on TCP links, the virtual ones without
// receiver.
template <class Base, class Stub> class VSvTypedStubManagerT : public Base
{
public:
    using Base::Base;
    int GetStubType() const override { return VSvStubTypeOf<Stub>(); }

protected:
    TDsStub* _NewStub() override
    {
        Stub* pStub = new Stub();
        this->AddStub(pStub);
        return pStub;
    }
};

template <class Stub>
class TDsConnectorStdStubManagerT : public VSvTypedStubManagerT<TDsConnectorStdStubManager, Stub>
{
public:
    TDsConnectorStdStubManagerT()
        : VSvTypedStubManagerT<TDsConnectorStdStubManager, Stub>(nullptr, nullptr, TDSLINKPROTOCOL_TCP)
    {
    }
};

template <class Stub>
class TDsAcceptorStdStubManagerT : public VSvTypedStubManagerT<TDsAcceptorStdStubManager, Stub>
{
public:
    TDsAcceptorStdStubManagerT()
        : VSvTypedStubManagerT<TDsAcceptorStdStubManager, Stub>(nullptr, nullptr, TDSLINKPROTOCOL_TCP)
    {
    }
};

template <class Stub>
class TDsConnectorVirStubManagerT : public VSvTypedStubManagerT<TDsConnectorVirStubManager, Stub>
{
public:
    TDsConnectorVirStubManagerT() : VSvTypedStubManagerT<TDsConnectorVirStubManager, Stub>(nullptr) {}
};

template <class Stub>
class TDsAcceptorVirStubManagerT : public VSvTypedStubManagerT<TDsAcceptorVirStubManager, Stub>
{
public:
    TDsAcceptorVirStubManagerT() : VSvTypedStubManagerT<TDsAcceptorVirStubManager, Stub>(nullptr) {}
};

// The keys and report texts of one direct connection.
struct VSvDirectConnectionTexts
{
    const char* pcConnectAddressKey;
    const char* pcConnectPortKey;
    const char* pcConnectTitle;
    const char* pcNoConnectAddress;
    const char* pcNoConnectPort;
    // The success line before the address.
    const char* pcConnectLog;
    const char* pcAcceptTitle;
};

// The shared reading of a direct connection's addresses. A connect address
// is appended to the list (earlier ones stay); the accept address replaces
// the one held. Both keys of a pair must be there, and the port must fit 16
// bits; otherwise a report and false, nothing changed.
class VSvDirectConnection : public TDsStdConnection
{
public:
    bool _InsertAcceptInfo(AcceptInfo& kInfo, const TUtConfiguration& kConfig) override;
    bool _InsertConnectInfo(ConnectInfo& kInfo, const TUtConfiguration& kConfig) override;

protected:
    virtual const VSvDirectConnectionTexts& _GetTexts() const = 0;

private:
    // The address of the two keys, or false after the report.
    static bool _ReadAddress(const TUtConfiguration& kConfig, const char* pcAddressKey, const char* pcPortKey,
                             const char* pcTitle, const char* pcNoAddress, const char* pcNoPort,
                             TDsAddress& addrOut);
};

// The virtual connections have no configured addresses: asking for them is
// a programming error (the assertion "0").
class VSvVirtualConnection : public TDsVirConnection
{
public:
    bool _InsertAcceptInfo(AcceptInfo& kInfo, const TUtConfiguration& kConfig) override;
    bool _InsertConnectInfo(ConnectInfo& kInfo, const TUtConfiguration& kConfig) override;
};

typedef TDsAcceptorStdStubManagerT<VSvClientStub> VSvClientAcceptorStdStubManager;
typedef TDsAcceptorVirStubManagerT<VSvVirClientStub> VSvVirClientAcceptorVirStubManager;

class VSvServerManagerFromClientConnection : public VSvDirectConnection
{
public:
    int GetClassID() const override { return VSV_SERVER_MANAGER_FROM_CLIENT_CONNECTION; }
    TUtString GetName() const override { return "VSvServerManagerFromClientConnection"; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        return new VSvClientAcceptorStdStubManager;
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorStdStubManagerT<VSvServerManagerStub>;
    }

protected:
    const VSvDirectConnectionTexts& _GetTexts() const override;
};

class VSvMasterLoginFromClientConnection : public VSvDirectConnection
{
public:
    int GetClassID() const override { return VSV_MASTER_LOGIN_FROM_CLIENT_CONNECTION; }
    TUtString GetName() const override { return "VSvMasterLoginFromClientConnection"; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        return new VSvClientAcceptorStdStubManager;
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorStdStubManagerT<VSvMasterLoginServerStub>;
    }

protected:
    const VSvDirectConnectionTexts& _GetTexts() const override;
};

// A virtual connection of a class id over one server-role stub class.
template <int ClassID, class ServerStub> class VSvVirConnectionT : public VSvVirtualConnection
{
public:
    int GetClassID() const override { return ClassID; }
    TDsAcceptorVirStubManager* _CreateAcceptorManager() override
    {
        return new VSvVirClientAcceptorVirStubManager;
    }
    TDsConnectorVirStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorVirStubManagerT<ServerStub>;
    }
};

class VSvGamebaseFromClientVirConnection
    : public VSvVirConnectionT<VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION, VSvVirGamebaseServerStub>
{
public:
    TUtString GetName() const override { return "VSvGamebaseFromClientVirConnection"; }
};

class VSvRegionFromClientVirConnection
    : public VSvVirConnectionT<VSV_REGION_FROM_CLIENT_VIR_CONNECTION, VSvVirRegionStub>
{
public:
    TUtString GetName() const override { return "VSvRegionFromClientVirConnection"; }
};

class VSvCommunityFromClientVirConnection
    : public VSvVirConnectionT<VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION, VSvVirCommunityServerStub>
{
public:
    TUtString GetName() const override { return "VSvCommunityFromClientVirConnection"; }
};
