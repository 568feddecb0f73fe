/*
 * A buffered message keeps the stub key and, only when an application is given, its own
 * factory-made copy of the message.
 */
#include "Messages/VSvBufferedMessage.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsMsg.h"

VSvBufferedMessage::VSvBufferedMessage(TDsApp* pApp, const TUtIntTypeIntID& kStubKey, const TDsMsg& msg)
    : m_kStubKey(kStubKey)
{
    if (pApp != nullptr)
        m_pMsg.reset(pApp->GetMsgFactory()->ConstructCopy(msg));
}

VSvBufferedMessage::~VSvBufferedMessage() = default;
