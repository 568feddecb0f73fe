// The message factory: one entry per key, each holding a prototype of its
// message class. A receiver that has read a key asks the factory to build the
// message and let it read its fields from the same stream.
#pragma once

#include "Utility/TUtContainer.h"
#include "Utility/TUtString.h"

#include <deque>

class TDsMsg;
class TUtStream;

// The entry interface. Slots 1 to 4 answer what the prototype answers.
class TDsSerializableFactoryEntry
{
public:
    virtual ~TDsSerializableFactoryEntry() = default;
    virtual int GetType() const = 0;
    virtual int GetID() const = 0;
    virtual int GetKey() const = 0;
    virtual const char* GetCmdLine() const = 0;
    virtual TDsMsg* GetPrototype() = 0;
    // A new entry of the same message class.
    virtual TDsSerializableFactoryEntry* CloneEntry() const = 0;
    // A new message assigned from msg; null when msg is not of the entry's class.
    virtual TDsMsg* CreateCopy(const TDsMsg& msg) const = 0;
    // A new message; with a stream it reads its fields in typed mode (typed
    // mode off afterwards). A read that fails leaves an error in the stream.
    virtual TDsMsg* Create(TUtStream* pStream) const = 0;
    // The prototype reads its fields in the same way and is returned.
    virtual TDsMsg* ReadPrototype(TUtStream* pStream) = 0;
};

class TDsSerializableFactory
{
public:
    TDsSerializableFactory() = default;
    virtual ~TDsSerializableFactory();
    TDsSerializableFactory(const TDsSerializableFactory&) = delete;
    TDsSerializableFactory& operator=(const TDsSerializableFactory&) = delete;

    // A pair of bounds is enforced only when its two values differ.
    void SetRegistryRange(int iMinType, int iMaxType, int iMinID, int iMaxID);
    int GetMinRegistryType() const { return m_iMinRegistryType; }
    int GetMaxRegistryType() const { return m_iMaxRegistryType; }
    int GetMinRegistryID() const { return m_iMinRegistryID; }
    int GetMaxRegistryID() const { return m_iMaxRegistryID; }

    // Stores the entry under its key and takes it over. Ids out of the bounds,
    // and a taken key without bMerge, are programming errors: reported, then a
    // failed assertion. A taken key with bMerge keeps the entry that is there
    // and answers false; the offered entry stays the caller's.
    bool _RegisterFactoryEntry(TDsSerializableFactoryEntry* pFactoryEntry, bool bMerge);
    bool RegisterFactoryEntry(TDsSerializableFactoryEntry* pFactoryEntry)
    {
        return _RegisterFactoryEntry(pFactoryEntry, false);
    }
    // Drops the entry of the new entry's key, then registers the new one.
    bool ReplaceFactoryEntry(TDsSerializableFactoryEntry* pFactoryEntry);
    bool RemoveFactoryEntry(int iKey);
    // Every entry of the system id.
    void RemoveFactoryEntriesOfType(int iType);
    void RemoveAllFactoryEntries();
    // Clones of the other factory's entries, in ascending key order.
    void MergeFactory(const TDsSerializableFactory& other, bool bMerge);
    // Removes every key that the other factory holds.
    void UnmergeFactory(const TDsSerializableFactory& other);

    TDsSerializableFactoryEntry* FindEntry(int iKey) const { return m_mapEntries.Find(iKey); }
    int GetEntryCount() const { return m_mapEntries.Count(); }

    // The message of a key, reading its fields from the stream when one is
    // given. Null (logged) for a key without entry and for fields the stream
    // could not give; the stream's error is then cleared. With
    // bAllocObjWithNew the message is the caller's; without it, the entry's
    // prototype, overwritten by the next construction of the key.
    TDsMsg* Construct(int iKey, TUtStream* pStream, bool bAllocObjWithNew);
    // A new copy of the message through its key's entry; null without one.
    TDsMsg* ConstructCopy(const TDsMsg& msg) const;
    // Reads a command word (at most 32 characters) and builds the first entry
    // whose command text equals it, reading the rest of the stream.
    TDsMsg* ConstructFromCmdLine(TUtStream& stream, bool bAllocObjWithNew);
    // The DumpText of every prototype, in ascending key order.
    void DumpEntries(std::deque<TUtString>& lines);

private:
    void _CheckBound(int iValue, int iMin, int iMax, const char* pcWhat, const char* pcBoundName) const;

    // Ascending by key; walks survive removal of the element under them.
    TUtSafePtrMap<int, TDsSerializableFactoryEntry> m_mapEntries{true};
    int m_iMaxRegistryType = 0;
    int m_iMinRegistryType = 0;
    int m_iMaxRegistryID = 0;
    int m_iMinRegistryID = 0;
};
