// A chain of message handlers that dispatch a message by its type id through
// per-class tables of handler functions, and a factory that keeps one creator
// per message type id, constructs messages from a stream and describes them.
#pragma once

#include "Utility/TUtStream.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A message of this revision: its type id, and three texts for descriptions.
class TUtSerializable
{
public:
    virtual ~TUtSerializable() = default;
    virtual int GetTypeID() const = 0;
    virtual const char* GetText() const { return ""; }
    virtual const char* GetName() const { return ""; }
    virtual const char* GetCmdLine() const { return ""; }
};

class TUtMsgHandler;
typedef void (TUtMsgHandler::*TUtMsgHandlerFn)(TUtSerializable* pMsg, intptr_t iParam);

// One map entry; a map ends with the id 0. Derived classes cast their member
// functions to TUtMsgHandlerFn.
struct TUtMsgMapEntry
{
    uint32_t uMsgID;
    TUtMsgHandlerFn pfnHandler;
};

class TUtMsgHandler
{
public:
    explicit TUtMsgHandler(TUtMsgHandler* pNext = nullptr) : m_pNext(pNext) {}
    virtual ~TUtMsgHandler() = default;
    TUtMsgHandler(const TUtMsgHandler&) = delete;
    TUtMsgHandler& operator=(const TUtMsgHandler&) = delete;

    virtual int OnMessage(TUtSerializable* pMsg, intptr_t iParam) { return HandleMsg(pMsg, iParam); }
    // The class's own map; the base class's is empty.
    virtual const TUtMsgMapEntry* GetMsgMap() const;
    // Own map first, then the next handler, then the default: 1 handled, 0 not.
    virtual int HandleMsg(TUtSerializable* pMsg, intptr_t iParam);
    virtual int DefaultHandler(TUtSerializable* pMsg, intptr_t iParam) { return 0; }

    TUtMsgHandler* GetNext() const { return m_pNext; }

private:
    TUtMsgHandler* m_pNext;
};

// Makes the messages of one type.
class TUtSerialCreator
{
public:
    virtual ~TUtSerialCreator() = default;
    // A message read from the stream; null when it cannot be read.
    virtual TUtSerializable* Construct(TUtStream& kStream) = 0;
    // The same, starting from a copy of the sample.
    virtual TUtSerializable* ConstructFromSample(TUtStream& kStream) = 0;
    virtual int GetTypeID() const = 0;
    virtual const char* GetName() const = 0;
    virtual TUtSerialCreator* Clone() const = 0;
    virtual const TUtSerializable& GetSample() const = 0;
};

// The creator of a message class T: default-constructible and copyable, with
// bool SerializeFrom(TUtStream&).
template <class T> class TUtSerialCreatorT : public TUtSerialCreator
{
public:
    explicit TUtSerialCreatorT(const char* pcName) : m_sName(pcName) {}
    TUtSerializable* Construct(TUtStream& kStream) override { return _Read(new T(), kStream); }
    TUtSerializable* ConstructFromSample(TUtStream& kStream) override
    {
        return _Read(new T(m_kSample), kStream);
    }
    int GetTypeID() const override { return m_kSample.GetTypeID(); }
    const char* GetName() const override { return m_sName.GetBuffer(); }
    TUtSerialCreator* Clone() const override { return new TUtSerialCreatorT<T>(m_sName.GetBuffer()); }
    const TUtSerializable& GetSample() const override { return m_kSample; }

private:
    static TUtSerializable* _Read(T* p, TUtStream& kStream)
    {
        if (p->SerializeFrom(kStream))
            return p;
        delete p;
        return nullptr;
    }
    TUtString m_sName;
    T m_kSample;
};

class TUtSerializableFactory
{
public:
    TUtSerializableFactory() = default;
    virtual ~TUtSerializableFactory() = default;
    TUtSerializableFactory(const TUtSerializableFactory&) = delete;
    TUtSerializableFactory& operator=(const TUtSerializableFactory&) = delete;

    // Takes the creator. A type id already held keeps its creator (the new
    // one is destroyed); without bAllowDuplicate that is a caller's mistake.
    void Register(TUtSerialCreator* pCreator, bool bAllowDuplicate = false);
    void Replace(TUtSerialCreator* pCreator);
    void RemoveTypesOf(const TUtSerializableFactory& kOther);
    void Merge(const TUtSerializableFactory& kOther, bool bAllowDuplicate);

    // The type id as 16 bits, then the message: null (logged) for a null
    // stream, an unknown id or an unreadable message.
    TUtSerializable* ConstructMessage(TUtStream* pStream, bool bFirst);
    // A name of at most 32 characters, then the message.
    TUtSerializable* ConstructByName(TUtStream* pStream, bool bAllocObjWithNew);

    static TUtString DescribeObject(const TUtSerializable& kObject);
    void ListTypes(std::vector<TUtString>& kList) const;

    int GetCount() const { return static_cast<int>(m_Registry.size()); }
    bool Has(int iTypeID) const { return m_Registry.count(iTypeID) != 0; }

private:
    std::map<int, std::unique_ptr<TUtSerialCreator>> m_Registry;
};
