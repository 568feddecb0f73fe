// What the login system reaches of the stage it logs in for: the stage's
// master-login connection and stub, its configuration, and the stage's
// reactions to each step of a login. The login stage implements it and hands
// itself to its login system; a test hands a recording host.
#pragma once

#include "Utility/TUtString.h"

class TDsStub;
class VSvMasterLoginFromClientConnection;

namespace Nx
{
namespace Login
{
class LoginStageHost
{
public:
    // Failure codes of a login, as the login script's "OnLoginFailed" gets
    // them. 1..4 are the login server's refusals (its results 2..5).
    enum
    {
        FAIL_CLOSED = 6,
        FAIL_NO_ACCOUNT = 7,
        FAIL_NO_PASSWORD = 8,
        FAIL_TIMEOUT = 9,
    };

    virtual ~LoginStageHost() = default;

    // Null when the stage has none (no master-login address).
    virtual VSvMasterLoginFromClientConnection* GetLoginConnection() const = 0;
    virtual TDsStub* GetLoginStub() const = 0;
    // A value of the stage's configuration ("VERSION"); null when unset.
    virtual const TUtString* GetLoginConfigValue(const char* pcKey) = 0;
    // What the gamebase selection carries beside the id.
    virtual int GetGamebaseValue() const = 0;

    // The server accepted the account: the key the middleware sends with
    // its identity, then the script's "OnLoginSuccess" (the first of the
    // two successes: the account is right, the gamebase is still to come),
    // then the account id the client keeps.
    virtual void SetIdentityKey(int iKey) = 0;
    virtual void CallOnLoginSuccess() = 0;
    virtual void SetClientAccountID(int iAccountID) = 0;
    // The second success: the virtual gamebase connection is up, the lobby
    // comes next with this account.
    virtual void OnLoginSuccess(const TUtString& sAccount, const TUtString& sPassword) = 0;
    // A refusal, kept until the server closes the connection.
    virtual void SetFailureCode(int iCode) = 0;
    // The attempt ends now with the code.
    virtual void OnLoginFailed(int iCode) = 0;
};
} // namespace Login
} // namespace Nx
