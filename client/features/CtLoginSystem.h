// The login feature: the system of the login stage that logs the user in at
// the master login server. It keeps the account and password of the current
// attempt, starts the master-login connection, sends the login as soon as
// that connection is up, reads the result and the gamebase list, selects the
// list's first gamebase, and tells the login stage when the virtual
// gamebase connection is up.
//
// The password is never logged: nothing here writes it, and the login
// messages describe no field to a log.
#pragma once

#include "base/SubSystem.h"
#include "features/LoginMsg.h"
#include "features/LoginStageHost.h"

#include "Utility/TUtString.h"

#include <string>

class TDsSerializableFactoryEntry;

namespace Nx
{
namespace Login
{
class LoginSystem : public SubSystem
{
public:
    TUtString GetName() const override { return "LoginSystem"; }
    int GetSystemID() const override { return LOGIN_SYSTEM_ID; }
};

class CtLoginSystem : public LoginSystem
{
public:
    enum
    {
        // "VERSION" of the configuration is sent above this base.
        VERSION_BASE = 0x10000,
    };

    CtLoginSystem() = default;
    ~CtLoginSystem() override;

    // The stage the system logs in for; without one (null) a login starts
    // nothing and its results are dropped.
    void SetLoginHost(LoginStageHost* pHost) { m_pLoginHost = pHost; }
    LoginStageHost* GetLoginHost() const { return m_pLoginHost; }

    // The entries of the test text, the result and the gamebase list, in
    // this order.
    bool RegisterFactoryEntries() override;
    void OnStubConnected(TDsMsg* pMsg, TDsStub* pStub) override { OnServerConnected(pStub); }

    // Keeps both texts for this attempt and starts the host's master-login
    // connection; stubs of an earlier attempt are ended first.
    void SetAccount(const TUtString& sAccount, const TUtString& sPassword);
    // Master login up: the login goes out; virtual gamebase up: the host's
    // success. Other stubs: nothing.
    void OnServerConnected(TDsStub* pStub);
    // Sends the selection on the master-login stub; false, logged, when the
    // id does not fit its 8-bit field or there is no such stub.
    virtual bool SelectGamebase(int iGamebaseID);

    const TUtString& GetAccount() const { return m_sAccount; }
    // The login's version: "VERSION" of the host's configuration (0 when
    // it has none) above VERSION_BASE.
    uint32_t GetLoginVersion() const;

protected:
    void RegisterMsgFunctions() override;
    // Each factory entry goes through here, in the order above.
    virtual bool InsertEntry(TDsSerializableFactoryEntry* pEntry);

    void OnTest(TDsMsg* pMsg, TDsStub* pStub);
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub);
    void OnLoginMLSResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnGetGamebaseList(TDsMsg* pMsg, TDsStub* pStub);

private:
    LoginStageHost* m_pLoginHost = nullptr;
    TUtString m_sAccount;
    std::string m_sPassword;
};
} // namespace Login
} // namespace Nx
