// A message kept for later handling: the (stub type, stub id) of the stub it
// came from and a copy of it made through an application's factory.
#pragma once

#include "Utility/TUtIntTypeIntID.h"

#include <memory>

class TDsApp;
class TDsMsg;

class VSvBufferedMessage
{
public:
    // Without an application no copy is made (GetMsg answers null); a
    // message whose key has no entry in the factory gives none either.
    VSvBufferedMessage(TDsApp* pApp, const TUtIntTypeIntID& kStubKey, const TDsMsg& msg);
    ~VSvBufferedMessage();
    VSvBufferedMessage(const VSvBufferedMessage&) = delete;
    VSvBufferedMessage& operator=(const VSvBufferedMessage&) = delete;

    const TUtIntTypeIntID& GetStubKey() const { return m_kStubKey; }
    TDsMsg* GetMsg() const { return m_pMsg.get(); }

private:
    TUtIntTypeIntID m_kStubKey;
    std::unique_ptr<TDsMsg> m_pMsg;
};
