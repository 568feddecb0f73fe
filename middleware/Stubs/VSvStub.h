// The middleware's stubs. Every standard or virtual stub of a middleware
// application carries the VSvStub mix-in, so that from any core stub the
// application can reach the peer's related stubs, its last echo time and the
// disconnect request with a reason. The middleware numbers its stub roles
// 226..251 (242 unused); only some roles have a class here, the others are
// names that other programs of the platform use.
#pragma once

#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsVirStub.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <vector>

class VSvEnProcessStatus;
class VSvEnServerStatus;
class VSvEnSyncSystem;

enum
{
    VSV_STD_STUB = 226,
    VSV_VIR_STUB = 227,
    VSV_MONITOR_STUB = 228,
    VSV_SERVER_MANAGER_STUB = 229,
    VSV_LAUNCH_SERVER_STUB = 230,
    VSV_GAMEBASE_SERVER_STUB = 231,
    VSV_SLAVE_LOGIN_SERVER_STUB = 232,
    VSV_SYNC_SERVER_STUB = 233,
    VSV_CELL_SERVER_STUB = 234,
    VSV_COMMUNITY_SERVER_STUB = 235,
    VSV_LOG_SERVER_STUB = 236,
    VSV_CLIENT_STUB = 237,
    VSV_SYNCHRONIZED_STUB = 238,
    VSV_ANY_SERVER_STUB = 239,
    VSV_REGION_STUB = 240,
    VSV_MASTER_LOGIN_SERVER_STUB = 241,
    VSV_VIR_GAMEBASE_SERVER_STUB = 243,
    VSV_VIR_CLIENT_STUB = 244,
    VSV_VIR_REGION_STUB = 245,
    VSV_VIR_REGION_STUB2 = 246,
    VSV_VIR_COMMUNITY_SERVER_STUB = 247,
    VSV_VIR_LOG_SERVER_STUB = 248,
    VSV_VIR_SYNC_SERVER_STUB = 249,
    VSV_VIR_MASTER_LOGIN_SERVER_STUB = 250,
    VSV_VIR_CELL_SERVER_STUB = 251,
};

// One row of the stub-type table: the class kind is the ClsType of the
// class of that name (1 standard, 2 virtual), 0 for a name-only role.
struct VSvStubTypeInfo
{
    int iType;
    const char* pcName;
    int iClsType;
};

// The 25 rows in ascending type order.
const VSvStubTypeInfo* VSvGetStubTypeTable(int& iCount);
// The role name of a stub type, null outside the table.
const char* VSvGetStubTypeName(int iStubType);

// The text of a disconnect reason 0..13; any other reason reads "Undefined".
const char* VSvGetDisconnectReasonText(int iReason);

class VSvStub
{
public:
    explicit VSvStub(TDsStub* pTheStub) : m_pTheStub(pTheStub) {}
    // The related stubs are not owned.
    virtual ~VSvStub();
    VSvStub(const VSvStub&) = delete;
    VSvStub& operator=(const VSvStub&) = delete;

    // The mix-in of a standard or virtual stub that carries one, else null.
    static VSvStub* GetVSvStub(TDsStub* pStub);
    // (stub type, stub id); the zero key for null.
    static TUtIntTypeIntID GetStubKey(const TDsStub* pStub);
    // Appends "\n", two blanks a level and "type:id", then the stub's related
    // stubs one level deeper in key order. A stub met again on its own path
    // is written but not followed, so a cycle of relations ends.
    static void DumpRelations(TDsStub* pStub, int iDepth, TUtString& sText);

    // Sends 474 (reason, id 0) and disconnects the stub, after fDelay
    // seconds when above 0. Without a delay a standard stub's link closes
    // before the request is flushed.
    void SendDisconnectReq(int iReason, float fDelay);
    // Sends 482; the peer answers with its view of this side's address.
    void QueryRemoteAddress();

