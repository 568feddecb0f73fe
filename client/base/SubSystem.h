// The base of the client's feature systems (items, bank, login, player
// centre, market, rewards, matches...): a middleware system registered in a
// stage under its fixed system id. A feature system
//
// - receives its server messages through a handler table of its own, keyed
//   by message id and filled on the first message that reaches it;
// - registers, in RegisterFactoryEntries, what it loads and then one factory
//   entry per message kind it receives (InsertFeatureEntry);
// - sends its requests, built on the stack, through the region or community
//   stub of the stage it is registered in (SendToRegion, SendToCommunity).
//
//   class CtMySystem : public Nx::SubSystem
//   {
//   public:
//       TUtString GetName() const override { return "MySystem"; }
//       int GetSystemID() const override { return 42; }
//       bool RegisterFactoryEntries() override { return InsertFeatureEntry<MYMSG_RESULT>(); }
//   protected:
//       void RegisterMsgFunctions() override { NX_MSG_FUN(ID_OF_MYMSG_RESULT, OnRecvResult); }
//       void OnRecvResult(TDsMsg* pMsg, TDsStub* pStub);
//   };
//
// Feature messages switch the stream's typed mode off and write their fields
// as plain bits: the field helpers below are the one way they do it.
#pragma once

#include "base/FeatureHost.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Systems/VSvSystem.h"
#include "Utility/TUtStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>

class TDsMsg;
class TDsStub;

namespace Nx
{
// One system object's table from message id to its handler. Systems that do
// not derive from SubSystem (friends, chat, GM derive from the middleware's
// shells) hold one too and dispatch through it.
class MsgFunctionTable
{
public:
    typedef std::function<void(TDsMsg*, TDsStub*)> Handler;

    // A taken id keeps its first handler: the second is reported under
    // "TDS_MSG_FUN() error !!" with both names and dropped.
    bool Insert(int iMsgID, Handler kHandler, const char* pcMsgName, const char* pcFunName);
    // Calls the handler of the message's id (the id, not the key) and
    // answers true; false when the id has none.
    bool Dispatch(TDsMsg* pMsg, TDsStub* pStub) const;
    // A member function of the system class, called on the system itself.
    template <class Object, class System, class Result>
    bool InsertMember(int iMsgID, Object* pSystem, Result (System::*pfn)(TDsMsg*, TDsStub*),
                      const char* pcMsgName, const char* pcFunName)
    {
        return Insert(
            iMsgID, [pSystem, pfn](TDsMsg* pMsg, TDsStub* pStub) { (pSystem->*pfn)(pMsg, pStub); }, pcMsgName,
            pcFunName);
    }

    int Count() const { return int(m_kHandlers.size()); }
    bool Has(int iMsgID) const { return m_kHandlers.count(iMsgID) != 0; }

private:
    std::map<int, Handler> m_kHandlers;
};

// Inside RegisterMsgFunctions of a system holding m_kMsgFunctions: the id
// constant (ID_OF_<message class>) and the handler, a member of the system.
#define NX_MSG_FUN(MsgIdConstant, Function)                                                                  \
    m_kMsgFunctions.InsertMember((MsgIdConstant), this,                                                      \
                                 &std::remove_pointer<decltype(this)>::type::Function, #MsgIdConstant,       \
                                 #Function)

class SubSystem : public VSvSystem, public FeatureHostUser
{
public:
    enum
    {
        SUBSYSTEM_RANK = 127,
    };

    SubSystem() = default;
    ~SubSystem() override = default;

    // Dispatch through the system's own table (OnMessage).
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override { return OnMessage(pMsg, pStub); }
    bool OnMessage(TDsMsg* pMsg, TDsStub* pStub);
    int GetSystemRank() const override { return SUBSYSTEM_RANK; }

    // Reliably through the host's region (community) stub; without a host,
    // through the middleware client the system is registered in. False,
    // with nothing sent or kept, when there is neither or it has no such
    // stub.
    bool SendToRegion(TDsMsg& msg);
    bool SendToCommunity(TDsMsg& msg);

    const MsgFunctionTable& GetMsgFunctions() const { return m_kMsgFunctions; }

protected:
    // One factory entry for a received message kind, handed to the stage's
    // factory.
    template <class Msg> bool InsertFeatureEntry()
    {
        return InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msg>);
    }

    MsgFunctionTable m_kMsgFunctions;
};

// Field helpers of feature messages. Integer fields are n bits (8, 16, 32).
// A narrow field goes on the wire as the value's low n bits, so that a
// signed field's -1 becomes all ones of the field.
inline int MaskToField(int iValue, int iBits)
{
    return iBits >= 32 ? iValue : int(unsigned(iValue) & ((1u << iBits) - 1u));
}
bool WriteField(TUtStream& stream, int iValue, int iBits);
// Reads n bits into a local that starts at 0; the field keeps its low bits
// as its own type gives them (0xFF in a signed byte is -1). The field is
// unchanged when the read fails.
template <class Field> bool ReadField(TUtStream& stream, Field& field, int iBits)
{
    static_assert(std::is_integral<Field>::value, "integer fields only");
    int iValue = 0;
    if (!stream.ReadInt(iValue, iBits))
        return false;
    field = Field(iValue);
    return true;
}
bool WriteFlag(TUtStream& stream, bool bValue);
bool ReadFlag(TUtStream& stream, bool& bValue);
// An 11-bit length with the NUL, the byte boundary, the bytes and the NUL;
// at most 1023 characters travel.
bool WriteText(TUtStream& stream, const std::string& sText);
bool ReadText(TUtStream& stream, std::string& sText);
// Whether a memory stream holds uCount elements of uBitsEach bits after its
// position: a list's count is checked before any element is made. Other
// streams answer true.
bool HasBitsFor(TUtStream& stream, uint32_t uCount, uint32_t uBitsEach);
// The first step of every feature message's SerializeTo and SerializeFrom.
inline void BeginFields(TUtStream& stream)
{
    stream.SetCheckedMode(false);
}
} // namespace Nx
