// What the login panel reaches of the client: the login stage while it is
// the current stage, the account of the last successful login of this run
// and the network line. The login stage hands its own to the UI with the
// login panel and releases the panel before it goes; tests give their own.
#pragma once

#include "Utility/TUtString.h"

namespace Nx
{
class LoginPanelHost
{
public:
    virtual ~LoginPanelHost() = default;
    // Whether the current stage is the login stage.
    virtual bool InLoginStage() = 0;
    virtual void StartLogin(const TUtString& sAccount, const TUtString& sPassword) = 0;
    virtual void CallOnLogining() = 0;
    virtual void OnLoginFailed(int iCode) = 0;
    // The account and password of the last successful login of this run.
    virtual TUtString GetAccount() = 0;
    virtual TUtString GetPassword() = 0;
    virtual void SetNetLine(int iLine) = 0;
};
} // namespace Nx