    // The peer process's status record, owned: a previous one is deleted,
    // the new one registered under (type << 16) + id in the sync system
    // (asserted: a sync system, a type up to 255, an id up to 65535).
    VSvEnProcessStatus* CreateProcessStatus(VSvEnSyncSystem* pSyncSystem, int iProcessStubType,
                                            int iProcessID);
    VSvEnProcessStatus* GetProcessStatus() const { return m_pProcessStatus; }

    // Always true; a stub already related under its key is replaced.
    bool AddRelativeStub(TDsStub* pStub);
    bool RemoveRelativeStub(TDsStub* pStub);
    TDsStub* FindRelativeStub(int iStubType, int iStubID) const;
    TDsStub* FindRelativeStub(const TUtIntTypeIntID& kKey) const;
    int GetRelativeStubCount() const { return m_pRelatives ? m_pRelatives->Count() : 0; }

    TDsStub* GetTheStub() const { return m_pTheStub; }
    TUtIntTypeIntID GetKey() const { return GetStubKey(m_pTheStub); }
    void SetEchoTime(uint32_t uMs) { m_uEchoTime = uMs; }
    uint32_t GetEchoTime() const { return m_uEchoTime; }

private:
    static void _DumpRelations(TDsStub* pStub, int iDepth, TUtString& sText, std::vector<TDsStub*>& kPath);

    TDsStub* m_pTheStub;
    TUtSafePtrMap<TUtIntTypeIntID, TDsStub>* m_pRelatives = nullptr;
    uint32_t m_uEchoTime = 0;
    VSvEnProcessStatus* m_pProcessStatus = nullptr;
};

class VSvStdStub : public TDsStdStub, public VSvStub
{
public:
    VSvStdStub() : VSvStub(this) {}
    const char* GetStubName() const override { return "VSvStdStub"; }
    int GetStubType() const override { return VSV_STD_STUB; }
};

class VSvVirStub : public TDsVirStub, public VSvStub
{
public:
    VSvVirStub() : VSvStub(this) {}
    const char* GetStubName() const override { return "VSvVirStub"; }
    int GetStubType() const override { return VSV_VIR_STUB; }

    // The peer's address as the peer sees it, from its 483.
    const TDsAddress& GetRemoteAddress() const { return m_RemoteAddress; }
    void SetRemoteAddress(const TDsAddress& address) { m_RemoteAddress = address; }

private:
    TDsAddress m_RemoteAddress;
};

#define VSV_ROLE_STUB(Class, Base, Type)                                                                     \
    class Class : public Base                                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        const char* GetStubName() const override { return #Class; }                                          \
        int GetStubType() const override { return Type; }                                                    \
    };

VSV_ROLE_STUB(VSvClientStub, VSvStdStub, VSV_CLIENT_STUB)
VSV_ROLE_STUB(VSvMasterLoginServerStub, VSvStdStub, VSV_MASTER_LOGIN_SERVER_STUB)
VSV_ROLE_STUB(VSvVirClientStub, VSvVirStub, VSV_VIR_CLIENT_STUB)
VSV_ROLE_STUB(VSvVirGamebaseServerStub, VSvVirStub, VSV_VIR_GAMEBASE_SERVER_STUB)
VSV_ROLE_STUB(VSvVirRegionStub, VSvVirStub, VSV_VIR_REGION_STUB)
VSV_ROLE_STUB(VSvVirCommunityServerStub, VSvVirStub, VSV_VIR_COMMUNITY_SERVER_STUB)

#undef VSV_ROLE_STUB

// The server manager, reached directly.
class VSvServerManagerStub : public VSvStdStub
{
public:
    VSvServerManagerStub() = default;
    ~VSvServerManagerStub() override;
    const char* GetStubName() const override { return "VSvServerManagerStub"; }
    int GetStubType() const override { return VSV_SERVER_MANAGER_STUB; }

    // The server manager's status record, owned: a previous one is deleted,
    // the new one registered under the id in the sync system (asserted).
    VSvEnServerStatus* CreateServerStatus(VSvEnSyncSystem* pSyncSystem, int iEntityID);
    VSvEnServerStatus* GetServerStatus() const { return m_pServerStatus; }

private:
    VSvEnServerStatus* m_pServerStatus = nullptr;
};
