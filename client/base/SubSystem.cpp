/*
 * Dispatches feature-system messages by id and provides the plain-bit field helpers their messages
 * use. OnMessage looks the message's id up in the system's own MsgFunctionTable. Sends go through
 * the feature host when one is set, and otherwise through the parent application when it is a
 * middleware client.
 */
#include "base/SubSystem.h"

#include "Client/VSvCtClient.h"
#include "Distributed/TDsMsgHandler.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtString.h"

#include <utility>

namespace Nx
{
bool MsgFunctionTable::Insert(int iMsgID, Handler kHandler, const char* pcMsgName, const char* pcFunName)
{
    // emplace leaves an existing entry untouched, so a duplicate id keeps the first handler and is
    // reported.
    if (m_kHandlers.emplace(iMsgID, std::move(kHandler)).second)
        return true;
    TDsReportMsgFunctionFail(pcMsgName, pcFunName);
    return false;
}

bool MsgFunctionTable::Dispatch(TDsMsg* pMsg, TDsStub* pStub) const
{
    TUT_ASSERT(pMsg != NULL);
    std::map<int, Handler>::const_iterator it = m_kHandlers.find(pMsg->GetID());
    if (it == m_kHandlers.end())
        return false;
    it->second(pMsg, pStub);
    return true;
}

bool SubSystem::OnMessage(TDsMsg* pMsg, TDsStub* pStub)
{
    return m_kMsgFunctions.Dispatch(pMsg, pStub);
}

bool SubSystem::SendToRegion(TDsMsg& msg)
{
    if (FeatureHost* pHost = GetFeatureHost())
        return pHost->SendToRegion(msg);
    // Reached only without a host; a parent that is not a VSvCtClient sends nothing.
    VSvCtClient* pStage = dynamic_cast<VSvCtClient*>(GetParentApp());
    return pStage != nullptr && pStage->SendToRegion(&msg);
}

bool SubSystem::SendToCommunity(TDsMsg& msg)
{
    if (FeatureHost* pHost = GetFeatureHost())
        return pHost->SendToCommunity(msg);
    VSvCtClient* pStage = dynamic_cast<VSvCtClient*>(GetParentApp());
    return pStage != nullptr && pStage->SendToCommunity(&msg);
}

bool WriteField(TUtStream& stream, int iValue, int iBits)
{
    // Masks first, so -1 in an 8-bit field is written as 0xFF (255).
    return stream.WriteInt(MaskToField(iValue, iBits), iBits);
}

bool WriteFlag(TUtStream& stream, bool bValue)
{
    return stream.WriteBool(bValue);
}

bool ReadFlag(TUtStream& stream, bool& bValue)
{
    return stream.ReadBool(bValue);
}

bool WriteText(TUtStream& stream, const std::string& sText)
{
    return stream.WriteString(TUtString(sText.c_str()), 32);
}

bool ReadText(TUtStream& stream, std::string& sText)
{
    TUtString sRead;
    if (!stream.ReadString(sRead, 32))
        return false;
    sText.assign(sRead.GetBuffer(), size_t(sRead.GetLength()));
    return true;
}
bool HasBitsFor(TUtStream& stream, uint32_t uCount, uint32_t uBitsEach)
{
    if (stream.StreamType() != TUtStream::STREAM_MEMORY)
        return true;
    const TUtMemoryStream& memory = static_cast<const TUtMemoryStream&>(stream);
    // A negative position counts as having no room.
    if (memory.GetPos() < 0)
        return false;
    // Multiplied in 64 bits so a large count cannot wrap to a small product: 2^28 elements of 32
    // bits is 2^33 bits, where 32-bit arithmetic would give 0.
    return uint64_t(uCount) * uBitsEach <= memory.GetBitsLeftToRead();
}
} // namespace Nx
