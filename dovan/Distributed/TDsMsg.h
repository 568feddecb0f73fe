// Messages: objects that name their kind by a 16-bit key (system id << 9 |
// message id) and write themselves to a bit stream. On the wire a message is
// its virtual-address header (written by the link), the key in 16 bits from a
// byte boundary, then its fields with the stream's typed-field mode on unless
// the class switches it off for them.
#pragma once

#include "Distributed/TDsDefines.h"
#include "Distributed/TDsVirAddress.h"
#include "Utility/TUtString.h"

#include <cstddef>
#include <cstdint>

class TUtStream;
class TUtMemoryStream;
class TDsSerializableFactory;

// Something that names its kind and can write itself and read itself back.
// SerializeTo and SerializeFrom answer false when the stream refused a field;
// a reader that fails leaves the object's fields unspecified.
class TDsSerializable
{
public:
    virtual ~TDsSerializable() = default;
    virtual int GetType() const = 0;
    virtual int GetID() const = 0;
    virtual int GetKey() const = 0;
    virtual const char* GetDescription() const = 0;
    virtual const char* GetClassName() const = 0;
    virtual const char* GetCmdLine() const = 0;
    virtual bool SerializeTo(TUtStream& stream) = 0;
    virtual bool SerializeFrom(TUtStream& stream) = 0;
    virtual void Reset() = 0;

    // "Dump Info:" / "{ Obj:name(#0xkey),[ description ], cmdline: text} " to the log.
    void Dump() const;
    // "{ Obj:name(#key),[ description ], cmdline: text}\n" with the key in decimal.
    TUtString DumpText() const;
};

class TDsMsg : public TDsSerializable
{
public:
    TDsMsg() = default;
    TDsMsg(const TDsMsg&) = default;
    TDsMsg& operator=(const TDsMsg&) = default;

    // Received messages come and go by the hundred a frame: a thread keeps
    // the blocks it frees for its next messages of the same size class.
    static void* operator new(std::size_t uSize);
    static void operator delete(void* pBlock, std::size_t uSize);

    int GetType() const override { return m_iBaseType; }
    int GetKey() const override { return TDsMakeMsgKey(GetType(), GetID()); }
    const char* GetDescription() const override { return "<no-desc>"; }
    const char* GetClassName() const override { return "<no-name>"; }
    const char* GetCmdLine() const override { return "NULL"; }
    void Reset() override {}
    // A stream message's own streams; none for other messages.
    virtual TUtMemoryStream* GetSendStream() { return nullptr; }
    virtual TUtMemoryStream* GetRecvStream() { return nullptr; }

    // From the next byte boundary (memory streams): the key in 16 bits in the
    // stream's current mode, then the fields with typed-field mode on; typed
    // mode is off afterwards. False when the stream refused something; the
    // stream keeps its error for the caller.
    bool SerializeWithKey(TUtStream& stream);

    // Reads a key from the next byte boundary and builds its message through
    // the factory. Null with bError set when the key has no entry or the
    // fields could not be read (both logged). With bAllocObjWithNew the
    // message is the caller's; without it, the entry's shared prototype.
    static TDsMsg* UnSerialize(TUtStream& stream, TDsSerializableFactory& factory, bool bAllocObjWithNew,
                               bool& bError);

    TDsVirAddress& GetVirAddress() { return m_VirAddress; }
    const TDsVirAddress& GetVirAddress() const { return m_VirAddress; }
    void SetVirAddress(const TDsVirAddress& address) { m_VirAddress = address; }
    // Bits the message took in its packet; set by the link on received messages.
    int32_t GetRecvSize() const { return m_iRecvSize; }
    void SetRecvSize(int32_t iBits) { m_iRecvSize = iBits; }
    bool IsReceived() const { return m_bReceived; }
    void SetReceived(bool bReceived) { m_bReceived = bReceived; }

protected:
    // What GetType answers unless a class overrides it.
    void SetBaseType(int32_t iType) { m_iBaseType = iType; }

private:
    TDsVirAddress m_VirAddress;
    int32_t m_iRecvSize = 0;
    int32_t m_iBaseType = 0;
    bool m_bReceived = false;
};

// Declares a message class's id and class name, e.g.
//   enum { ID_OF_TDsMsgPingMsg = 495 };
//   class TDsMsgPingMsg : public TDsMsg { TDS_MSG_CLASS(TDsMsgPingMsg, ID_OF_TDsMsgPingMsg) ... };
// The ID_OF_<class> constants live beside the classes: handler tables name them.
#define TDS_MSG_CLASS(ClassName, iMsgID)                                                                     \
public:                                                                                                      \
    int GetID() const override                                                                               \
    {                                                                                                        \
        return (iMsgID);                                                                                     \
    }                                                                                                        \
    const char* GetClassName() const override                                                                \
    {                                                                                                        \
        return #ClassName;                                                                                   \
    }
